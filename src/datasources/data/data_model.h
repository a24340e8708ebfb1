#pragma once

#include "datasources/datasource/data_source_model.h"

namespace vyn {

/// The DATA element: a plain row holder. Its rows come from its value, from the row methods, or, when
/// it is nested in another source, from every result that source publishes.
class DataModel final : public DataSourceModel {
public:
    using DataSourceModel::DataSourceModel;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
};

} // namespace vyn
