/*
 * Draws a table's paging strip and turns clicks in it into changes of the table's page and page
 * size. setPaging takes a TablePaging snapshot, refills the drop-down and repaints; the texts, the
 * arrow rectangles and the arrows' enabled state are derived from that snapshot, so painting and
 * click tests agree. The texts and arrows are painted, while the page-size label and drop-down are
 * child widgets that placeSizeControl positions again whenever the layout, size or wording
 * changes. Clicks write to the table alone: the strip shows the result once setPaging is called
 * with a new snapshot.
 */
#include "widgets/table/table_paging_view.h"

#include "views/render_view_host.h"

#include "phrase/phrases.h"
#include "views/drop_down_button.h"
#include "views/view_theme.h"
#include "widgets/table/footer/table_footer_model.h"
#include "widgets/table/header/table_header_model.h"
#include "widgets/table/row/cell/table_row_cell_view.h"
#include "widgets/table/table_model.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

// The width of each arrow's box, for drawing and clicking alike; its height is the strip's.
constexpr double kPagingArrowBox = 30;
/// The space left of the records text.
constexpr int kRecordsPadding = 10;

QColor pagingThemeRole(const char* role, const char*) {
    return ViewTheme::color(QString::fromLatin1(role));
}

} // namespace

TablePagingView::TablePagingView(std::shared_ptr<TableModel> table, QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_table(std::move(table)) {
    m_sizeLabel = new QLabel(this);
    m_sizes = new DropDownButton(this);
    m_sizes->setObjectName(QStringLiteral("pagesize"));
    m_sizes->setCursor(Qt::PointingHandCursor);
    // QComboBox sends activated when the user picks an item, not when setCurrentIndex is called,
    // so showing the current size does not write it back to the table.
    QObject::connect(m_sizes, &QComboBox::activated, this, [this](int index) {
        if (m_filling || !m_table)
            return;
        // The drop-down was filled from this same list, so an item's position is the option's
        // index. The local copy also keeps the chosen size readable if setPage leads to a new
        // snapshot.
        const std::vector<qint64> options = m_paging.pageSizeOptions();
        if (index < 0 || index >= int(options.size()))
            return;
        // The page goes back to 1 before the size changes, since the old page may not exist at the
        // new size: page 6 at 20 a page would begin after 100 records, past the end of 57.
        m_table->setPage(Value(qint64(1)));
        m_table->setPagesize(Value(options[size_t(index)]));
    });
}

TablePagingView::~TablePagingView() = default;

void TablePagingView::setPaging(const TablePaging& paging) {
    m_paging = paging;
    // Clearing and adding items moves the current index, so the handler ignores whatever arrives
    // until the list is complete.
    m_filling = true;
    m_sizes->clear();
    for (qint64 option : m_paging.pageSizeOptions())
        m_sizes->addItem(QString::number(option));
    if (m_sizes->count() > 0)
        m_sizes->setCurrentIndex(m_paging.chosenOption());
    // A single choice leaves nothing to pick, so the drop-down is shown but disabled.
    m_sizes->setEnabled(m_sizes->count() > 1);
    m_filling = false;
    static_cast<QLabel*>(m_sizeLabel)->setText(Phrases::instance().pagesize());
    placeSizeControl();
    update();
}

std::optional<QString> TablePagingView::recordsText() const {
    if (!m_paging.showsNavigation())
        return std::nullopt;
    return m_paging.recordsText();
}

std::optional<QString> TablePagingView::pageText() const {
    return m_paging.pageText();
}

std::optional<QRectF> TablePagingView::nextRect() const {
    if (!m_paging.showsNavigation())
        return std::nullopt;
    return QRectF(width() - kPagingArrowBox, 0, kPagingArrowBox, height());
}

QRectF TablePagingView::pageTextRect() const {
    const QString text = pageText().value_or(QString());
    // The extra 10 pixels leave 5 on each side of the centred text.
    const double w = QFontMetricsF(font()).horizontalAdvance(text) + 10;
    // The end of the strip is laid out from the right: in a strip 600 wide with a page text box of
    // 30, the next arrow starts at 570, the text at 540 and the previous arrow at 510.
    const double right = width() - (m_paging.showsNavigation() ? kPagingArrowBox : 0);
    return QRectF(right - w, 0, w, height());
}

std::optional<QRectF> TablePagingView::previousRect() const {
    if (!m_paging.showsNavigation())
        return std::nullopt;
    return QRectF(pageTextRect().left() - kPagingArrowBox, 0, kPagingArrowBox, height());
}

std::unique_ptr<RenderBox> TablePagingView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    return emptyBox();
}

void TablePagingView::layoutCompleted() {
    placeSizeControl();
}

void TablePagingView::resizeEvent(QResizeEvent* event) {
    WidgetView::resizeEvent(event);
    // The strip gets its size after the frame that laid it out: the control follows it.
    placeSizeControl();
}

std::optional<QString> TablePagingView::shownRecordsText() const {
    const std::optional<QString> records = recordsText();
    if (!records)
        return std::nullopt;
    // Up to the page-size control, or else the page arrows.
    const double end = m_sizeLabel->isHidden() ? navigationLeft() : m_sizeLabel->x() - 6;
    return QFontMetricsF(font()).elidedText(*records, Qt::ElideRight, std::max(0.0, end - kRecordsPadding));
}

double TablePagingView::navigationLeft() const {
    if (const std::optional<QRectF> previous = previousRect())
        return previous->left();
    return pageText() ? pageTextRect().left() : width();
}

int TablePagingView::widestRecordsText() const {
    // Every page's first and last record are at most the number of records, which is widest.
    const Phrases& phrases = Phrases::instance();
    const QString most = QString::number(m_paging.records());
    // One arg call fills both %1 markers, so 57 records are measured as "57 to 57 of 57".
    const QString widest =
        phrases.records() + QStringLiteral(" %1 to %1 ").arg(most) + phrases.of() + QLatin1Char(' ') + most;
    const QFontMetricsF metrics(font());
    // The current text is measured too, which covers fonts whose digits differ in width and the
    // wording used without records.
    return int(std::ceil(std::max(metrics.horizontalAdvance(widest),
                                  metrics.horizontalAdvance(recordsText().value_or(QString())))));
}

void TablePagingView::placeSizeControl() {
    const bool shown = m_paging.records() >= 1;
    m_sizes->setVisible(shown);
    m_sizeLabel->setVisible(shown);
    if (!shown)
        return;
    // The label must take the size of its text first, because its width enters the total and both
    // positions below.
    m_sizeLabel->adjustSize();
    const QSize box = m_sizes->sizeHint();
    const int total = m_sizeLabel->width() + 6 + box.width();
    int left = (width() - total) / 2;
    // Centred, but a narrow table would lay it over the records text at its left: it follows the text
    // then (measured at its widest for these records, since the page changes it), as far as the page
    // arrows let it; the text is shortened where even that leaves too little room.
    if (recordsText()) {
        const int afterText = kRecordsPadding + widestRecordsText() + kRecordsPadding;
        const int beforeArrows = int(navigationLeft()) - kRecordsPadding - total;
        // With a control 160 wide and a records text of 250, a strip of 600 whose arrows begin at
        // 510 moves the control from its centred 220 to 270. In a strip of 400 with arrows at 310,
        // the limit of 140 wins and shownRecordsText cuts the text to 124. The outer max keeps the
        // control from starting left of the strip.
        left = std::max(0, std::min(std::max(left, afterText), beforeArrows));
    }
    m_sizeLabel->move(left, (height() - m_sizeLabel->height()) / 2);
    m_sizes->setGeometry(left + m_sizeLabel->width() + 6, (height() - box.height()) / 2, box.width(),
                         box.height());
}

void TablePagingView::paintEvent(QPaintEvent*) {
    // The records text below is worded at each paint; the label joins it, since the phrases follow the
    // signed-in user, who may sign in or out without the table being built again.
    if (auto* label = static_cast<QLabel*>(m_sizeLabel); label->text() != Phrases::instance().pagesize()) {
        // New wording has a new width, so the control is placed again. The comparison above stops
        // the repaint this causes from doing the same work over.
        label->setText(Phrases::instance().pagesize());
        placeSizeControl();
    }
    QPainter painter(this);
    const QRectF box(rect());
    // The strip, coloured like the header and framed like the footer (else the header).
    const TableHeaderModel* header = m_table ? m_table->header() : nullptr;
    painter.fillRect(box, header ? TableRowCellView::colorOf(header->color())
                                       .value_or(pagingThemeRole("secondarycontainer", "secondary"))
                                 : pagingThemeRole("secondarycontainer", "secondary"));
    std::optional<QColor> border;
    if (m_table && m_table->footer())
        border = TableRowCellView::colorOf(m_table->footer()->bordercolor());
    if (!border && header)
        border = TableRowCellView::colorOf(header->bordercolor());
    if (border) {
        painter.setPen(QPen(*border, 1));
        // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the whole
        // line inside the strip.
        painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    const QColor textColor = pagingThemeRole("onsurfacevariant", "onsurface");
    if (const auto records = recordsText()) {
        painter.setPen(m_paging.records() == 0 ? ViewTheme::color(QStringLiteral("onsurface")) : textColor);
        painter.drawText(box.adjusted(kRecordsPadding, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         shownRecordsText().value_or(QString()));
    }
    if (const auto page = pageText()) {
        painter.setPen(textColor);
        painter.drawText(pageTextRect(), Qt::AlignCenter, *page);
    }
    // Switched on only now, so the slanted arrow lines are smoothed while the frame above is drawn
    // without it.
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor arrow = pagingThemeRole("onsecondarycontainer", "onsecondary");
    const auto chevron = [&](const QRectF& at, bool left, bool enabled) {
        QColor c = arrow;
        if (!enabled)
            c.setAlphaF(0.2);
        painter.setPen(QPen(c, 2));
        const QPointF mid = at.center();
        // The tip lies at mid.x() - dx, so a positive dx points the chevron left and a negative
        // one right.
        const double dx = left ? 3 : -3;
        painter.drawPolyline(QPolygonF{QPointF(mid.x() + dx, mid.y() - 6), QPointF(mid.x() - dx, mid.y()),
                                       QPointF(mid.x() + dx, mid.y() + 6)});
    };
    if (const auto previous = previousRect())
        chevron(*previous, true, previousEnabled());
    if (const auto next = nextRect())
        chevron(*next, false, nextEnabled());
}

void TablePagingView::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // An unset page counts as 1 here, so the first click on the next arrow asks for page 2.
    const qint64 page = m_paging.currentPage();
    if (const auto previous = previousRect(); previous && previous->contains(at) && previousEnabled()) {
        m_table->setPage(Value(page - 1));
        return;
    }
    if (const auto next = nextRect(); next && next->contains(at) && nextEnabled()) {
        m_table->setPage(Value(page + 1));
        return;
    }
    // A press on a faded arrow or elsewhere in the strip is not used here; ignoring it lets Qt
    // offer it to the parent widget.
    event->ignore();
}

} // namespace vyn
