#pragma once

// Offscreen view tests: models built from markup under a page, their views shown in a window of a
// chosen size, frames pumped by hand, and what the window shows read back as an image.

#include "support/view_host.h"
#include "views/layout_views.h"
#include "widgets/box/box_fixture.h"
#include "widgets/widget/widget_view.h"

#include <QCoreApplication>
#include <QImage>

namespace vyn::test {

class ViewTest : public ModelTest, protected ViewHost {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        registerLayoutViews();
    }
    void TearDown() override {
        m_window.reset();
        m_models.clear();
        ModelTest::TearDown();
    }

    /// Shows the view of the model built from `xml` in a window of `size`.
    template <class V = WidgetView> V* show(const QString& xml, QSize size = QSize(200, 100)) {
        WidgetModel::Ptr model = build(xml);
        EXPECT_TRUE(model) << xml.toStdString();
        if (!model)
            return nullptr;
        m_models.push_back(model);
        return showModel<V>(model, size);
    }

    /// The view of `model` somewhere under the window's root view.
    WidgetView* viewOf(const WidgetModel* model) const {
        if (!m_window || !m_window->rootView())
            return nullptr;
        if (m_window->rootView()->model() == model)
            return m_window->rootView();
        for (QWidget* widget : m_window->rootView()->findChildren<QWidget*>())
            if (auto* view = dynamic_cast<WidgetView*>(widget); view && view->model() == model)
                return view;
        return nullptr;
    }

    /// Where the view of the model with `id` lies in the window (an empty rectangle when it has none).
    QRectF rectOf(const QString& id) const {
        const WidgetModel* model = find(id);
        const WidgetView* view = model ? viewOf(model) : nullptr;
        const auto rect = view ? view->layoutRect() : std::nullopt;
        if (!rect)
            return {};
        return QRectF(rect->left, rect->top, rect->width, rect->height);
    }

    WidgetModel* find(const QString& id) const {
        for (const auto& model : m_models)
            if (WidgetModel* found = findIn(model.get(), id))
                return found;
        return nullptr;
    }

    static WidgetModel* findIn(WidgetModel* model, const QString& id) {
        if (model->id() == id)
            return model;
        for (const auto& child : model->children())
            if (WidgetModel* found = findIn(child.get(), id))
                return found;
        return nullptr;
    }

    /// Whether `actual` is within `tolerance` of `expected` on each channel (alpha included).
    static bool near(const QColor& actual, const QColor& expected, int tolerance = 40) {
        return std::abs(actual.red() - expected.red()) <= tolerance &&
               std::abs(actual.green() - expected.green()) <= tolerance &&
               std::abs(actual.blue() - expected.blue()) <= tolerance &&
               std::abs(actual.alpha() - expected.alpha()) <= tolerance;
    }

    std::vector<WidgetModel::Ptr> m_models;
};

} // namespace vyn::test
