#pragma once

#include "datasources/datasource/data_source_model.h"
#include "datasources/gps/receiver.h"

namespace vyn {

/// The GPS element: from its start to its stop it publishes every fix of the position receiver as one
/// row, and the lack of a fix as a failure with code 400.
class GpsModel final : public DataSourceModel, public IGpsListener {
public:
    using DataSourceModel::DataSourceModel;
    using DataSourceModel::start;
    ~GpsModel() override;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    QCoro::Task<bool> start(StartArgs args) override;
    QCoro::Task<bool> stop() override;
    void dispose() override;

    void onGpsData(const std::optional<Payload>& fix) override;
};

} // namespace vyn
