/*
 * Turns a link's element into observables and answers its three gestures. deserialize() feeds each
 * attribute through its setter into a slot, and a gesture later hands its event slot to
 * WidgetRuntime::runEvent(). Only the tap does more: it first tries to launch the address held in
 * `url`, and the outcome of that attempt never reaches the caller.
 */
#include "widgets/link/link_model.h"

#include "helper/log.h"
#include "helper/xml.h"
#include "navigation/navigation_manager.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "platform/platform_services.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

#include <QUrl>

#include <algorithm>
#include <exception>

namespace vyn {

namespace {

// Shared by the three event attributes; `url` and `hint` are set with the default spec instead.
const WidgetModel::AttributeSpec kEvent{.lazy = true};

} // namespace

LinkModel::LinkModel(WidgetModel* parent, const QString& id)
    : ColumnModel(parent, id) {}

LinkModel::~LinkModel() = default;

WidgetModel::Ptr LinkModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<LinkModel>(QStringLiteral("link.Model"), parent, element);
}

const QStringList& LinkModel::launchedSchemes() {
    // Each prefix keeps its colon, so `facetime:` does not cover `facetime-audio:` and both are
    // listed. The list is built on the first call and kept, so begin() and end() taken from two
    // separate calls belong to the same list.
    static const QStringList schemes{QStringLiteral("tel:"),      QStringLiteral("geo:"),
                                     QStringLiteral("mailto:"),   QStringLiteral("smsto:"),
                                     QStringLiteral("facetime:"), QStringLiteral("facetime-audio:")};
    return schemes;
}

void LinkModel::deserialize(const XmlElement& element) {
    ColumnModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    // A missing `enabled` leaves the current state alone, whereas the setters below are called
    // even with none.
    if (const auto enabled = read("enabled"))
        setEnabled(Value(*enabled));
    setHint(read("hint"));
    setOnlongpress(read("onlongpress"));
    setOndoubletap(read("ondoubletap"));
    setUrl(read("url"));
    setOnclick(read("onclick"));
}

std::optional<QString> LinkModel::url() const {
    return slotText(m_url);
}

std::optional<QString> LinkModel::hint() const {
    return slotText(m_hint);
}

void LinkModel::setUrl(const std::optional<QString>& text) {
    setAttribute(m_url, QStringLiteral("url"), text);
}

void LinkModel::setHint(const std::optional<QString>& text) {
    setAttribute(m_hint, QStringLiteral("hint"), text);
}

void LinkModel::setOnclick(const std::optional<QString>& text) {
    setAttribute(m_onclick, QStringLiteral("onclick"), text, kEvent);
}

void LinkModel::setOnlongpress(const std::optional<QString>& text) {
    setAttribute(m_onlongpress, QStringLiteral("onlongpress"), text, kEvent);
}

void LinkModel::setOndoubletap(const std::optional<QString>& text) {
    setAttribute(m_ondoubletap, QStringLiteral("ondoubletap"), text, kEvent);
}

QCoro::Task<bool> LinkModel::onClick() {
    const std::optional<QString> address = url();
    // The prefix must match in letter case: `tel:123` goes on to the launcher, `TEL:123` only runs
    // the event.
    const bool launched =
        address && std::any_of(launchedSchemes().begin(), launchedSchemes().end(),
                               [&](const QString& scheme) { return address->startsWith(scheme); });
    if (launched) {
        const QUrl parsed(*address);
        // Only the schemes the URL launcher is allowed to hand out leave the program.
        if (parsed.isValid() && NavigationManager::isAllowedScheme(parsed.scheme())) {
            // A std::exception from the launcher ends in the log, so the event below still runs.
            try {
                PlatformServices::urlLauncher().openUrl(parsed);
            } catch (const std::exception& e) {
                Log::debug(QString::fromUtf8(e.what()), QStringLiteral("link.Model"));
            }
        }
    }
    // No coroutine itself: the launch has been tried before this task is returned, and the result
    // is the event's alone.
    return WidgetRuntime::runEvent(*this, m_onclick);
}

QCoro::Task<bool> LinkModel::onLongPress() {
    return WidgetRuntime::runEvent(*this, m_onlongpress);
}

QCoro::Task<bool> LinkModel::onDoubleTap() {
    return WidgetRuntime::runEvent(*this, m_ondoubletap);
}

} // namespace vyn
