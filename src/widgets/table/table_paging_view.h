#pragma once

#include "widgets/table/table_paging.h"
#include "widgets/widget/widget_view.h"

#include <QRectF>

class QComboBox;

namespace vyn {

class TableModel;

/// The footer of a table: the strip under the rows and, over it, the text saying which records are
/// shown, the page-size choice in the middle, and the previous-page and next-page arrows around the
/// current page at the end. The arrows and the choice move the table's page and page size.
class TablePagingView final : public WidgetView {
public:
    TablePagingView(std::shared_ptr<TableModel> table, QWidget* parent = nullptr);
    ~TablePagingView() override;

    /// Reads the table again (at each build of the table).
    void setPaging(const TablePaging& paging);
    const TablePaging& paging() const { return m_paging; }

    /// What the footer shows; none where nothing is shown.
    std::optional<QString> recordsText() const;
    std::optional<QString> pageText() const;
    /// The records text as drawn: shortened where a narrow table leaves it too little room.
    std::optional<QString> shownRecordsText() const;
    QComboBox* pageSizeBox() const { return m_sizes; }
    std::optional<QRectF> previousRect() const;
    std::optional<QRectF> nextRect() const;
    /// Whether the arrows are in full colour (they go somewhere).
    bool previousEnabled() const { return m_paging.canGoBack(); }
    bool nextEnabled() const { return m_paging.canGoForward(); }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void layoutCompleted() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    /// Centres the page-size label and drop-down in the strip, clear of the records text and the page
    /// arrows (shown only with records).
    void placeSizeControl();
    /// The width of the records text at its widest for the table's records, in pixels.
    int widestRecordsText() const;
    /// Where the page arrows and the current page begin, from the left.
    double navigationLeft() const;

    QRectF pageTextRect() const;

    std::shared_ptr<TableModel> m_table;
    TablePaging m_paging{0, std::nullopt, std::nullopt, 0};
    QComboBox* m_sizes = nullptr;
    QWidget* m_sizeLabel = nullptr;
    bool m_filling = false;
};

} // namespace vyn
