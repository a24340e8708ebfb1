#pragma once

#include "datasources/datasource/data_source_model.h"
#include "datasources/zebra/zebra_reader.h"

namespace vyn {

/// The ZEBRA element: from its start to its stop it publishes each scan of the device's barcode wedge as
/// one row. It starts with its page unless its autoexecute says otherwise.
class ZebraModel final : public DataSourceModel, public IZebraListener {
public:
    using DataSourceModel::DataSourceModel;
    using DataSourceModel::start;
    ~ZebraModel() override;

    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    /// True when the attribute is absent.
    std::optional<bool> autoexecute() const override;
    QCoro::Task<bool> start(StartArgs args) override;
    QCoro::Task<bool> stop() override;
    void dispose() override;

    void onZebraData(const BarcodePayload& barcodes) override;
};

} // namespace vyn
