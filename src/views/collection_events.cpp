/*
 * Carries out the events that list-like widgets have in common: scrolling by a distance, bringing
 * an item into view, and exporting the rows. The scroll functions work out a target offset and
 * leave the movement to a ScrollController, or to ScrollView where the item has a view of its own.
 * An export marks its event, shows a message, waits, and then either saves through the caller's
 * function or lays the rows out as a PDF with printableRows.
 */
#include "views/collection_events.h"

#include "data/data.h"
#include "helper/clock.h"
#include "helper/log.h"
#include "helper/s.h"
#include "phrase/phrases.h"
#include "system/system.h"
#include "views/scroll_controller.h"
#include "views/scroll_view.h"
#include "widgets/framework/page_services.h"
#include "widgets/widget/widget_model.h"
#include "widgets/widget/widget_view.h"

#include <QBuffer>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <stdexcept>

namespace vyn {

void scrollCollectionBy(const EventPtr& event, ScrollController* vertical, ScrollController* horizontal,
                        const QString& caller) {
    event->setHandled();
    const auto direction = event->parameter(QStringLiteral("direction"));
    const auto pixelsText = event->parameter(QStringLiteral("pixels"));
    if (!direction || !pixelsText)
        return;
    try {
        bool ok = false;
        const double pixels = pixelsText->trimmed().toDouble(&ok);
        if (!ok)
            throw std::invalid_argument("the pixels are not a number: " + pixelsText->toStdString());
        ScrollController* controller = nullptr;
        double sign = 1;
        if (*direction == QLatin1String("left") || *direction == QLatin1String("right")) {
            controller = horizontal;
            sign = *direction == QLatin1String("left") ? -1 : 1;
        } else if (*direction == QLatin1String("up") || *direction == QLatin1String("down")) {
            controller = vertical;
            sign = *direction == QLatin1String("up") ? -1 : 1;
        }
        if (!controller)
            return;
        // Up and left subtract: from offset 200, up by 50 goes to 150. A negative distance turns
        // the direction round.
        controller->animateTo(controller->offset() + sign * pixels, 300,
                              QEasingCurve(QEasingCurve::OutCubic));
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("onScroll Error: "));
        Log::exception(QString::fromUtf8(e.what()), caller);
    }
}

void scrollCollectionTo(ScrollController& controller, double leading, double extent, double viewport) {
    // Leaves a fifth of the free space before the item: with leading 1000, extent 100 and viewport
    // 500 the target is 1000 - 0.2 * 400 = 920. Near the start the result can be negative and is
    // raised to 0.
    const double target = leading - 0.2 * (viewport - extent);
    controller.animateTo(std::max(0.0, target), 1000, ScrollController::standardEase());
}

// The model is only compared by address, never dereferenced. The first view found that shows it
// and is present wins.
bool revealCollectionView(const WidgetView& root, const void* model) {
    for (QWidget* widget : root.findChildren<QWidget*>())
        if (auto* view = dynamic_cast<WidgetView*>(widget);
            view && view->model() == model && WidgetView::isPresentTo(*view, nullptr)) {
            ScrollView::reveal(view, 0.2, 1000, ScrollController::standardEase());
            return true;
        }
    return false;
}

QCoro::Task<> exportCollection(EventPtr event, std::weak_ptr<WidgetModel> owner,
                               std::function<QCoro::Task<bool>()> saveCsv, std::function<Value()> rows) {
    const bool print = event->parameter(QStringLiteral("format")) == QStringLiteral("print");
    event->setHandled();
    System::toast(Phrases::instance().exportingData(), 1);
    // The message shows before the work starts; the save then tells where the file went.
    co_await ClockDelay{1000};
    // The owner may have gone during the wait. Holding it here keeps it alive through saveCsv, and
    // rows() is not called before this point.
    const auto alive = owner.lock();
    if (!alive || alive->isDisposed())
        co_return;
    if (print)
        PageServices::instance().fileSaveAs(printableRows(rows()), S::newId() + QStringLiteral(".pdf"));
    else
        co_await saveCsv();
}

QByteArray printableRows(const Value& value) {
    const Data rows = Data::from(value);
    // The first row alone decides the columns: keys that appear only in later rows are not
    // printed, and a row without a key gets a blank cell.
    QStringList keys;
    if (!rows.isEmpty() && rows.at(0).isMap())
        keys = rows.at(0).asMap().keys();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(96);
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    // Measured after size, resolution and margins are set, as it depends on them: 210 mm less 2 *
    // 15 mm at 96 dots per inch is about 680 wide, so four keys get 170 each.
    const QRectF page(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
    const QFontMetricsF metrics(font);
    const double line = std::ceil(metrics.height() * 1.4);
    const double column = keys.isEmpty() ? page.width() : page.width() / keys.size();
    const auto cell = [&](double y, int i, const QString& text, bool bold) {
        QFont face = font;
        face.setBold(bold);
        painter.setFont(face);
        const QRectF box(page.left() + i * column, y, column - 4, line);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, box.width()));
    };
    const auto header = [&](double y) {
        for (int i = 0; i < keys.size(); ++i)
            cell(y, i, keys[i], true);
        painter.drawLine(QPointF(page.left(), y + line), QPointF(page.right(), y + line));
        return y + line + 2;
    };
    double y = header(page.top());
    for (qsizetype r = 0; r < rows.length(); ++r) {
        // A row moves to the next page whole, under a repeated header.
        if (y + line > page.bottom()) {
            writer.newPage();
            y = header(page.top());
        }
        const Value& row = rows.at(r);
        for (int i = 0; i < keys.size(); ++i) {
            const Value* entry = row.isMap() ? row.asMap().find(keys[i]) : nullptr;
            cell(y, i, entry ? S::toStr(*entry).value_or(QString()) : QString(), false);
        }
        y += line;
    }
    // Ending the painter completes the PDF, so bytes has to be returned after this.
    painter.end();
    return bytes;
}

} // namespace vyn
