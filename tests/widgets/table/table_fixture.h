#pragma once

// Tables on real pages: page models built from template text, fed by GET sources on the local server,
// posting their rows through POST sources there.

#include "widgets/form/form_fixture.h"

#include "support/event_wait.h"

#include "widgets/table/header/cell/table_header_cell_model.h"
#include "widgets/table/header/table_header_model.h"
#include "widgets/table/row/cell/table_row_cell_model.h"
#include "widgets/table/row/table_row_model.h"
#include "widgets/table/table_elements.h"
#include "widgets/table/table_model.h"

#include <algorithm>
#include <initializer_list>

namespace vyn::test {

class TableTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // Other tests put a stand-in under the same class name: the real table comes back here.
        registerTableElements();
    }

    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
        return waitUntil(done, timeoutMs);
    }

    /// A JSON list of `count` records whose `field` reads "N0", "N1", ...
    static QByteArray numberedRows(int count, const QString& field) {
        QByteArray json = "[";
        for (int i = 0; i < count; ++i)
            json += QStringLiteral("%1{\"%2\":\"N%3\"}").arg(i ? "," : "").arg(field).arg(i).toUtf8();
        return json + "]";
    }

    /// A JSON list of `count` records whose "name" reads "N0", "N1", ... and whose "sel" is true for the
    /// rows in `selected` only.
    static QByteArray selectableRows(int count, std::initializer_list<int> selected) {
        QByteArray json = "[";
        for (int i = 0; i < count; ++i)
            json +=
                QStringLiteral("%1{\"name\":\"N%2\",\"sel\":%3}")
                    .arg(i ? "," : "")
                    .arg(i)
                    .arg(std::find(selected.begin(), selected.end(), i) != selected.end() ? "true" : "false")
                    .toUtf8();
        return json + "]";
    }

    /// Serves `json` at "/app/<name>" and builds a page around `body` whose GET source "rows" reads it.
    std::shared_ptr<FrameworkModel> tablePage(const QByteArray& json, const QString& body,
                                              const QString& name = QStringLiteral("rows.json")) {
        server.script(QStringLiteral("/app/") + name, HttpResponse::json(json));
        auto page =
            framePage(QStringLiteral("<VYN><GET id=\"rows\" url=\"%1\" maxrecords=\"1000000\"/>").arg(name) +
                      body + QStringLiteral("</VYN>"));
        if (auto* source =
                dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows"))))
            source->start(DataSourceModel::StartArgs{});
        return page;
    }

    /// The table `id` of `page` once its first rows arrived.
    TableModel* loadedTable(const std::shared_ptr<FrameworkModel>& page,
                            const QString& id = QStringLiteral("t")) {
        auto* table = find<TableModel>(page.get(), id);
        EXPECT_TRUE(table);
        if (!table)
            return nullptr;
        // A hundred thousand rows are read in the background: on a busy machine that takes seconds.
        EXPECT_TRUE(waitUntil([&] { return table->recordCount() > 0 && !table->busy(); }, 60000));
        return table;
    }

    /// The text of `field` in each record of the table's data, in order.
    static QStringList column(const TableModel& table, const QString& field) {
        QStringList out;
        const Value rows = table.data();
        if (rows.isList())
            for (const Value& row : rows.asList())
                out.append(S::toStr(Data::readValue(row, field)).value_or(QString()));
        return out;
    }
};

} // namespace vyn::test
