#pragma once

// A page built from its template text, its first drawn child shown in an offscreen window: what the
// view benchmarks measure, each up to the painted frame.

#include "shown_window.h"

#include "observable/scope.h"
#include "support/fake_page_model.h"
#include "views/frame_scheduler.h"
#include "views/view_factory.h"
#include "views/view_window.h"
#include "widgets/widget/widget_model.h"
#include "widgets/widget/xml_element.h"

#include <pugixml.hpp>

#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

namespace vyn::bench {

/// The frame a user waits for after a change: the frame that builds and lays out what the change
/// marked, then the paint it posted, flushed to the window system.
inline void paintFrame() {
    FrameScheduler::instance().pumpFrame();
    paintPending();
}

inline XmlElement parse(const QString& text) {
    auto document = std::make_shared<pugi::xml_document>();
    const QByteArray utf8 = text.toUtf8();
    document->load_buffer(utf8.constData(), size_t(utf8.size()));
    return XmlElement::rootOf(document);
}

struct ShownPage {
    std::shared_ptr<test::FakePageModel> page;
    std::unique_ptr<ViewWindow> window;

    ShownPage(const QString& text, QSize size, const QStringList& keys = {}) {
        page = std::make_shared<test::FakePageModel>(nullptr, QStringLiteral("page"),
                                                     Scope::create(QStringLiteral("page")));
        page->keys = keys;
        page->deserialize(parse(text));
        window = std::make_unique<ViewWindow>();
        window->resize(size);
        WidgetModel::Ptr shown;
        for (const auto& child : page->children())
            if (!shown && ViewFactory::hasView(typeid(*child)))
                shown = child;
        window->setRootView(ViewFactory::create(shown, window.get()));
        FrameScheduler::instance().pumpFrame();
    }
    ~ShownPage() {
        window.reset();
        page->dispose();
    }
};

} // namespace vyn::bench
