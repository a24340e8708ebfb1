#include "datasources/datasource/data_source_elements.h"

#include "datasources/data/data_model.h"
#include "datasources/http/http_model.h"
#include "datasources/log/log_model.h"
#include "datasources/stash/stash_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

template <class T> ElementFactory::Builder plain() {
    return [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) -> WidgetModel::Ptr {
        return T::fromXml(parent, element);
    };
}

} // namespace

void registerDataSourceElements() {
    ElementFactory::registerClass<HttpModel>(QStringLiteral("HttpModel"), plain<HttpModel>());
    ElementFactory::registerClass<HttpGetModel>(QStringLiteral("HttpGetModel"), plain<HttpGetModel>());
    ElementFactory::registerClass<HttpPostModel>(QStringLiteral("HttpPostModel"), plain<HttpPostModel>());
    ElementFactory::registerClass<HttpPutModel>(QStringLiteral("HttpPutModel"), plain<HttpPutModel>());
    ElementFactory::registerClass<HttpDeleteModel>(QStringLiteral("HttpDeleteModel"),
                                                   plain<HttpDeleteModel>());
    ElementFactory::registerClass<LogModel>(QStringLiteral("LogModel"), plain<LogModel>());
    ElementFactory::registerClass<StashModel>(QStringLiteral("StashModel"), plain<StashModel>());
    ElementFactory::registerClass<DataModel>(QStringLiteral("DataModel"), plain<DataModel>());
}

} // namespace vyn
