#include "widgets/html/html_model.h"

#include "helper/xml.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

#include <QSet>

#include <algorithm>

namespace vyn {

HtmlModel::~HtmlModel() = default;

WidgetModel::Ptr HtmlModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<HtmlModel>(QStringLiteral("html.Model"), parent, element);
}

void HtmlModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    std::optional<QString> value = Xml::get(node, QStringLiteral("value"));
    if (!value)
        value = Xml::getText(node);
    // Without a value the observable exists only for a binding that reads it.
    if (value || isBound(attributeKey(QStringLiteral("value"))))
        m_value = StringObservable::create(attributeKey(QStringLiteral("value")), Value(value),
                                           observableOptions({}));
}

std::optional<QString> HtmlModel::value() const {
    return slotText(m_value);
}

void HtmlModel::setValue(const Value& value) {
    setProperty(m_value, QStringLiteral("value"), value);
}

std::optional<QString> HtmlModel::exceedsLimits(const QString& html) {
    if (html.size() > kMaxLength)
        return QStringLiteral("HTML longer than the limit of %1 characters").arg(kMaxLength);
    // Elements that never hold others.
    static const QSet<QString> empty = {
        QStringLiteral("area"),  QStringLiteral("base"), QStringLiteral("br"),    QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),   QStringLiteral("img"),   QStringLiteral("input"),
        QStringLiteral("link"),  QStringLiteral("meta"), QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"),
    };
    int depth = 0;
    for (qsizetype i = html.indexOf(QLatin1Char('<')); i >= 0 && i + 1 < html.size();
         i = html.indexOf(QLatin1Char('<'), i + 1)) {
        if (html.at(i + 1) == QLatin1Char('/')) {
            depth = std::max(0, depth - 1);
            continue;
        }
        if (!html.at(i + 1).isLetter())
            continue;
        qsizetype end = i + 1;
        while (end < html.size() && html.at(end).isLetterOrNumber())
            ++end;
        const qsizetype close = html.indexOf(QLatin1Char('>'), end);
        const bool selfClosing = close > 0 && html.at(close - 1) == QLatin1Char('/');
        if (selfClosing || empty.contains(html.mid(i + 1, end - i - 1).toLower()))
            continue;
        if (++depth > kMaxDepth)
            return QStringLiteral("HTML nested deeper than %1 elements").arg(kMaxDepth);
    }
    return std::nullopt;
}

} // namespace vyn
