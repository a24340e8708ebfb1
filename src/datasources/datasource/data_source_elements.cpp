#include "datasources/datasource/data_source_elements.h"

#include "datasources/data/data_model.h"
#include "datasources/http/http_model.h"
#include "datasources/log/log_model.h"
#include "datasources/mqtt/mqtt_model.h"
#include "datasources/socket/socket_model.h"
#include "datasources/sse/sse_model.h"
#include "datasources/stash/stash_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

void registerDataSourceElements() {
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
    ElementFactory::registerClass<DataModel>(QStringLiteral("DataModel"), ElementFactory::plain<DataModel>());
    ElementFactory::registerClass<SocketModel>(QStringLiteral("SocketModel"),
                                               ElementFactory::plain<SocketModel>());
    ElementFactory::registerClass<MqttModel>(QStringLiteral("MqttModel"), ElementFactory::plain<MqttModel>());
    ElementFactory::registerClass<SseModel>(QStringLiteral("SseModel"), ElementFactory::plain<SseModel>());
}

} // namespace vyn
