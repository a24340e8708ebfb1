#pragma once

#include "datasources/datasource/data_source_model.h"

namespace vyn {

/// The LOG element: publishes the entries of the application log, newest first, and lets event strings
/// write to, export and clear the log.
class LogModel final : public DataSourceModel {
public:
    using DataSourceModel::DataSourceModel;
    using DataSourceModel::start;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    /// A LOG source with `id` and no attributes (the System's "LOG" source is one).
    static WidgetModel::Ptr create(WidgetModel* parent, const QString& id);

    QCoro::Task<bool> start(StartArgs args) override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

private:
    Data entries() const;
};

} // namespace vyn
