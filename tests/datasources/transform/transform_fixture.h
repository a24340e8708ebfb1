#pragma once

// Shared by the transform tests: a current application for scopes, a small data source that runs its
// transforms and merges their rows the way the data source base does, and helpers that read rows.

#include "support/log_counter.h"
#include "support/page_markup.h"
#include "support/test_application.h"
#include "data/json.h"
#include "datasources/transform/transform_elements.h"
#include "datasources/transform/transform_host.h"
#include "datasources/transform/transform_model.h"
#include "helper/log.h"
#include "helper/s.h"
#include "observable/application_context.h"
#include "observable/scope.h"
#include "observable/scope_manager.h"
#include "widgets/widget/data_source_model_interface.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/widget_model.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <optional>

namespace vyn::test {

/// A data source reduced to its result path: transforms in document order, then a "replace" or
/// "append" merge. A re-run from a transform merges with the rows held before the last result, as the
/// data source base does.
class TestSource final : public WidgetModel, public IDataSourceModel, public ITransformHost {
public:
    using WidgetModel::WidgetModel;

    QString id() const override { return WidgetModel::id(); }
    void dispose() override {
        if (auto s = scope())
            s->removeDataSource(this);
        WidgetModel::dispose();
    }
    void deserialize(const XmlElement& element) override {
        WidgetModel::deserialize(element);
        append = QString::fromUtf8(element.node().attribute("queuetype").value()) == QLatin1String("append");
    }
    bool initialized() const override { return m_initialized; }
    void setInitialized(bool value) override { m_initialized = value; }
    std::optional<bool> autoexecute() const override { return std::nullopt; }
    void registerDataListener(const std::shared_ptr<WidgetModel>&) override {}
    QCoro::Task<> notify() override { co_return; }
    QCoro::Task<bool> start() override { co_return true; }

    /// A new result.
    QCoro::Task<bool> onSuccess(Data rows) {
        ++results;
        m_heldBefore = held;
        co_await TransformModel::applyAll(children(), rows);
        publish(rows);
        co_return true;
    }

    QCoro::Task<bool> reapplyFrom(TransformModel* from, Data rows) override {
        ++reruns;
        co_await TransformModel::applyAll(children(), rows, from);
        publish(rows);
        co_return true;
    }

    bool append = false;
    Data held;
    int results = 0;
    int reruns = 0;

private:
    void publish(const Data& rows) {
        Data merged;
        if (append)
            merged.addAll(*m_heldBefore.list());
        merged.addAll(*rows.list());
        held = merged;
    }

    Data m_heldBefore;
    bool m_initialized = false;
};

class TransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerNonVisualElements();
        registerTransformElements();
        ElementFactory::registerClass<TestSource>(
            QStringLiteral("DataModel"),
            [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
                auto model = std::make_shared<TestSource>(parent, element.node().attribute("id").value());
                model->deserialize(element);
                return model;
            });
        m_previousSink = Log::setSink(log);
    }
    void TearDown() override {
        Log::setSink(m_previousSink);
        if (m_page)
            m_page->dispose();
        ElementFactory::unregisterClass(QStringLiteral("DataModel"));
    }

    static XmlElement parse(const QString& text) { return parseMarkup(text); }

    /// Builds a page from `text` (its root's children) and gives the data source `id` of it.
    TestSource* page(const QString& text, const QString& id = QStringLiteral("src")) {
        m_page = std::make_shared<WidgetModel>(nullptr, QStringLiteral("page"),
                                               Scope::create(QStringLiteral("page")));
        m_page->deserialize(parse(text));
        for (const auto& source : m_page->datasources())
            if (source->id() == id)
                return static_cast<TestSource*>(source.get());
        ADD_FAILURE() << "no source " << id.toStdString();
        return nullptr;
    }

    /// A source `<DATA id="src">` holding the transform elements `inner`.
    TestSource* source(const QString& inner) {
        return page(QStringLiteral("<VYN><DATA id=\"src\">") + inner + QStringLiteral("</DATA></VYN>"));
    }

    /// Rows from JSON text.
    /// The rows written in `json`, as they stand (no root is looked for).
    static Data rows(const char* json) { return Data::fromJson(QString::fromUtf8(json)).value_or(Data()); }

    /// Runs an eagerly started task to its end.
    template <class T> static void finish(QCoro::Task<T> task) {
        bool done = false;
        [](QCoro::Task<T> t, bool& out) -> QCoro::Task<> {
            co_await t;
            out = true;
        }(std::move(task), done);
        EXPECT_TRUE(done) << "the task did not finish";
    }

    /// Applies the source's transforms to `data` through its result path and gives the rows it holds.
    Data run(TestSource* src, Data data) {
        finish(src->onSuccess(data));
        return src->held;
    }

    /// Each row's value at `path`, as text: "-" for no value, numbers in their shortest form (30, 2.5).
    static QStringList column(const Data& data, const QString& path) {
        QStringList out;
        for (const Value& row : data) {
            const Value v = Data::readValue(row, path);
            if (v.isNone())
                out << QStringLiteral("-");
            else if (v.isNumber())
                out << QString::number(v.toNumber(), 'g', 15);
            else
                out << S::toStr(v).value_or(QString());
        }
        return out;
    }

    TestApplication app;
    std::shared_ptr<LogCounter> log = std::make_shared<LogCounter>();
    WidgetModel::Ptr m_page;

private:
    std::shared_ptr<ILogSink> m_previousSink;
};

} // namespace vyn::test
