#pragma once

// Offscreen pages whose texts bind to sources served by a local server: the text elements and views
// registered, the fonts ready, and a window to show a view in.

#include "datasources/served_source_fixture.h"

#include "datasources/http/http_model.h"
#include "support/view_host.h"
#include "widgets/text/font_service.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"

#include <QCoreApplication>

namespace vyn::test {

class SourcePageViewTest : public ServedSourceTest, protected ViewHost {
protected:
    void SetUp() override {
        ServedSourceTest::SetUp();
        registerTextElements();
        registerTextViews();
        waitForFonts();
    }
    void TearDown() override {
        m_window.reset();
        ServedSourceTest::TearDown();
    }

    /// Shows the text view of `model` in a window of 300 by 80.
    TextView* showText(const WidgetModel::Ptr& model) { return showModel<TextView>(model, QSize(300, 80)); }
};

} // namespace vyn::test
