/*
 * Turns a video element's attributes into observable properties and carries event string calls to
 * a player that it does not own. The view registers itself through setViewState; from then on a
 * changed address goes to the view's play, and execute reaches the player through the view's
 * controller. Without a view, calls fall through to the base class and a changed address only
 * notifies listeners.
 */
#include "widgets/video/video_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

VideoModel::VideoModel(WidgetModel* parent, const QString& id)
    : DecoratedWidgetModel(parent, id) {
    setBusy(false);
}

VideoModel::~VideoModel() = default;

WidgetModel::Ptr VideoModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<VideoModel>(QStringLiteral("webcam.Model"), parent, element);
}

void VideoModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) {
        const auto text = Xml::get(node, QLatin1StringView(name));
        return text ? Value(*text) : Value();
    };
    setUrl(read("url"));
    setControls(read("controls"));
}

std::optional<QString> VideoModel::url() const {
    return slotText(m_url);
}

void VideoModel::setUrl(const Value& value) {
    AttributeSpec spec;
    // The address has its own listener because a change must replace the player as well as reach
    // the listeners; controls is set without one.
    spec.listener = modelListener([this](Observable&) { onUrlChange(); }, &m_url);
    setProperty(m_url, QStringLiteral("url"), value, spec);
}

bool VideoModel::controls() const {
    return slotBool(m_controls).value_or(true);
}

void VideoModel::setControls(const Value& value) {
    setProperty(m_controls, QStringLiteral("controls"), value);
}

void VideoModel::onUrlChange() {
    if (m_view && url())
        m_view->play(url());
    // Sent after the view has taken the address, so a listener that looks at the player finds the
    // new one. It is also sent when there is no view.
    notifyListeners(QStringLiteral("url"), m_url ? m_url->get() : Value());
}

bool VideoModel::startOrStop(IVideoPlayer* player) {
    if (!player)
        return false;
    if (player->isPlaying()) {
        player->pause();
    } else if (player->position() == player->duration()) {
        player->seekTo(0);
        player->play();
    } else {
        if (!player->isInitialized())
            player->initialize();
        player->play();
    }
    return true;
}

QCoro::Task<Value> VideoModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    if (!m_view)
        co_return co_await ViewableWidgetModel::execute(caller, function, arguments);
    IVideoPlayer* player = m_view->controller();
    const QString method = function.trimmed().toLower();
    if (method == QLatin1String("start") || method == QLatin1String("play")) {
        if (player) {
            if (!player->isInitialized())
                player->initialize();
            // Start goes back to the beginning even when the video was paused midway, whereas
            // startOrStop resumes from there.
            player->seekTo(0);
            player->play();
        }
    } else if (method == QLatin1String("stop")) {
        if (player && player->isInitialized()) {
            player->pause();
            player->seekTo(0);
        }
    } else if (method == QLatin1String("pause")) {
        if (player && player->isInitialized())
            player->pause();
    } else if (method == QLatin1String("rewind")) {
        m_view->seek(0);
    } else if (method == QLatin1String("seek")) {
        // The argument counts seconds, so 12 moves the player to 12000 milliseconds; a missing or
        // non-numeric argument gives 0, the start.
        m_view->seek(S::toInt(S::item(arguments, 0)).value_or(0));
    } else {
        co_return co_await ViewableWidgetModel::execute(caller, function, arguments);
    }
    // Tells whether a player existed, not whether it moved: stop on a player that is not
    // initialised does nothing and still answers true.
    co_return Value(player != nullptr);
}

void registerVideoElement() {
    ElementFactory::registerClass<VideoModel>(
        QStringLiteral("VideoModel"), [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
            return VideoModel::fromXml(parent, element);
        });
}

} // namespace vyn
