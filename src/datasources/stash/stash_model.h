#pragma once

#include "datasources/datasource/data_source_model.h"

namespace vyn {

/// The STASH element: publishes the current application's stash as {key, value} rows.
class StashModel final : public DataSourceModel {
public:
    using DataSourceModel::DataSourceModel;
    using DataSourceModel::start;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    QCoro::Task<bool> start(StartArgs args) override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;
};

} // namespace vyn
