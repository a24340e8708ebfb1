#include "widgets/modal/modal_geometry.h"

namespace vyn {

namespace {
constexpr double kMin = ModalGeometry::kMinimumSize;
// The centring and the drag clamp count 30 for the frame's height beyond the content, not its 60.
constexpr double kFrameExtra = 2 * ModalGeometry::kMargin;
} // namespace

void ModalGeometry::measured(const Size& size) {
    if (!current.height)
        current.height = size.height;
    if (!current.width)
        current.width = size.width;
}

void ModalGeometry::clamp(double screenWidth, double availableHeight) {
    const auto fit = [](std::optional<double>& side, bool& atMax, double limit) {
        atMax = false;
        if (!side)
            return;
        if (*side >= limit) {
            side = limit;
            atMax = true;
        }
        if (*side <= 0)
            side = kMin;
    };
    fit(current.width, atMaxWidth, screenWidth - kScreenAllowance);
    fit(current.height, atMaxHeight, availableHeight - kScreenAllowance);
}

void ModalGeometry::place(double screenWidth, double availableHeight, double topPadding) {
    if (!current.left || !current.top) {
        current.left = screenWidth / 2 - (width() + kFrameExtra) / 2;
        current.top = availableHeight / 2 - (height() + kFrameExtra) / 2 + topPadding;
    }
    const auto fill = [](WindowGeometry& g, const WindowGeometry& from) {
        if (!g.left)
            g.left = from.left;
        if (!g.top)
            g.top = from.top;
        if (!g.width)
            g.width = from.width;
        if (!g.height)
            g.height = from.height;
    };
    fill(original, current);
    fill(last, current);
}

bool ModalGeometry::resize(Edge edge, double dx, double dy) {
    const double w = width();
    const double h = height();
    const double left = current.left.value_or(0);
    const double top = current.top.value_or(0);
    switch (edge) {
    case Edge::bottom:
        if (h + dy < kMin)
            return false;
        current.height = h + dy;
        last.height = current.height;
        return true;
    case Edge::top:
        if (h - dy < kMin)
            return false;
        current.height = h - dy;
        current.top = top + dy;
        last.top = current.top;
        last.height = current.height;
        return true;
    case Edge::right:
        if (w + dx < kMin)
            return false;
        current.width = w + dx;
        last.left = current.left;
        last.width = current.width;
        return true;
    case Edge::left:
        if (w - dx < kMin)
            return false;
        current.width = w - dx;
        current.left = left + dx;
        last.left = current.left;
        last.width = current.width;
        return true;
    case Edge::topRight:
        if (w + dx < kMin || h - dy < kMin)
            return false;
        current.width = w + dx;
        current.height = h - dy;
        current.top = top + dy;
        last.top = current.top;
        last.width = current.width;
        last.height = current.height;
        return true;
    case Edge::topLeft:
        if (w - dx < kMin || h - dy < kMin)
            return false;
        current.width = w - dx;
        current.height = h - dy;
        current.left = left + dx;
        current.top = top + dy;
        last = current;
        return true;
    case Edge::bottomLeft:
        if (w - dx < kMin || h + dy < kMin)
            return false;
        current.width = w - dx;
        current.height = h + dy;
        current.left = left + dx;
        last.left = current.left;
        last.width = current.width;
        last.height = current.height;
        return true;
    case Edge::bottomRight:
        if (w + dx < kMin || h + dy < kMin)
            return false;
        current.width = w + dx;
        current.height = h + dy;
        last = current;
        return true;
    }
    return false;
}

void ModalGeometry::drag(double dx, double dy, bool modal, const Size& screen) {
    double left = current.left.value_or(0) + dx;
    double top = current.top.value_or(0) + dy;
    if (modal) {
        if (left < 0)
            left = 0;
        if (top < 0)
            top = 0;
        if (left + width() + kFrameExtra > screen.width)
            left = screen.width - (width() + kFrameExtra);
        if (top + height() + kFrameExtra > screen.height)
            top = screen.height - (height() + kFrameExtra);
    }
    current.left = left;
    current.top = top;
    last = current;
}

bool ModalGeometry::dragEnd(bool draggable, bool modal, const Size& screen) {
    if (!draggable || modal)
        return false;
    const double left = current.left.value_or(0);
    const double top = current.top.value_or(0);
    const bool gone = left + width() < 0 || left > screen.width || top + height() < 0 || top > screen.height;
    if (!gone)
        return false;
    current.left = original.left;
    current.top = original.top;
    last.left = original.left;
    last.top = original.top;
    return true;
}

void ModalGeometry::maximize(double screenWidth, double availableHeight) {
    current = {0.0, 0.0, screenWidth, availableHeight};
}

ModalGeometry::Restore ModalGeometry::restoreTarget() const {
    if (current != original)
        return Restore::original;
    if (current != last)
        return Restore::last;
    return Restore::none;
}

Offset ModalGeometry::tilePosition(int slot, double stackHeight) {
    return {10 + slot * 110.0, stackHeight - 10 - tileCardSize().height};
}

} // namespace vyn
