#pragma once

// A real page for view tests: every element and view registered, the event handler installed, a page
// model built from markup and shown in an offscreen window, time on a fake clock, and what the window
// shows read back.

#include "support/fake_clock.h"
#include "support/test_application.h"
#include "support/text_template_loader.h"
#include "support/view_host.h"

#include "datasources/datasource/data_source_elements.h"
#include "event/event_handler.h"
#include "helper/log.h"
#include "helper/s.h"
#include "observable/binding.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "views/interaction_views.h"
#include "views/layout_views.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/framework_view.h"
#include "widgets/gesture/interaction_elements.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/widget_runtime.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>

namespace vyn::test {

class PageLog final : public ILogSink {
public:
    void record(const QString& type, const QString& message, const QString& caller) override {
        entries.append(type + QStringLiteral(": ") + message + QStringLiteral(" [") + caller +
                       QLatin1Char(']'));
    }
    QStringList entries;
};

class PageWindowTest : public ::testing::Test, protected ViewHost {
protected:
    void SetUp() override {
        registerNonVisualElements();
        registerFrameworkElements();
        registerTextElements();
        registerDataSourceElements();
        registerInteractionElements();
        registerLayoutViews();
        registerTextViews();
        registerInteractionViews();
        EventHandler::install();
        m_previousSink = Log::setSink(log);
        waitForFonts();
    }

    void TearDown() override {
        m_window.reset();
        if (m_page && !m_page->disposed())
            m_page->dispose();
        m_page.reset();
        frame();
        Log::setSink(m_previousSink);
    }

    /// The page built from `markup`, shown in a window of `size` (in place of the page shown before).
    FrameworkView* showPage(const QString& markup, QSize size = QSize(300, 400)) {
        m_window.reset();
        if (m_page && !m_page->disposed())
            m_page->dispose();
        m_page = std::make_shared<FrameworkModel>(nullptr);
        auto loaded = std::make_shared<std::optional<bool>>();
        [](std::shared_ptr<FrameworkModel> page, QString text,
           std::shared_ptr<std::optional<bool>> done) -> QCoro::Task<> {
            *done = co_await page->loadJs(text);
        }(m_page, markup, loaded);
        // A large page is built in steps, between turns of the event loop.
        const bool ended = QTest::qWaitFor([loaded] { return loaded->has_value(); }, 60'000);
        EXPECT_TRUE(ended && loaded->value_or(false)) << markup.left(2000).toStdString();
        auto* view = showModel<FrameworkView>(m_page, size);
        frame();
        return view;
    }

    FrameworkModel* page() const { return m_page.get(); }

    /// The model with `id` in the page (tooltips and other children taken out of the tree included).
    WidgetModel* find(const QString& id) const {
        if (!m_page)
            return nullptr;
        return m_page->findDescendantOfExactType(nullptr, id);
    }

    /// The view of `model` in the window (the innermost when it is wrapped), or null.
    WidgetView* viewOf(const WidgetModel* model) const {
        if (!m_window || !model)
            return nullptr;
        WidgetView* found = nullptr;
        // Views carry no meta-object of their own: other widgets (a menu, a scroll bar) are children too.
        for (QWidget* widget : m_window->findChildren<QWidget*>())
            if (auto* view = dynamic_cast<WidgetView*>(widget);
                view && view->model() == model && (!found || found->isAncestorOf(view)))
                found = view;
        return found;
    }
    WidgetView* viewOf(const QString& id) const { return viewOf(find(id)); }

    /// Where the widget of the model with `id` lies in the window (empty when it has none or is hidden).
    QRect rectOf(const QString& id) const {
        WidgetView* view = viewOf(id);
        if (!view || !WidgetView::isPresentTo(*view, m_window.get()))
            return {};
        return QRect(view->mapTo(m_window.get(), QPoint(0, 0)), view->size());
    }

    /// A point of the window, in the coordinates of `widget`.
    QPoint at(QWidget* widget, QPoint windowPoint) const {
        return widget->mapFrom(m_window.get(), windowPoint);
    }

    /// The value of `key` ("id.property") in the page's scope, as text ("" without one).
    QString value(const QString& key) const {
        const auto scope = m_page ? m_page->scope() : nullptr;
        const auto observable = scope ? scope->observable(key.toLower()) : nullptr;
        const Value v = observable ? observable->get() : Value();
        return S::toStr(v).value_or(QString());
    }

    /// Runs an eagerly started task to its end and gives its value.
    template <class T> static T result(QCoro::Task<T> task) {
        std::optional<T> value;
        [](QCoro::Task<T> t, std::optional<T>& out) -> QCoro::Task<> { out = co_await t; }(std::move(task),
                                                                                           value);
        EXPECT_TRUE(value.has_value()) << "the task did not finish";
        return value.value_or(T{});
    }

    /// Runs `eventString` for the page, as an element's event attribute would.
    void run(const QString& eventString) {
        Observable::Options options;
        options.scope = m_page->scope();
        options.lazyEvaluation = true;
        auto observable = StringObservable::create(QStringLiteral("test.event"), Value(eventString), options);
        WidgetRuntime::runEvent(*m_page, observable);
        frame();
    }

    FakeClock clock;
    TestApplication app;
    TextTemplateLoader loader;
    std::shared_ptr<PageLog> log = std::make_shared<PageLog>();

private:
    std::shared_ptr<FrameworkModel> m_page;
    std::shared_ptr<ILogSink> m_previousSink;
};

} // namespace vyn::test
