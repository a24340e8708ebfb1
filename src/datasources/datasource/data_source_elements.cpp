/*
 * Fills the element factory with the data-source classes, pairing a text key with the builder that
 * ElementFactory::plain makes for the same class. The key repeats the C++ class name, not the tag
 * used in markup. The function keeps no state of its own, and as the keys all differ, the order of
 * the calls carries no meaning.
 */
#include "datasources/datasource/data_source_elements.h"

#include "datasources/beacon/beacon_model.h"
#include "datasources/data/data_model.h"
#include "datasources/detectors/barcode_detector_model.h"
#include "datasources/detectors/biometrics_detector_model.h"
#include "datasources/detectors/text_detector_model.h"
#include "datasources/gps/gps_model.h"
#include "datasources/http/http_model.h"
#include "datasources/log/log_model.h"
#include "datasources/nfc/ncf_model.h"
#include "datasources/mqtt/mqtt_model.h"
#include "datasources/socket/socket_model.h"
#include "datasources/sse/sse_model.h"
#include "datasources/stash/stash_model.h"
#include "datasources/zebra/zebra_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

// A new source class needs its header above and a call here. Each call names the class three
// times: twice as a template argument and once as text. The compiler does not compare the text
// with the class, so a misspelt key still builds.
void registerDataSourceElements() {
    // The general HTTP model and the four verb-named ones below are separate classes with separate
    // keys, so a change in how one is built has to be repeated for the others.
    ElementFactory::registerClass<HttpModel>(QStringLiteral("HttpModel"), ElementFactory::plain<HttpModel>());
    ElementFactory::registerClass<HttpGetModel>(QStringLiteral("HttpGetModel"),
                                                ElementFactory::plain<HttpGetModel>());
    ElementFactory::registerClass<HttpPostModel>(QStringLiteral("HttpPostModel"),
                                                 ElementFactory::plain<HttpPostModel>());
    ElementFactory::registerClass<HttpPutModel>(QStringLiteral("HttpPutModel"),
                                                ElementFactory::plain<HttpPutModel>());
    ElementFactory::registerClass<HttpDeleteModel>(QStringLiteral("HttpDeleteModel"),
                                                   ElementFactory::plain<HttpDeleteModel>());
    ElementFactory::registerClass<LogModel>(QStringLiteral("LogModel"), ElementFactory::plain<LogModel>());
    ElementFactory::registerClass<StashModel>(QStringLiteral("StashModel"),
                                              ElementFactory::plain<StashModel>());
    // DataModel adds no behaviour to DataSourceModel but is still a class of its own:
    // DataSourceModel::onData passes its rows on to nested sources of exactly this type.
    ElementFactory::registerClass<DataModel>(QStringLiteral("DataModel"), ElementFactory::plain<DataModel>());
    ElementFactory::registerClass<GpsModel>(QStringLiteral("GpsModel"), ElementFactory::plain<GpsModel>());
    ElementFactory::registerClass<BeaconModel>(QStringLiteral("BeaconModel"),
                                               ElementFactory::plain<BeaconModel>());
    // The key follows the spelling of the class, Ncf, and not that of the NFC element.
    ElementFactory::registerClass<NcfModel>(QStringLiteral("NcfModel"), ElementFactory::plain<NcfModel>());
    ElementFactory::registerClass<ZebraModel>(QStringLiteral("ZebraModel"),
                                              ElementFactory::plain<ZebraModel>());
    ElementFactory::registerClass<BarcodeDetectorModel>(QStringLiteral("BarcodeDetectorModel"),
                                                        ElementFactory::plain<BarcodeDetectorModel>());
    ElementFactory::registerClass<TextDetectorModel>(QStringLiteral("TextDetectorModel"),
                                                     ElementFactory::plain<TextDetectorModel>());
    ElementFactory::registerClass<BiometricsDetectorModel>(QStringLiteral("BiometricsDetectorModel"),
                                                           ElementFactory::plain<BiometricsDetectorModel>());
    ElementFactory::registerClass<SocketModel>(QStringLiteral("SocketModel"),
                                               ElementFactory::plain<SocketModel>());
    ElementFactory::registerClass<MqttModel>(QStringLiteral("MqttModel"), ElementFactory::plain<MqttModel>());
    ElementFactory::registerClass<SseModel>(QStringLiteral("SseModel"), ElementFactory::plain<SseModel>());
}

} // namespace vyn
