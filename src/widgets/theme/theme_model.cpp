/*
 * Holds a theme's brightness, colour scheme, font and 25 colour roles, each as text in an
 * observable that is created when the first value arrives. All setters go through one helper, and
 * the getters treat a missing observable and a value that is not text alike. The order of the role
 * names fixes which slot belongs to which role. The application's theme lives in a scope called
 * THEME, while a theme element gets a scope of its own, and this difference decides what disposal
 * ends.
 */
#include "widgets/theme/theme_model.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/binding.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

/// A scope that no scope manager files: bindings elsewhere that name THEME never reach it.
std::shared_ptr<Scope> pageLocalScope() {
    // `dispose` tells this scope from the application's by its id, so the id made here must not be
    // THEME.
    const std::shared_ptr<Scope> scope = Scope::create(S::newId(QStringLiteral("theme")));
    return scope;
}

// Case and surrounding blanks are ignored: " OnSurface " gives 5. An unknown name gives -1, which
// callers have to rule out before the cast to size_t would make it a huge index.
int roleIndex(const QString& name) {
    const QString lower = name.trimmed().toLower();
    const auto& all = ThemeModel::roles();
    for (size_t i = 0; i < all.size(); ++i)
        if (lower == QLatin1String(all[i]))
            return int(i);
    return -1;
}

} // namespace

const std::array<const char*, 25>& ThemeModel::roles() {
    // The position of a name is its index in `m_roles`, so the two must keep the same length. The
    // names also serve as XML attributes and observable names, and have to be lower case for
    // `roleIndex` to find them.
    static const std::array<const char*, 25> names = {"background",
                                                      "onbackground",
                                                      "shadow",
                                                      "outline",
                                                      "surface",
                                                      "onsurface",
                                                      "surfacevariant",
                                                      "onsurfacevariant",
                                                      "inversesurface",
                                                      "oninversesurface",
                                                      "primary",
                                                      "onprimary",
                                                      "primarycontainer",
                                                      "onprimarycontainer",
                                                      "inverseprimary",
                                                      "secondary",
                                                      "onsecondary",
                                                      "secondarycontainer",
                                                      "onsecondarycontainer",
                                                      "tertiarycontainer",
                                                      "ontertiarycontainer",
                                                      "error",
                                                      "onerror",
                                                      "errorcontainer",
                                                      "onerrorcontainer"};
    return names;
}

ThemeModel::ThemeModel(WidgetModel* parent, const QString& id)
    : DecoratedWidgetModel(parent, id, pageLocalScope()) {}

// The tag only selects this constructor. THEME is the scope name that `TextStyles::themeFont` asks
// for and the id that `dispose` checks.
ThemeModel::ThemeModel(WidgetModel* parent, ApplicationTag)
    : DecoratedWidgetModel(parent, QStringLiteral("THEME"), Scope::create(QStringLiteral("THEME"))) {}

std::shared_ptr<ThemeModel> ThemeModel::createApplicationTheme(WidgetModel* parent) {
    return std::shared_ptr<ThemeModel>(new ThemeModel(parent, ApplicationTag{}));
}

std::shared_ptr<ThemeModel> ThemeModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    // The cast is not checked at run time; it holds because the lambda makes nothing but a
    // ThemeModel. A null result stays null.
    return std::static_pointer_cast<ThemeModel>(ElementFactory::guarded(
        QStringLiteral("theme.Model"),
        [&] {
            // An element without an id passes an empty one on.
            auto model = std::make_shared<ThemeModel>(
                parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()));
            model->deserialize(element);
            return model;
        },
        true));
}

void ThemeModel::deserialize(const XmlElement& element) {
    // Errors end here and are only logged, so `fromXml` still returns the model. Roles set before
    // the error keep their new values and the later ones stay as they were.
    try {
        DecoratedWidgetModel::deserialize(element);
        for (const char* name : roles()) {
            const std::optional<QString> text = Xml::get(element.node(), QLatin1String(name));
            // An absent attribute is passed on as none: it empties a role that was set before and
            // creates nothing for one that was not.
            setRole(QLatin1String(name), text ? Value(*text) : Value());
        }
    } catch (const std::exception& e) {
        Log::debug(QString::fromUtf8(e.what()), QStringLiteral("theme.Model"));
    } catch (...) {
        Log::debug(QStringLiteral("unknown error"), QStringLiteral("theme.Model"));
    }
}

void ThemeModel::dispose() {
    // This copy keeps the scope alive through the base's disposal, so that its id can still be
    // read afterwards.
    const std::shared_ptr<Scope> own = scope();
    DecoratedWidgetModel::dispose();
    // The application theme's scope outlives a model that is replaced; an element's scope goes with it.
    if (own && own->id() != QLatin1String("THEME"))
        own->dispose();
}

// Three cases: an existing observable takes the new value, none included; none without an
// observable does nothing; anything else creates the observable. After `setFont` with
// "Inconsolata", a `setFont` with none empties that same observable and `font` answers "Roboto"
// again. An object that has no text form is stored as an empty text, not as none.
void ThemeModel::setValue(std::shared_ptr<StringObservable>& slot, const QString& name, const Value& value) {
    // A colour or any other object is kept as its text.
    const Value text = value.isNone() || value.isText() ? value : Value(S::toStr(value).value_or(QString()));
    // The observable is updated, not replaced, so whoever holds it goes on seeing the changes.
    if (slot) {
        slot->set(text);
        return;
    }
    if (text.isNone())
        return;
    slot = StringObservable::create(Binding::toKey(name), text, observableOptions({}));
}

std::optional<QString> ThemeModel::brightness() const {
    if (!m_brightness)
        return std::nullopt;
    const Value v = m_brightness->get();
    // A value that was set back to none is not text, so it reads the same as one that was never
    // set.
    return v.isText() ? std::optional(v.toText()) : std::nullopt;
}

std::optional<QString> ThemeModel::colorscheme() const {
    if (!m_colorscheme)
        return std::nullopt;
    const Value v = m_colorscheme->get();
    return v.isText() ? std::optional(v.toText()) : std::nullopt;
}

QString ThemeModel::font() const {
    if (m_font) {
        const Value v = m_font->get();
        if (v.isText())
            return v.toText();
    }
    // The same family as `TextStyles::defaultFamily`, written out again here; the two have to be
    // changed together. An empty text does not lead here but is returned as it is.
    return QStringLiteral("Roboto");
}

std::optional<QString> ThemeModel::role(const QString& name) const {
    const int i = roleIndex(name);
    // The index is tested first, since -1 must not reach the array.
    if (i < 0 || !m_roles[size_t(i)])
        return std::nullopt;
    const Value v = m_roles[size_t(i)]->get();
    return v.isText() ? std::optional(v.toText()) : std::nullopt;
}

void ThemeModel::setBrightness(const Value& value) {
    setValue(m_brightness, QStringLiteral("brightness"), value);
}

void ThemeModel::setColorscheme(const Value& value) {
    setValue(m_colorscheme, QStringLiteral("colorscheme"), value);
}

void ThemeModel::setFont(const Value& value) {
    setValue(m_font, QStringLiteral("font"), value);
}

void ThemeModel::setRole(const QString& name, const Value& value) {
    const int i = roleIndex(name);
    // An unknown name is ignored without a message. The observable is named from the table and not
    // from the argument, so "OnSurface" and "onsurface" share one.
    if (i >= 0)
        setValue(m_roles[size_t(i)], QLatin1String(roles()[size_t(i)]), value);
}

} // namespace vyn
