/*
 * Works out what each slot of a table's rows list shows and what its footer says, by arithmetic on
 * four numbers: records, page size, page and the rows that fit. They are taken once at
 * construction, so a changed table needs a new object. Without a page size the slot methods put
 * all records on one page, while pages and pageText report no paging.
 */
#include "widgets/table/table_paging.h"

#include "phrase/phrases.h"
#include "widgets/table/table_model.h"

#include <algorithm>

namespace vyn {

TablePaging::TablePaging(int records, std::optional<qint64> pagesize, std::optional<qint64> page,
                         int rowsThatFit)
    : m_records(std::max(0, records))
    , m_pagesize(pagesize)
    , m_page(page)
    , m_fit(rowsThatFit) {}

TablePaging TablePaging::of(const TableModel& table, int rowsThatFit) {
    return TablePaging(table.recordCount(), table.pagesize(), table.page(), rowsThatFit);
}

qint64 TablePaging::currentPage() const {
    // Only a negative page becomes 1. Page 0 is kept, and slot and slotCount then end the list.
    const qint64 g = m_page.value_or(1);
    return g < 0 ? 1 : g;
}

int TablePaging::pageRecordCount() const {
    const qint64 p = slotPageSize();
    const qint64 g = currentPage();
    if (p <= 0 || g < 1)
        return 0;
    // With 57 records, size 10 and page 6, first is 50 and 7 records remain; on page 7 the
    // difference is -3, clamped to 0.
    const qint64 first = (g - 1) * p;
    return int(std::clamp<qint64>(m_records - first, 0, p));
}

TablePaging::Slot TablePaging::slot(int s) const {
    const qint64 p = slotPageSize();
    const qint64 g = currentPage();
    const auto filler = [&]() { return m_fit - s < 1 ? Slot{} : Slot{SlotKind::filler, -1}; };
    if (s >= m_records)
        return filler();
    // Size 10, page 3 and slot 4 give record 24, since pages count from 1 and records from 0.
    const qint64 r = (g - 1) * p + s;
    if (s <= p - 1 && r < m_records)
        // Below the first record there is no row: the list ends.
        return r < 0 ? Slot{} : Slot{SlotKind::record, int(r)};
    return filler();
}

int TablePaging::slotCount() const {
    const qint64 p = slotPageSize();
    const qint64 g = currentPage();
    qint64 onPage = 0;
    if (m_records > 0 && p >= 1) {
        if (g == 0)
            return 0;
        onPage = std::clamp<qint64>(std::min<qint64>(p, m_records - (g - 1) * p), 0, m_records);
    }
    // A last page of 7 records where 12 rows fit has 12 slots, the last 5 of them fillers.
    return int(std::max<qint64>(onPage, std::max(0, m_fit)));
}

qint64 TablePaging::pages() const {
    const qint64 size = m_pagesize.value_or(0);
    if (m_records == 0 || size <= 0)
        return 0;
    // Rounds up, so a part page counts: 57 records by 10 make 6 pages.
    return (m_records + size - 1) / size;
}

std::optional<QString> TablePaging::pageText() const {
    if (m_pagesize.value_or(0) <= 0)
        return std::nullopt;
    QString text = m_page ? QString::number(*m_page) : QString();
    if (pages() >= 1)
        text += QLatin1Char('/') + QString::number(pages());
    return text;
}

QString TablePaging::recordsText() const {
    const Phrases& phrases = Phrases::instance();
    if (m_records == 0)
        return phrases.no() + QLatin1Char(' ') + phrases.records();
    const qint64 a = std::min<qint64>(m_pagesize.value_or(m_records), m_records);
    const qint64 g = currentPage();
    const qint64 first = g < 2 ? 1 : a * (g - 1) + 1;
    // Page 6 of 57 records by 10 reads 51 to 57, not 60.
    const qint64 last = g < 2 ? a : std::min<qint64>(m_records, a * g);
    return phrases.records() + QStringLiteral(" %1 to %2 ").arg(first).arg(last) + phrases.of() +
           QLatin1Char(' ') + QString::number(m_records);
}

std::vector<qint64> TablePaging::pageSizeOptions() const {
    std::vector<qint64> options;
    if (m_records < 1)
        return options;
    // A page size below 1 would never double past the records: the choices start at 10 then.
    qint64 b = m_pagesize.value_or(10);
    if (b < 1)
        b = 10;
    // For 57 records from 10 this gives 10, 20, 40, then 57 for all of them.
    while (b < m_records) {
        options.push_back(b);
        b *= 2;
    }
    options.push_back(m_records);
    return options;
}

int TablePaging::chosenOption() const {
    const std::vector<qint64> options = pageSizeOptions();
    const qint64 size = m_pagesize.value_or(0);
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i] >= size)
            return int(i);
    return 0;
}

} // namespace vyn
