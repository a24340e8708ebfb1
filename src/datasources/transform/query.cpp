#include "datasources/transform/query.h"

#include "datasources/http/http_model.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "helper/xml.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

/// A copy of `node` in a document of its own; without its child nodes when `withChildren` is false.
XmlElement copyOf(const pugi::xml_node& node, bool withChildren) {
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_node copy = document->append_copy(node);
    if (!withChildren)
        while (pugi::xml_node child = copy.first_child())
            copy.remove_child(child);
    return XmlElement(document, copy);
}

/// A list of its own of the inner source's rows, or none when it holds none.
Value innerRows(const HttpGetModel& get) {
    const std::optional<Data> rows = get.rows();
    if (!rows)
        return Value();
    return Value(std::make_shared<ValueList>(*rows->list()));
}

} // namespace

Query::Query(WidgetModel* parent, const QString& id, const std::optional<QString>& target)
    : TransformModel(parent, id)
    , m_target(target) {}

Query::~Query() = default;

WidgetModel::Ptr Query::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(QStringLiteral("subquery.Model"), [&]() -> Ptr {
        const pugi::xml_node node = element.node();
        auto model = std::make_shared<Query>(parent, Xml::get(node, QStringLiteral("id")).value_or(QString()),
                                             Xml::get(node, QStringLiteral("target")));
        model->deserialize(element);
        return model;
    });
}

void Query::deserialize(const XmlElement& element) {
    // The children are not the subquery's own: the inner source belongs to the outer one.
    TransformModel::deserialize(copyOf(element.node(), false));
    for (pugi::xml_node child = element.node().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element ||
            element.sibling(child).localName().toLower() != QLatin1String("get"))
            continue;
        const XmlElement inner = copyOf(child, true);
        pugi::xml_node node = inner.node();
        m_urlTemplate = Xml::get(node, QStringLiteral("url"));
        // The inner source gets each filled address as plain text; its url observable must not hold
        // the template's braces as bindings of its own, which would keep it waiting for ever.
        for (pugi::xml_attribute a = node.first_attribute(); a;) {
            const pugi::xml_attribute next = a.next_attribute();
            if (QString::fromUtf8(a.name()).toLower() == QLatin1String("url"))
                node.remove_attribute(a);
            a = next;
        }
        for (pugi::xml_node c = node.first_child(); c;) {
            const pugi::xml_node next = c.next_sibling();
            if (c.type() == pugi::node_element &&
                QString::fromUtf8(c.name()).toLower() == QLatin1String("url"))
                node.remove_child(c);
            c = next;
        }
        // Read before any other spelling or child element of the same name.
        Xml::setAttribute(node, QStringLiteral("autoexecute"), QStringLiteral("false"));
        Xml::setAttribute(node, QStringLiteral("autoquery"), QStringLiteral("0"));
        Xml::setAttribute(node, QStringLiteral("ttl"), QStringLiteral("0"));
        Xml::setAttribute(node, QStringLiteral("background"), QStringLiteral("false"));
        m_inner = HttpGetModel::fromXml(parent(), inner);
        break;
    }
}

void Query::dispose() {
    if (m_inner)
        m_inner->dispose();
    TransformModel::dispose();
}

HttpGetModel* Query::inner() const {
    return dynamic_cast<HttpGetModel*>(m_inner.get());
}

QString Query::fill(const QString& url, const Value& row) {
    if (!row.isMap())
        return url;
    QList<QPair<QString, QString>> values;
    for (const auto& [name, value] : row.asMap())
        values.append({name, S::toStr(value).value_or(QString())});
    return URI::fill(url, values);
}

QCoro::Task<> Query::apply(Data rows) {
    HttpGetModel* get = inner();
    if (!enabled() || !get)
        co_return;
    const Ptr self = weak_from_this().lock();
    const std::shared_ptr<WidgetModel> keep = m_inner;
    for (qsizetype i = 0; i < rows.length(); ++i) {
        const Value row = rows[i];
        std::optional<QString> url = m_urlTemplate;
        if ((!url || !Binding::hasBindings(*url)) && get->url())
            url = get->url();
        if (!url)
            continue;
        const QString filled = fill(*url, row);
        // Braces the row did not fill leave an address that cannot be sent.
        if (Binding::hasBindings(filled))
            continue;
        get->setUrl(filled);
        const bool answered = co_await get->start(DataSourceModel::StartArgs{std::nullopt, true});
        if (isDisposed() || keep->isDisposed())
            co_return;
        // Only this row's own answer is written: a request that was not sent leaves the row alone
        // rather than handing it the rows of an earlier one.
        const std::optional<qint64> status = get->statuscode();
        if (!answered || !status || *status < 200 || *status >= 300 || !m_target)
            continue;
        Data::writeValue(row, *m_target, innerRows(*get));
    }
}

} // namespace vyn
