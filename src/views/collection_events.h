#pragma once

#include "event/event.h"

#include <QString>

namespace vyn {

class ScrollController;
class WidgetView;

/// The `scroll` event of the collections (parameters "direction" and "pixels"): marks it handled and
/// animates the controller of the direction's axis from its offset by the pixels ("left" and "up"
/// subtract, "right" and "down" add) over 300 milliseconds, easing out. Pixels that are no number are
/// logged ("onScroll Error: ") under `caller`; other directions do nothing.
void scrollCollectionBy(const EventPtr& event, ScrollController* vertical, ScrollController* horizontal,
                        const QString& caller);

/// Brings the item at `index` of a list of `extent`-long items, seen through `viewport`, to the
/// alignment 0.2 over a second.
void scrollCollectionTo(ScrollController& controller, int index, double extent, double viewport);

/// Brings the shown view below `root` whose model is `model` into view (alignment 0.2, a second); false
/// when no such view is shown.
bool revealCollectionView(const WidgetView& root, const void* model);

} // namespace vyn
