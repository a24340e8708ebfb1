#pragma once

// Offscreen tests of the page panels: a page built from markup, shown inside its window manager in a
// real window (so pointer events find their widget the way a user's would), event strings run through
// the event handler, and a controlled clock for the drawers' slides.

#include "support/animation_clock.h"
#include "support/fake_clock.h"
#include "support/view_host.h"
#include "views/view_fixture.h"

#include "event/event_handler.h"
#include "observable/observables/string_observable.h"
#include "views/panel_views.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/framework_view.h"
#include "widgets/input/input_view.h"
#include "widgets/modal/modal_manager_model.h"
#include "widgets/modal/modal_manager_view.h"
#include "widgets/widget/widget_runtime.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

namespace vyn::test {

class PanelTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        registerPanelViews();
        EventHandler::install();
    }
    void TearDown() override {
        m_window.reset();
        for (const auto& shown : m_pages)
            if (!shown->disposed())
                shown->dispose();
        m_pages.clear();
        FrameworkModel::setEventManagerFactory({});
        WidgetRuntime::setEventRunner({});
        ViewTest::TearDown();
    }

    /// A page built from `markup`, shown in its window manager in a window of `size`.
    ModalManagerView* showPage(const QString& markup, QSize size = QSize(1280, 720)) {
        auto page = std::make_shared<FrameworkModel>(nullptr);
        page->deserialize(parse(markup));
        m_pages.push_back(page);
        m_window = std::make_unique<ViewWindow>();
        m_window->resize(size);
        auto* view = new ModalManagerView(std::make_shared<ModalManagerModel>(page), m_window.get());
        m_window->setRootView(view);
        m_window->show();
        frame();
        frame();
        return view;
    }

    FrameworkModel* pageModel() const { return m_pages.empty() ? nullptr : m_pages.back().get(); }
    ModalManagerView* managerView() const { return dynamic_cast<ModalManagerView*>(m_window->rootView()); }
    FrameworkView* pageView() const { return dynamic_cast<FrameworkView*>(managerView()->pageView()); }

    /// The model with `id` in the page.
    WidgetModel* model(const QString& id) const {
        return pageModel()->findDescendantOfExactType(nullptr, id);
    }

    /// Runs `text` as an event string of `model` (the page when null).
    bool run(const QString& text, WidgetModel* on = nullptr) {
        auto eventString = StringObservable::create(QString(), Value(text), {.lazyEvaluation = true});
        EventHandler handler(on ? on : pageModel());
        return result(handler.execute(eventString));
    }

    // Pointer events delivered to the window, which finds the widget under the pointer; `ms` moves the
    // pointer's clock on.
    QWindow* handle() const { return m_window->windowHandle(); }
    void press(QPoint at, int ms = 10) { QTest::mousePress(handle(), Qt::LeftButton, {}, at, ms); }
    void moveTo(QPoint at, int ms = 10) { QTest::mouseMove(handle(), at, ms); }
    void release(QPoint at, int ms = 10) { QTest::mouseRelease(handle(), Qt::LeftButton, {}, at, ms); }
    void tap(QPoint at) {
        press(at);
        release(at);
        frame();
    }
    /// The editor of the INPUT with `id`, or null.
    QWidget* editorOf(const QString& id) const {
        for (InputView* view : findViews<InputView>(m_window.get()))
            if (view->model() == model(id))
                return view->editor();
        return nullptr;
    }
    /// Keys typed where the keyboard focus is, as the user's would be.
    void type(const QString& text) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClicks(focused ? focused : m_window.get(), text);
    }
    /// The widget a pointer at `at` reaches first.
    QWidget* widgetAt(QPoint at) const { return m_window->childAt(at); }

    std::vector<std::shared_ptr<FrameworkModel>> m_pages;
};

/// Counts the presses that reach a widget.
class PressCounter final : public QObject {
public:
    explicit PressCounter(QObject* target) { target->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

} // namespace vyn::test
