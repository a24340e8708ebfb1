#pragma once

// Shared by the tests of the layout and page models: a current application, a runtime that records
// event runs, the real layout classes registered with the factory, a page to build under, and a known
// screen size.

#include "layout/screen_size.h"
#include "observable/observables/string_observable.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/widget/widget_fixture.h"

#include <gtest/gtest.h>

namespace vyn::test {

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerNonVisualElements();
        registerFrameworkElements();
        m_previousSink = Log::setSink(log);
        ScreenSize::set({800, 600});
        page = std::make_shared<FakePageModel>(nullptr, QStringLiteral("page"),
                                               Scope::create(QStringLiteral("page")));
    }
    void TearDown() override {
        if (page)
            page->dispose();
        page.reset();
        ScreenSize::set({0, 0});
        Log::setSink(m_previousSink);
    }

    static XmlElement parse(const QString& text) { return parseMarkup(text); }

    /// A model of class T made from `xml` under `parent` (the page when null).
    template <class T> std::shared_ptr<T> make(const QString& xml, WidgetModel* parent = nullptr) {
        const XmlElement element = parse(xml);
        auto model = std::make_shared<T>(parent ? parent : page.get(),
                                         QString::fromUtf8(element.node().attribute("id").value()));
        model->deserialize(element);
        return model;
    }

    /// What the element factory makes of `xml` under `parent` (the page when null).
    WidgetModel::Ptr build(const QString& xml, WidgetModel* parent = nullptr) {
        return WidgetModel::fromXml(parent ? parent : page.get(), parse(xml));
    }

    /// A text value in the page's scope that bindings {name.value} read.
    std::shared_ptr<StringObservable> value(const QString& name, const QString& initial) {
        Observable::Options options;
        options.scope = page->scope();
        return StringObservable::create(name.toLower() + QStringLiteral(".value"), Value(initial), options);
    }

    /// Runs an eagerly started task to its end and gives its value.
    template <class T> static T result(QCoro::Task<T> task) {
        std::optional<T> value;
        [](QCoro::Task<T> t, std::optional<T>& out) -> QCoro::Task<> { out = co_await t; }(std::move(task),
                                                                                           value);
        EXPECT_TRUE(value.has_value()) << "the task did not finish";
        return value.value_or(T{});
    }

    TestApplication app;
    RecordingRuntime runtime;
    std::shared_ptr<LogCounter> log = std::make_shared<LogCounter>();
    std::shared_ptr<FakePageModel> page;

private:
    std::shared_ptr<ILogSink> m_previousSink;
};

} // namespace vyn::test
