/*
 * Turns a scroller's XML attributes into observable properties and supplies the inner row or
 * column that lays out its children. `deserialize` lets the box read its own attributes first and
 * then fills the scroller's, and the getters read the observables back with a default for unset
 * ones. While building, the view calls `getContentModel`, which lends this model's children to the
 * inner box. `scrolledToEnd` and `onPull` hand the stored event strings to the runtime.
 */
#include "widgets/scroller/scroller_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/column/column_model.h"
#include "widgets/row/row_model.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

namespace vyn {

namespace {

// Every word but the two horizontal ones falls back to a column: " Horizontal " gives "row", while
// "vertical" and a misspelt "rwo" both give "column".
QString layoutWord(const QString& text) {
    const QString word = text.trimmed().toLower();
    return word == QLatin1String("row") || word == QLatin1String("horizontal") ? QStringLiteral("row")
                                                                               : QStringLiteral("column");
}

// An absent attribute becomes an empty value, which is not a text, so `setLayout` ignores it.
Value textOf(const std::optional<QString>& text) {
    return text ? Value(*text) : Value();
}

} // namespace

ScrollerModel::ScrollerModel(WidgetModel* parent, const QString& id)
    : BoxModel(parent, id, true) {}

ScrollerModel::~ScrollerModel() = default;

WidgetModel::Ptr ScrollerModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<ScrollerModel>(QStringLiteral("scroller.Model"), parent, element);
}

void ScrollerModel::deserialize(const XmlElement& element) {
    // The box reads "layout" through `setLayout`; "direction" counts only without it.
    BoxModel::deserialize(element);
    const pugi::xml_node node = element.node();
    if (!Xml::get(node, QStringLiteral("layout")))
        setLayout(textOf(Xml::get(node, QStringLiteral("direction"))));
    setScrollbar(textOf(Xml::get(node, QStringLiteral("scrollbar"))));
    setOnscrolledtoend(Xml::get(node, QStringLiteral("onscrolledtoend")));
    setShadowcolor(textOf(Xml::get(node, QStringLiteral("shadowcolor"))));
    setOnpulldown(Xml::get(node, QStringLiteral("onpulldown")));
    setDraggable(textOf(Xml::get(node, QStringLiteral("draggable"))));
}

void ScrollerModel::dispose() {
    // The content box only borrows the children: they are disposed once, as this model's.
    if (m_content) {
        m_content->replaceChildList({});
        m_content->dispose();
    }
    BoxModel::dispose();
}

std::optional<QString> ScrollerModel::layout() const {
    return slotText(m_layout);
}

LayoutType ScrollerModel::layoutType() const {
    // An unset layout compares unequal to "row" and so reads as a column.
    return layout() == QStringLiteral("row") ? LayoutType::row : LayoutType::column;
}

void ScrollerModel::setLayout(const Value& value) {
    // With neither "layout" nor "direction" written, `deserialize` passes an empty value, which
    // stops here and leaves `m_layout` as it was.
    if (!value.isText())
        return;
    if (m_layout) {
        m_layout->set(value);
        return;
    }
    // Bound values are normalised as they arrive; a value that is not a text keeps the one there.
    auto current = std::make_shared<std::weak_ptr<StringObservable>>();
    AttributeSpec spec;
    // The setter is handed to the very observable it has to read, so it holds a weak pointer: a
    // shared one would let the observable keep itself alive. The pointer is filled after `create`
    // returns; until then a value that is not a text yields an empty one.
    spec.setter = [current](const Value& v) -> Value {
        if (v.isText())
            return Value(layoutWord(v.toText()));
        const auto observable = current->lock();
        return observable ? observable->get() : Value();
    };
    m_layout =
        StringObservable::create(attributeKey(QStringLiteral("layout")), value, observableOptions(spec));
    *current = m_layout;
    // A plain text is taken as written on creation: normalise it too.
    m_layout->set(m_layout->get());
}

bool ScrollerModel::scrollbar() const {
    return slotBool(m_scrollbar).value_or(true);
}

bool ScrollerModel::draggable() const {
    return slotBool(m_draggable).value_or(false);
}

// A missing observable and an empty string both count as no event, so the view offers no pull for
// either.
bool ScrollerModel::pullsToRefresh() const {
    return m_onpulldown && !S::isNullOrEmpty(m_onpulldown->get());
}

void ScrollerModel::setScrollbar(const Value& value) {
    setProperty(m_scrollbar, QStringLiteral("scrollbar"), value);
}

void ScrollerModel::setDraggable(const Value& value) {
    setProperty(m_draggable, QStringLiteral("draggable"), value);
}

void ScrollerModel::setOnscrolledtoend(const std::optional<QString>& text) {
    setAttribute(m_onscrolledtoend, QStringLiteral("onscrolledtoend"), text, {.lazy = true});
}

void ScrollerModel::setOnpulldown(const std::optional<QString>& text) {
    setAttribute(m_onpulldown, QStringLiteral("onpulldown"), text, {.lazy = true});
}

const std::shared_ptr<BoxModel>& ScrollerModel::getContentModel() {
    if (!m_content) {
        if (layoutType() == LayoutType::row)
            m_content = std::make_shared<RowModel>(this);
        else
            m_content = std::make_shared<ColumnModel>(this);
    }
    // The list is handed over and the rebuild announced when it differs from the one lent before.
    // The view calls this during its own build, so an unconditional notification would ask for
    // another rebuild each time.
    if (m_content->children() != children()) {
        m_content->replaceChildList(children());
        // The content's view lays the new list out.
        m_content->notifyListeners(QStringLiteral("rebuild"), Value(QStringLiteral("true")));
    }
    return m_content;
}

QCoro::Task<bool> ScrollerModel::scrolledToEnd() {
    return WidgetRuntime::runEvent(*this, m_onscrolledtoend, false);
}

QCoro::Task<> ScrollerModel::onPull() {
    co_await WidgetRuntime::runEvent(*this, m_onpulldown);
}

} // namespace vyn
