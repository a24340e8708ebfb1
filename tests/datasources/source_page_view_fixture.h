#pragma once

// Offscreen pages whose texts bind to sources served by a local server: the text elements and views
// registered, the fonts ready, and a window to show a view in.

#include "datasources/served_source_fixture.h"

#include "datasources/http/http_model.h"
#include "views/frame_scheduler.h"
#include "views/view_factory.h"
#include "views/view_window.h"
#include "widgets/text/font_service.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"

#include <QCoreApplication>

namespace vyn::test {

class SourcePageViewTest : public ServedSourceTest {
protected:
    void SetUp() override {
        ServedSourceTest::SetUp();
        registerTextElements();
        registerTextViews();
        FontService::whenReady({});
        for (int i = 0; i < 10 && !FontService::isReady(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(FontService::isReady());
    }
    void TearDown() override {
        m_window.reset();
        ServedSourceTest::TearDown();
    }

    void frame() {
        QCoreApplication::processEvents();
        FrameScheduler::instance().pumpFrame();
    }

    /// Shows the text view of `model` in a window of 300 by 80.
    TextView* showText(const WidgetModel::Ptr& model) {
        m_window = std::make_unique<ViewWindow>();
        m_window->resize(QSize(300, 80));
        auto* view = dynamic_cast<TextView*>(ViewFactory::create(model, m_window.get()));
        if (view)
            m_window->setRootView(view);
        return view;
    }

    std::unique_ptr<ViewWindow> m_window;
};

} // namespace vyn::test
