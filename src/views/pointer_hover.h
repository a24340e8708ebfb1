#pragma once

class QWidget;

namespace vyn {

/// Tells the views inside `area` that the pointer now lies on another of them. A scroll moves views
/// under a pointer that stays put, and the window tells of no enter or leave until the pointer moves:
/// the area that moved them calls this, and the view left gets its leave, the one now under the
/// pointer its enter. Nothing happens while the pointer is off the area or holds a button (a drag).
void hoverUnderPointer(QWidget& area);

/// As `hoverUnderPointer`, once the next frame has placed the views: for an area whose move brings views
/// into being that only that frame puts in their places.
void hoverUnderPointerAfterFrame(QWidget& area);

} // namespace vyn
