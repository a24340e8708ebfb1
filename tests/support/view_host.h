#pragma once

// A window for offscreen view tests: one model's view shown at a chosen size, frames pumped by hand,
// and what the window shows read back as an image.

#include "views/frame_scheduler.h"
#include "views/view_factory.h"
#include "views/view_window.h"
#include "widgets/text/font_service.h"
#include "widgets/widget/widget_model.h"
#include "widgets/widget/widget_view.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>

#include <memory>

namespace vyn::test {

/// The widgets of class `V` below `root`, in creation order. Views declare no meta-object of their own,
/// so they are told apart by their type rather than by `findChildren`.
template <class V> std::vector<V*> findViews(const QWidget* root) {
    std::vector<V*> out;
    if (!root)
        return out;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<V*>(widget))
            out.push_back(view);
    return out;
}

class ViewHost {
protected:
    /// Shows the view of `model` as the root of a new window of `size`, laid out; the view as `V`.
    template <class V = WidgetView>
    V* showModel(const WidgetModel::Ptr& model, QSize size = QSize(200, 100)) {
        m_window = std::make_unique<ViewWindow>();
        m_window->resize(size);
        WidgetView* view = ViewFactory::create(model, m_window.get());
        EXPECT_TRUE(view);
        m_window->setRootView(view);
        frame();
        return dynamic_cast<V*>(view);
    }

    /// Asks for the fonts and lets the event loop run until they are known (text views need them).
    static void waitForFonts() {
        FontService::whenReady({});
        for (int i = 0; i < 10 && !FontService::isReady(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(FontService::isReady());
    }

    void frame() {
        QCoreApplication::processEvents();
        FrameScheduler::instance().pumpFrame();
    }

    /// What the window shows, on a transparent background.
    QImage shot() { return shotOn(Qt::transparent, QImage::Format_ARGB32); }
    /// What the window shows, on white.
    QImage shotOnWhite() { return shotOn(Qt::white, QImage::Format_ARGB32_Premultiplied); }

    std::unique_ptr<ViewWindow> m_window;

private:
    QImage shotOn(const QColor& background, QImage::Format format) {
        frame();
        QImage image(m_window->size(), format);
        image.fill(background);
        m_window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

} // namespace vyn::test
