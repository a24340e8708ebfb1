/*
 * Holds an icon element's state as observable values and fills it from constructor options or XML
 * attributes. Icon and rotation go through the setProperty helper, while size has hooks of its own
 * that write to and read from the element's width and height. The readers fall back to a none
 * icon, the default size or no rotation, so a view can ask at any moment.
 */
#include "widgets/icon/icon_model.h"

#include "helper/xml.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/icon_observable.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

IconModel::IconModel(WidgetModel* parent, const QString& id, const Options& options)
    : DecoratedWidgetModel(parent, id) {
    setVisible(Value());
    setIcon(options.icon);
    setColor(Value(options.color));
    setOpacity(Value());
    setSize(Value(options.size));
}

IconModel::~IconModel() {
    *m_alive = false;
}

WidgetModel::Ptr IconModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<IconModel>(QStringLiteral("icon.Model"), parent, element);
}

void IconModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setIcon(Value(Xml::get(node, QStringLiteral("icon"))));
    setSize(Value(Xml::get(node, QStringLiteral("size"))));
    setOpacity(Value(Xml::get(node, QStringLiteral("opacity"))));
    setRotation(Value(Xml::get(node, QStringLiteral("rotation"))));
}

Value IconModel::icon() const {
    return m_icon ? m_icon->get() : Value();
}

double IconModel::size() const {
    // Reads the width, not m_size, so an icon given only a width of 40 has a size of 40; the
    // height plays no part.
    return width().value_or(kDefaultSize);
}

double IconModel::rotation() const {
    if (!m_rotation)
        return 0;
    const Value v = m_rotation->get();
    // A value that is not a number counts as no rotation.
    return v.isNumber() ? v.toNumber() : 0;
}

void IconModel::setIcon(const Value& value) {
    setProperty(m_icon, QStringLiteral("icon"), value);
}

void IconModel::setSize(const Value& value) {
    if (!m_size) {
        // While no size exists, none creates no observable and leaves width and height alone; once
        // there is one, none is passed to set() like other values.
        if (value.isNone())
            return;
        const std::weak_ptr<bool> alive = m_alive;
        Observable::Options options = observableOptions({});
        // Setting the size sizes the element in both directions and keeps the resulting width; reading
        // it reads the width, so a later width is the glyph's size.
        options.setter = [this, alive](const Value& v) -> Value {
            // m_alive is released with the model, so an expired pointer means `this` is gone and
            // must not be touched.
            if (alive.expired())
                return v;
            setWidth(v);
            setHeight(v);
            return Value(width());
        };
        options.getter = [this, alive]() -> Value {
            if (alive.expired())
                return Value();
            return Value(width());
        };
        m_size = DoubleObservable::create(attributeKey(QStringLiteral("size")), Value(), options);
    }
    m_size->set(value);
}

void IconModel::setRotation(const Value& value) {
    setProperty(m_rotation, QStringLiteral("rotation"), value);
}

} // namespace vyn
