#pragma once

// Shared by the tests of images, HTML, inline frames and animations: a current application, a runtime
// that records event strings, a page with an event manager of its own whose children are built from
// markup with the real layout, text and media classes, a window to show them in, and a controlled
// animation clock.

#include "support/animation_clock.h"
#include "support/page_markup.h"
#include "support/test_application.h"
#include "support/view_host.h"
#include "widgets/widget/widget_fixture.h"

#include "event/event_manager.h"
#include "layout/screen_size.h"
#include "views/layout_views.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/image/image_cache.h"
#include "widgets/image/image_view.h"
#include "widgets/image/media_elements.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <memory>

namespace vyn::test {

/// A page as its elements see it: it answers the binding keys a test gives it and owns an event
/// manager, which the animations listen on.
class EventPage final : public WidgetModel, public IFrameworkModel, public IEventManager {
public:
    using WidgetModel::WidgetModel;

    const QStringList& bindingKeys() const override { return keys; }
    void registerEventListener(EventTypes type, const EventListenerKey& key, EventListener listener,
                               std::optional<int> priority = std::nullopt) override {
        m_events.registerEventListener(type, key, std::move(listener), priority);
    }
    void removeEventListener(EventTypes type, const EventListenerKey& key) override {
        m_events.removeEventListener(type, key);
    }
    void broadcastEvent(const EventPtr& event) override { m_events.broadcastEvent(event); }
    std::vector<EventListenerKey> listeners(EventTypes type) { return m_events.events().listeners(type); }

    QStringList keys;

private:
    OwnedEventManager m_events{*this};
};

class MediaTest : public ::testing::Test, protected ViewHost {
protected:
    void SetUp() override {
        registerNonVisualElements();
        registerFrameworkElements();
        registerTextElements();
        registerMediaElements();
        registerLayoutViews();
        registerTextViews();
        registerMediaViews();
        ImageCache::instance().clear();
        m_previousSink = Log::setSink(log);
        ScreenSize::set({800, 600});
    }
    void TearDown() override {
        m_window.reset();
        for (const auto& page : m_pages)
            page->dispose();
        m_pages.clear();
        ScreenSize::set({0, 0});
        Log::setSink(m_previousSink);
    }

    /// A page whose children are built from `<VYN>` + `body` + `</VYN>`.
    std::shared_ptr<EventPage> page(const QString& body, const QStringList& keys = {}) {
        auto model = std::make_shared<EventPage>(nullptr, QStringLiteral("page"),
                                                 Scope::create(QStringLiteral("page")));
        model->keys = keys;
        model->deserialize(parseMarkup(QStringLiteral("<VYN>") + body + QStringLiteral("</VYN>")));
        m_pages.push_back(model);
        return model;
    }

    /// The first child of a page built from `body`, as `T` (null when it is not one).
    template <class T> std::shared_ptr<T> first(const QString& body, const QStringList& keys = {}) {
        const auto p = page(body, keys);
        if (p->children().empty())
            return nullptr;
        return std::dynamic_pointer_cast<T>(p->children().front());
    }

    /// Shows the first child of a page built from `body` in a window of `size`.
    template <class V = WidgetView> V* show(const QString& body, QSize size = QSize(200, 100)) {
        const auto p = page(body);
        if (p->children().empty())
            return nullptr;
        return showModel<V>(p->children().front(), size);
    }

    /// Moves the animation clock on and lets the views follow.
    void advance(qint64 ms) {
        clock.advance(ms);
        frame();
    }

    /// Broadcasts a page event of `type` with the parameters "id" and "enabled".
    static void broadcast(EventPage& target, EventTypes type, std::optional<QString> id,
                          std::optional<QString> enabled = std::nullopt) {
        Event::Parameters parameters;
        parameters.insert(QStringLiteral("id"), id);
        parameters.insert(QStringLiteral("enabled"), enabled);
        target.broadcastEvent(std::make_shared<Event>(type, parameters));
    }

    /// The views of class `T` below `root` (views declare no meta-object of their own, so they are told
    /// apart by their type).
    template <class T> static QList<T*> findViews(const QWidget* root) {
        QList<T*> views;
        for (QWidget* widget : root->findChildren<QWidget*>())
            if (auto* view = dynamic_cast<T*>(widget))
                views.append(view);
        return views;
    }
    template <class T> static T* findView(const QWidget* root) {
        const QList<T*> views = findViews<T>(root);
        return views.isEmpty() ? nullptr : views.front();
    }

    /// Whether `c` is within `tolerance` of `expected` in each channel.
    static bool near(const QColor& c, const QColor& expected, int tolerance = 12) {
        return std::abs(c.red() - expected.red()) <= tolerance &&
               std::abs(c.green() - expected.green()) <= tolerance &&
               std::abs(c.blue() - expected.blue()) <= tolerance &&
               std::abs(c.alpha() - expected.alpha()) <= tolerance;
    }

    /// Pixels of `image` within `area` near `color`.
    static int count(const QImage& image, const QColor& color, QRect area = {}) {
        if (area.isNull())
            area = image.rect();
        area &= image.rect();
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (near(image.pixelColor(x, y), color))
                    ++n;
        return n;
    }

    TestApplication app;
    RecordingRuntime runtime;
    AnimationClock clock;
    std::shared_ptr<LogCounter> log = std::make_shared<LogCounter>();
    std::vector<std::shared_ptr<EventPage>> m_pages;

private:
    std::shared_ptr<ILogSink> m_previousSink;
};

} // namespace vyn::test
