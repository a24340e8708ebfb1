#pragma once

#include "data/value.h"
#include "event/event.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace vyn {

class ScrollController;
class WidgetModel;
class WidgetView;

/// The `scroll` event of the collections (parameters "direction" and "pixels"): marks it handled and
/// animates the controller of the direction's axis from its offset by the pixels ("left" and "up"
/// subtract, "right" and "down" add) over 300 milliseconds, easing out. Pixels that are no number are
/// logged ("onScroll Error: ") under `caller`; other directions do nothing.
void scrollCollectionBy(const EventPtr& event, ScrollController* vertical, ScrollController* horizontal,
                        const QString& caller);

/// Brings the item that begins at `leading` and is `extent` long, of a list seen through `viewport`, to
/// the alignment 0.2 over a second.
void scrollCollectionTo(ScrollController& controller, double leading, double extent, double viewport);

/// Brings the shown view below `root` whose model is `model` into view (alignment 0.2, a second); false
/// when no such view is shown.
bool revealCollectionView(const WidgetView& root, const void* model);

/// The `export` event of a table or a grid whose model is `owner`: marks it handled and shows "Exporting
/// data ..." for a second, then, while the owner lives, saves the rows: as CSV by `saveCsv` or, for the
/// format "print", as a document laid out for printing (`rows` gives them then).
QCoro::Task<> exportCollection(EventPtr event, std::weak_ptr<WidgetModel> owner,
                               std::function<QCoro::Task<bool>()> saveCsv, std::function<Value()> rows);

/// `exportCollection` for a table or a grid `model`, which saves its CSV itself (`exportCsv`); `rows`
/// gives the rows of the model to print.
template <class Model, class Rows>
QCoro::Task<> exportRowsOf(EventPtr event, const std::shared_ptr<Model>& model, Rows rows) {
    const std::weak_ptr<Model> weak = model;
    return exportCollection(
        std::move(event), std::weak_ptr<WidgetModel>(weak),
        [weak]() -> QCoro::Task<bool> {
            const auto alive = weak.lock();
            if (!alive)
                co_return false;
            co_return co_await alive->exportCsv();
        },
        [weak, rows] {
            const auto alive = weak.lock();
            return alive ? rows(*alive) : Value();
        });
}

/// `rows` as a PDF document laid out for printing: a header of the first row's keys, then one line per
/// row, on as many A4 pages as they take.
QByteArray printableRows(const Value& rows);

} // namespace vyn
