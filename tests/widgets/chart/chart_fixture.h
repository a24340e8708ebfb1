#pragma once

// A page for the chart tests: the data-source page of the source tests with the chart elements
// registered, and helpers that build a chart fed by DATA sources and let the rows arrive.

#include "datasources/data_source_fixture.h"
#include "widgets/chart/chart_model.h"
#include "widgets/chart/chart_plan.h"

namespace vyn::test {

class ChartTest : public DataSourceTest {
protected:
    void SetUp() override {
        DataSourceTest::SetUp();
        registerChartElements();
    }

    /// The chart of a page built from `body`, with every source's rows handed over.
    ChartModel* chart(const QString& body, const QString& id = QStringLiteral("c")) {
        m_page = page(body);
        m_page->initialize();
        settle();
        return dynamic_cast<ChartModel*>(m_page->scope()->model(id));
    }

    /// A DATA source holding `json` rows.
    static QString data(const QString& id, const QString& json) {
        return QStringLiteral("<DATA id=\"%1\" value='%2'/>").arg(id, json);
    }

    static ChartSeriesModel* seriesOf(ChartModel* chart, size_t index) {
        return chart && index < chart->series().size() ? chart->series()[index].get() : nullptr;
    }

    /// The points of a series as "x:y" texts.
    static QStringList points(const ChartSeriesModel* series) {
        QStringList out;
        if (series)
            for (const ChartDataPoint& p : series->dataPoints())
                out << p.x.value_or(QStringLiteral("-")) + QLatin1Char(':') +
                           p.y.value_or(QStringLiteral("-"));
        return out;
    }

    std::shared_ptr<FakePageModel> m_page;
};

} // namespace vyn::test
