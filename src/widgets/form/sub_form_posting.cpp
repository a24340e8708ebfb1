#include "widgets/form/sub_form_posting.h"

#include "datasources/datasource/data_source_model.h"
#include "helper/xml.h"
#include "observable/scope.h"
#include "widgets/form/form_model.h"
#include "widgets/widget/widget_model.h"

namespace vyn::subform {

std::optional<QStringList> postbrokers(const pugi::xml_node& node) {
    const auto brokers = Xml::attribute(node, QStringLiteral("postbroker"));
    if (!brokers)
        return std::nullopt;
    QStringList ids;
    for (const QString& part : brokers->split(QLatin1Char(',')))
        if (!part.trimmed().isEmpty())
            ids.append(part.trimmed());
    return ids;
}

bool anyDirty(const std::vector<FieldPtr>& fields) {
    for (const auto& field : fields)
        if (field->dirty())
            return true;
    return false;
}

QCoro::Task<bool> post(WidgetModel& owner, std::vector<FieldPtr> fields, std::optional<QStringList> brokers) {
    if (!brokers)
        co_return false;
    const auto keep = owner.shared_from_this();
    for (const QString& id : *brokers) {
        if (owner.isDisposed() || !owner.scope())
            co_return false;
        auto* broker = dynamic_cast<DataSourceModel*>(owner.scope()->getDataSource(id));
        if (!broker)
            continue;
        const auto source = std::static_pointer_cast<DataSourceModel>(broker->shared_from_this());
        if (!source->custombody())
            source->setBody(FormModel::buildPostingBody(fields, source->root()));
        if (!co_await source->start(DataSourceModel::StartArgs{}))
            co_return false;
    }
    co_return true;
}

} // namespace vyn::subform
