#pragma once

// Offscreen tests of the views of fields and buttons: models built from markup under a page, shown in a
// window that has the focus, with the time of the debounce and the press guard in the test's hands.

#include "widgets/box/box_fixture.h"

#include "support/fake_clock.h"
#include "support/view_host.h"
#include "views/layout_views.h"
#include "widgets/form/form_elements.h"
#include "widgets/form/form_view.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"

#include <QApplication>

namespace vyn::test {

class FieldViewTest : public ModelTest, protected ViewHost {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        registerLayoutViews();
        registerTextElements();
        registerTextViews();
        registerFormElements();
        registerFormViews();
        waitForFonts();
    }
    void TearDown() override {
        m_window.reset();
        m_models.clear();
        ModelTest::TearDown();
    }

    /// The view of the model built from `xml`, shown in a window of `size` that has the focus.
    WidgetView* showMarkup(const QString& xml, QSize size) {
        WidgetModel::Ptr model = build(xml);
        EXPECT_TRUE(model) << xml.toStdString();
        m_models.push_back(model);
        WidgetView* view = showModel(model, size);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        frame();
        return view;
    }

    FakeClock clock;
    std::vector<WidgetModel::Ptr> m_models;
};

} // namespace vyn::test
