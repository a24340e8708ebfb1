/*
 * Holds the state of an in-page window and turns requests to open, close or dismiss it into calls
 * on the window manager or on the view that shows it. The model keeps no "open" flag: it counts as
 * shown while one of its listeners implements IModalWindowState. Opening adds the model to the
 * nearest manager's list, while closing goes through that view, which checks the matching flag
 * before the window leaves. Values come from markup through deserialize() or from Options in code,
 * and that origin decides in closed() whether the model outlives its window.
 */
#include "widgets/modal/modal_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/color.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/modal/modal_manager_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {
constexpr quint32 kWhite = 0xFFFFFFFF;
} // namespace

// Delegates with empty options, so m_madeInCode starts out true here as well; fromXml() turns it
// off after construction.
ModalModel::ModalModel(WidgetModel* parent, const QString& id)
    : ModalModel(parent, id, Options()) {}

// Writes just the options that were given, so an omitted flag stays unset and its getter answers
// true. Options holding only modal = false, for example, give modal() false but draggable() true.
// Only the child is moved out in the initialiser list, which leaves the other fields intact for
// the body.
ModalModel::ModalModel(WidgetModel* parent, const QString& id, Options options)
    : BoxModel(parent, id)
    , m_child(std::move(options.child))
    , m_ownsChild(options.ownsChild)
    , m_madeInCode(true) {
    if (!options.width.isNone())
        setWidth(options.width);
    if (!options.height.isNone())
        setHeight(options.height);
    // The place has to be set before the window is shown, because the view copies x and y once, in
    // its constructor.
    if (options.x)
        setProperty(m_x, QStringLiteral("x"), Value(*options.x));
    if (options.y)
        setProperty(m_y, QStringLiteral("y"), Value(*options.y));
    if (options.draggable)
        setDraggable(Value(*options.draggable));
    if (options.modal)
        setModal(Value(*options.modal));
    if (options.closeable)
        setCloseable(Value(*options.closeable));
    if (options.dismissible)
        setDismissable(Value(*options.dismissible));
}

ModalModel::~ModalModel() = default;

std::shared_ptr<ModalModel> ModalModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    // The lambda returns a ModalModel, so the static cast back to that type holds; a null result
    // stays null through the cast.
    return std::static_pointer_cast<ModalModel>(ElementFactory::guarded(QStringLiteral("modal.Model"), [&] {
        auto model = std::make_shared<ModalModel>(parent, ElementFactory::elementId(element));
        // A window of the markup stays with its page: closing it keeps its values for the next opening.
        model->m_madeInCode = false;
        model->deserialize(element);
        return model;
    }));
}

void ModalModel::deserialize(const XmlElement& element) {
    BoxModel::deserialize(element);
    const pugi::xml_node node = element.node();
    // A missing entry becomes an empty Value and is still passed to the setter, so all six setters
    // run for each element.
    const auto read = [&](const char* name) {
        const std::optional<QString> text = Xml::get(node, QLatin1StringView(name));
        return text ? Value(*text) : Value();
    };
    setTitle(read("title"));
    setDismissable(read("dismissable"));
    setResizeable(read("resizeable"));
    // The markup spells it "closable"; the property and its binding key are "closeable".
    setCloseable(read("closable"));
    setDraggable(read("draggable"));
    setModal(read("modal"));
}

QCoro::Task<Value> ModalModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    // Names match without regard to case or surrounding blanks, so " Open " opens the window. The
    // base class gets the untouched name when neither case applies.
    const QString name = function.trimmed().toLower();
    if (name == QLatin1String("open")) {
        // The arguments count only while no view shows the window, since a view takes its starting
        // size from the model once.
        if (!windowState()) {
            const auto count = arguments.isList() ? qint64(arguments.asList().size()) : 0;
            const auto text = [&](qint64 i) { return Value(S::toStr(S::item(arguments, i))); };
            // Text that cannot be read as a boolean counts as true, the same default as an unset
            // flag.
            const auto flag = [&](qint64 i) {
                return Value(S::toBool(S::item(arguments, i)).value_or(true));
            };
            // Arguments are positional, and those left off the end keep their present values.
            // Three arguments "300", "200", "false" set width, height and resizeable, and leave
            // closeable, draggable and modal alone.
            if (count > 0)
                setWidth(text(0));
            if (count > 1)
                setHeight(text(1));
            if (count > 2)
                setResizeable(flag(2));
            if (count > 3)
                setCloseable(flag(3));
            if (count > 4)
                setDraggable(flag(4));
            if (count > 5)
                setModal(flag(5));
        }
        open();
        co_return Value(true);
    }
    if (name == QLatin1String("close")) {
        close();
        co_return Value(true);
    }
    co_return co_await BoxModel::execute(caller, function, arguments);
}

void ModalModel::open() {
    ModalManagerModel* manager = ModalManagerModel::nearest(context());
    if (!manager)
        return;
    // Being listed and having a view are separate: a window listed before its view is built has no
    // state yet, and is then raised through the manager.
    if (manager->isListed(this)) {
        // Already open: it comes to the front, from its tile when it is minimized.
        if (IModalWindowState* state = windowState())
            state->onRestore();
        else
            manager->bringToFront(this);
        return;
    }
    // shared_from_this() requires the model to be held by a shared_ptr already, as fromXml() does
    // with make_shared. The list then shares ownership of the window.
    manager->windows().push_back(std::static_pointer_cast<ModalModel>(shared_from_this()));
    manager->refresh();
}

void ModalModel::close() {
    IModalWindowState* state = windowState();
    if (!state)
        return;
    // The manager is looked up first because onClose() can lead to closed(), which disposes a
    // window made in code. After that call nothing of this object is read.
    ModalManagerModel* manager = ModalManagerModel::nearest(context());
    state->onClose();
    if (manager)
        manager->refresh();
}

void ModalModel::dismiss() {
    if (IModalWindowState* state = windowState())
        state->onDismiss();
}

// Searches the listeners on each call instead of storing a pointer, so the answer follows views as
// they come and go. The caller does not own the result and should not keep it.
IModalWindowState* ModalModel::windowState() const {
    for (IModelListener* listener : listeners())
        if (auto* state = dynamic_cast<IModalWindowState*>(listener))
            return state;
    return nullptr;
}

bool ModalModel::minimized() const {
    const IModalWindowState* state = windowState();
    return state && state->minimized();
}

void ModalModel::closed() {
    if (!m_madeInCode)
        return;
    // A window made in code is not kept by any page: it goes now, with the page it showed.
    if (m_ownsChild && m_child && !m_child->isDisposed())
        m_child->dispose();
    if (!isDisposed())
        dispose();
}

void ModalModel::dispose() {
    // Read before the base class disposes, since afterwards it could not tell a first call from a
    // repeated one. Leaving the manager comes last, so a closed() call that follows finds the
    // window disposed and does not dispose it again.
    const bool wasDisposed = isDisposed();
    BoxModel::dispose();
    // The manager may belong to another page than this element's: that of the page whose window
    // showed the element's page. It would go on showing the window with nothing behind it.
    if (!wasDisposed)
        if (ModalManagerModel* manager = ModalManagerModel::listing(this))
            manager->remove(this);
}

bool ModalModel::modal() const {
    return slotBool(m_modal).value_or(true);
}

bool ModalModel::dismissable() const {
    return slotBool(m_dismissable).value_or(true);
}

bool ModalModel::resizeable() const {
    return slotBool(m_resizeable).value_or(true);
}

bool ModalModel::closeable() const {
    return slotBool(m_closeable).value_or(true);
}

bool ModalModel::draggable() const {
    return slotBool(m_draggable).value_or(true);
}

std::optional<QString> ModalModel::title() const {
    return slotText(m_title);
}

std::optional<double> ModalModel::x() const {
    return slotReal(m_x);
}

std::optional<double> ModalModel::y() const {
    return slotReal(m_y);
}

void ModalModel::setModal(const Value& value) {
    setProperty(m_modal, QStringLiteral("modal"), value);
}

void ModalModel::setDismissable(const Value& value) {
    setProperty(m_dismissable, QStringLiteral("dismissable"), value);
}

void ModalModel::setResizeable(const Value& value) {
    setProperty(m_resizeable, QStringLiteral("resizeable"), value);
}

void ModalModel::setCloseable(const Value& value) {
    setProperty(m_closeable, QStringLiteral("closeable"), value);
}

void ModalModel::setDraggable(const Value& value) {
    setProperty(m_draggable, QStringLiteral("draggable"), value);
}

void ModalModel::setTitle(const Value& value) {
    setProperty(m_title, QStringLiteral("title"), value);
}

QString ModalModel::border() const {
    return QStringLiteral("all");
}

Value ModalModel::bordercolor() const {
    // The element's value wins only if it can be read as a colour; anything else falls through to
    // the theme colour.
    const Value own = BoxModel::bordercolor();
    if (Color::of(own))
        return own;
    if (m_themeBorderColor)
        return Color::value(m_themeBorderColor->rgba());
    return Color::value(kWhite);
}

std::vector<ViewableWidgetModel*> ModalModel::inflate() {
    std::vector<ViewableWidgetModel*> views = BoxModel::inflate();
    // The cast drops a null child and one that has no view. The returned pointers are borrowed;
    // m_child keeps the child alive.
    if (auto* child = dynamic_cast<ViewableWidgetModel*>(m_child.get()))
        views.push_back(child);
    return views;
}

void registerModalElement() {
    ElementFactory::registerClass<ModalModel>(QStringLiteral("ModalModel"),
                                              ElementFactory::plain<ModalModel>());
}

} // namespace vyn
