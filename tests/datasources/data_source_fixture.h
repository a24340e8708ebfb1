#pragma once

// A page for the data-source tests: a current application, a page model with its own scope built from
// a template through the element factory, a store in a fresh root, the log captured, installed
// services whose connection the test sets, and a listener that records what a source hands it.

#include "support/page_markup.h"
#include "support/test_application.h"
#include "datasources/datasource/data_source_elements.h"
#include "datasources/datasource/data_source_model.h"
#include "datasources/datasource/data_source_services.h"
#include "http/http_client.h"
#include "datasources/transform/transform_elements.h"
#include "helper/log.h"
#include "helper/s.h"
#include "observable/application_context.h"
#include "observable/observable.h"
#include "observable/scope.h"
#include "observable/scope_manager.h"
#include "store/database.h"
#include "support/fake_clock.h"
#include "support/temp_root.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/framework_model_interface.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/widget_model.h"
#include "widgets/widget/widget_runtime.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <memory>

namespace vyn::test {

class SourceLog final : public ILogSink {
public:
    void record(const QString& type, const QString& message, const QString& caller) override {
        entries.append(type + QStringLiteral(": ") + message);
        (void)caller;
    }
    QStringList entries;
};

class FakeSourceServices final : public IDataSourceServices {
public:
    bool connected() const override { return online; }
    void toast(const QString& text) override { toasts.append(text); }
    void startPostQueue() override { ++queueRuns; }
    void exportLog(const QString& format, bool withHistory) override {
        exports.append(format + (withHistory ? QStringLiteral("+history") : QString()));
    }
    bool online = true;
    QStringList toasts;
    QStringList exports;
    int queueRuns = 0;
};

/// Records each delivery: the rows' first field values and the busy flags pushed to it.
class RecordingListener final : public IDataSourceListener {
public:
    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel*, Data rows) override {
        deliveries.append(rows);
        co_return true;
    }
    void onDataSourceException() override { ++failures; }
    void setBusy(bool busy) override { busyFlags.append(busy); }
    QList<Data> deliveries;
    QList<bool> busyFlags;
    int failures = 0;
};

class DataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerNonVisualElements();
        registerDataSourceElements();
        registerTransformElements();
        m_previousSink = Log::setSink(log);
        ASSERT_TRUE(m_db->initialize(root.filePath(QStringLiteral("hive"))));
        Database::setInstance(m_db.get());
        DataSourceServices::setInstance(&services);
        WidgetRuntime::setEventRunner(
            [this](WidgetModel& model, std::shared_ptr<Observable> event) -> QCoro::Task<bool> {
                events.append(model.id() + QStringLiteral(": ") + event->signature() +
                              event->get().text().value_or(QString()));
                co_return true;
            });
    }
    void TearDown() override {
        for (const auto& p : m_pages)
            p->dispose();
        m_pages.clear();
        // Exchanges still waiting hold what they work for: they end with the test.
        Http::cancelPending();
        WidgetRuntime::setEventRunner({});
        DataSourceServices::setInstance(nullptr);
        Database::setInstance(nullptr);
        Log::setSink(m_previousSink);
    }

    static XmlElement parse(const QString& text) { return parseMarkup(text); }

    /// A page built from `<VYN>` + `body` + `</VYN>`.
    std::shared_ptr<FakePageModel> page(const QString& body, const QStringList& bindingKeys = {}) {
        auto model = makePage(QStringLiteral("<VYN>") + body + QStringLiteral("</VYN>"), bindingKeys);
        m_pages.push_back(model);
        return model;
    }

    /// The source of the page with `id`, as `T`.
    template <class T = DataSourceModel>
    T* sourceOf(const std::shared_ptr<FakePageModel>& p, const QString& id) {
        return dynamic_cast<T*>(p->scope()->getDataSource(id));
    }

    /// The first source of a page built from `body`.
    template <class T = DataSourceModel> T* build(const QString& body) {
        const auto p = page(body);
        if (p->datasources().empty())
            return nullptr;
        return dynamic_cast<T*>(p->datasources().front().get());
    }

    template <class R> static R run(QCoro::Task<R> task) { return QCoro::waitFor(std::move(task)); }

    /// Lets tasks that were started without waiting finish their turn.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    /// The rows as "field" values of each row, joined by commas.
    static QString column(const std::optional<Data>& rows, const QString& field = QStringLiteral("n")) {
        if (!rows)
            return QStringLiteral("<none>");
        QStringList values;
        for (const Value& row : *rows)
            values.append(S::toStr(row.isMap() ? row.asMap().value(field) : Value()).value_or(QString()));
        return values.join(QLatin1Char(','));
    }

    /// JSON rows {"n": first} ... {"n": first + count - 1}.
    static QString numbered(int first, int count) {
        QStringList rows;
        for (int i = 0; i < count; ++i)
            rows.append(QStringLiteral("{\"n\":%1}").arg(first + i));
        return QLatin1Char('[') + rows.join(QLatin1Char(',')) + QLatin1Char(']');
    }

    TestApplication app;
    /// Time stands still unless a test moves it; it outlives every page.
    FakeClock clock;
    TempRoot root;
    std::shared_ptr<SourceLog> log = std::make_shared<SourceLog>();
    FakeSourceServices services;
    QStringList events;
    std::vector<std::shared_ptr<FakePageModel>> m_pages;

private:
    std::unique_ptr<Database> m_db = std::make_unique<Database>();
    std::shared_ptr<ILogSink> m_previousSink;
};

} // namespace vyn::test
