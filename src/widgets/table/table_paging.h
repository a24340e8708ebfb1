#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace vyn {

class TableModel;

/// What a table shows of its records on the current page, read from the table at each build: which
/// record (or filler row) each slot of the rows list shows, and the texts and choices of its footer.
class TablePaging {
public:
    enum class SlotKind { record, filler, end };
    struct Slot {
        SlotKind kind = SlotKind::end;
        /// The record's index in the data (a record slot).
        int record = -1;
    };

    TablePaging(int records, std::optional<qint64> pagesize, std::optional<qint64> page, int rowsThatFit);
    static TablePaging of(const TableModel& table, int rowsThatFit);

    int records() const { return m_records; }
    /// The page size the slots use: `pagesize`, else the number of records.
    qint64 slotPageSize() const { return m_pagesize.value_or(m_records); }
    /// The page the slots use: `page`, else 1; a page below 0 counts as 1.
    qint64 currentPage() const;
    /// What slot `s` of the rows list shows.
    Slot slot(int s) const;
    /// How many slots the rows list holds: the page's records, then filler rows while they fit.
    int slotCount() const;
    /// How many records the current page shows.
    int pageRecordCount() const;

    /// The number of pages (0 without records or page size).
    qint64 pages() const;
    /// Whether the arrows and the records text are shown (a page size of at least 1).
    bool showsNavigation() const { return m_pagesize.value_or(0) >= 1; }
    bool canGoBack() const { return currentPage() >= 2; }
    bool canGoForward() const { return currentPage() < pages(); }
    /// "3/6", or none without a page size above 0.
    std::optional<QString> pageText() const;
    /// "Records 21 to 30 of 57", or "No Records".
    QString recordsText() const;
    /// The choices of the page-size drop-down (none without records).
    std::vector<qint64> pageSizeOptions() const;
    /// The position of the choice shown as chosen.
    int chosenOption() const;

private:
    int m_records;
    std::optional<qint64> m_pagesize;
    std::optional<qint64> m_page;
    int m_fit;
};

} // namespace vyn
