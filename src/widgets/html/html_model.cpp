/*
 * Reads a fragment of HTML into an observable value and judges whether a fragment is small enough
 * to render. deserialize() sets the slot up, and value() and setValue() go through it.
 * exceedsLimits() is static and stands apart from them: an oversized value is still stored, so
 * whoever renders it has to ask first.
 */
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
    // The attribute wins; the element's text is read only when the attribute gives nothing.
    std::optional<QString> value = Xml::get(node, QStringLiteral("value"));
    if (!value)
        value = Xml::getText(node);
    // Without a value the observable exists only for a binding that reads it.
    if (value || isBound(attributeKey(QStringLiteral("value"))))
        m_value = StringObservable::create(attributeKey(QStringLiteral("value")), Value(value),
                                           observableOptions({}));
}

std::optional<QString> HtmlModel::value() const {
    // The slot stays null after reading an element with neither a value nor a binding, so it is
    // not dereferenced here.
    return slotText(m_value);
}

void HtmlModel::setValue(const Value& value) {
    setProperty(m_value, QStringLiteral("value"), value);
}

std::optional<QString> HtmlModel::exceedsLimits(const QString& html) {
    // Exactly 1048576 UTF-16 units still pass. Checking the length first also bounds the scan
    // below.
    if (html.size() > kMaxLength)
        return QStringLiteral("HTML longer than the limit of %1 characters").arg(kMaxLength);
    // Elements that never hold others, and those whose end HTML leaves out (the next one, or the end
    // of the element around, closes them): neither adds a level.
    static const QSet<QString> uncounted = {
        QStringLiteral("area"),     QStringLiteral("base"),     QStringLiteral("br"),
        QStringLiteral("col"),      QStringLiteral("embed"),    QStringLiteral("hr"),
        QStringLiteral("img"),      QStringLiteral("input"),    QStringLiteral("link"),
        QStringLiteral("meta"),     QStringLiteral("param"),    QStringLiteral("source"),
        QStringLiteral("track"),    QStringLiteral("wbr"),      QStringLiteral("li"),
        QStringLiteral("dt"),       QStringLiteral("dd"),       QStringLiteral("p"),
        QStringLiteral("rt"),       QStringLiteral("rp"),       QStringLiteral("option"),
        QStringLiteral("optgroup"), QStringLiteral("tr"),       QStringLiteral("td"),
        QStringLiteral("th"),       QStringLiteral("thead"),    QStringLiteral("tbody"),
        QStringLiteral("tfoot"),    QStringLiteral("colgroup"), QStringLiteral("caption"),
        QStringLiteral("html"),     QStringLiteral("head"),     QStringLiteral("body"),
    };
    const QString table = QStringLiteral("table");
    const QString cell = QStringLiteral("td");
    const QString headerCell = QStringLiteral("th");
    int depth = 0;
    int tables = 0;
    int cells = 0;
    for (qsizetype i = html.indexOf(QLatin1Char('<')); i >= 0 && i + 1 < html.size();
         i = html.indexOf(QLatin1Char('<'), i + 1)) {
        const bool closing = html.at(i + 1) == QLatin1Char('/');
        const qsizetype start = i + (closing ? 2 : 1);
        // A tag needs a letter after "<" or "</", so "<!", "< " and "</>" are passed over.
        if (start >= html.size() || !html.at(start).isLetter())
            continue;
        qsizetype end = start;
        while (end < html.size() && html.at(end).isLetterOrNumber())
            ++end;
        const QString name = html.mid(start, end - start).toLower();
        if (closing) {
            // Held at zero so that stray end tags earn no credit for later nesting:
            // "</div></div><div>" ends at depth 1, not -1.
            if (!uncounted.contains(name))
                depth = std::max(0, depth - 1);
            if (name == table)
                tables = std::max(0, tables - 1);
            continue;
        }
        // A cell left open or written as empty is still a cell.
        if ((name == cell || name == headerCell) && ++cells > kMaxTableCells)
            return QStringLiteral("HTML with more than %1 table cells").arg(kMaxTableCells);
        const qsizetype close = html.indexOf(QLatin1Char('>'), end);
        // Without a ">" the search gives -1, and the test on `close` keeps the character before it
        // from being read.
        if ((close > 0 && html.at(close - 1) == QLatin1Char('/')) || uncounted.contains(name))
            continue;
        // "<div><p><b>" reaches depth 2, since "p" does not count. Depth 256 passes and 257 is
        // refused.
        if (++depth > kMaxDepth)
            return QStringLiteral("HTML nested deeper than %1 elements").arg(kMaxDepth);
        // Each level of tables inside tables multiplies the work of laying them out.
        if (name == table && ++tables > kMaxTableDepth)
            return QStringLiteral("HTML with tables nested deeper than %1").arg(kMaxTableDepth);
    }
    return std::nullopt;
}

} // namespace vyn
