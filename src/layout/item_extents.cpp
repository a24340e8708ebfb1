/*
 * Answers where items of unequal length begin, and which item lies at an offset, while only some
 * of them are measured. A recorded length goes into a sorted map and into sums over 64 items, 4096
 * items and the whole list. Offsets combine those sums with the estimate for the gaps, and lookups
 * search over the offsets. The sums must stay in step with the map.
 */
#include "layout/item_extents.h"

#include <algorithm>
#include <cmath>

namespace vyn {

ItemExtents::ItemExtents(double fallback)
    : m_fallback(std::max(0.0, fallback)) {}

void ItemExtents::setFallback(double fallback) {
    if (std::isfinite(fallback))
        m_fallback = std::max(0.0, fallback);
}

double ItemExtents::estimate() const {
    return m_total.count > 0 ? m_total.extent / m_total.count : m_fallback;
}

std::optional<double> ItemExtents::measured(int index) const {
    const auto found = m_measured.find(index);
    return found == m_measured.end() ? std::nullopt : std::optional<double>(found->second);
}

double ItemExtents::extentOf(int index) const {
    return measured(index).value_or(estimate());
}

// A new item passes its length and a count of 1; a changed one passes only the difference and 0,
// so that it is not counted twice.
void ItemExtents::add(int index, double extent, int count) {
    Sum& block = m_blocks[index / kBlock];
    block.extent += extent;
    block.count += count;
    Sum& super = m_superBlocks[index / kSuperBlock];
    super.extent += extent;
    super.count += count;
    m_total.extent += extent;
    m_total.count += count;
}

bool ItemExtents::set(int index, double extent) {
    if (index < 0 || !std::isfinite(extent))
        return false;
    extent = std::max(0.0, extent);
    const auto found = m_measured.find(index);
    // Read before the insertion, which shifts the mean. With a fallback of 48, a first item of 60
    // differs from 48, but a second one of 60 matches the new mean and answers false, though it is
    // recorded.
    const double before = found == m_measured.end() ? estimate() : found->second;
    if (found == m_measured.end()) {
        m_measured.emplace(index, extent);
        add(index, extent, 1);
    } else {
        found->second = extent;
        add(index, extent - before, 0);
    }
    return std::abs(before - extent) > 1e-6;
}

void ItemExtents::clear() {
    // Must come first: the mean is gone once the total is reset.
    m_fallback = estimate();
    m_measured.clear();
    m_blocks.clear();
    m_superBlocks.clear();
    m_total = {};
}

ItemExtents::Sum ItemExtents::measuredBefore(int index) const {
    Sum sum;
    if (index <= 0 || m_measured.empty())
        return sum;
    // For index 5000 this adds block sums in three steps: the super block of items 0 to 4095, the
    // blocks 64 to 77 (items 4096 to 4991), then items 4992 to 4999 singly.
    const int super = index / kSuperBlock;
    for (auto it = m_superBlocks.begin(); it != m_superBlocks.end() && it->first < super; ++it) {
        sum.extent += it->second.extent;
        sum.count += it->second.count;
    }
    const int block = index / kBlock;
    for (auto it = m_blocks.lower_bound(super * (kSuperBlock / kBlock));
         it != m_blocks.end() && it->first < block; ++it) {
        sum.extent += it->second.extent;
        sum.count += it->second.count;
    }
    for (auto it = m_measured.lower_bound(block * kBlock); it != m_measured.end() && it->first < index;
         ++it) {
        sum.extent += it->second;
        ++sum.count;
    }
    return sum;
}

double ItemExtents::offsetOf(int index) const {
    if (index <= 0)
        return 0;
    const Sum before = measuredBefore(index);
    return before.extent + double(index - before.count) * estimate();
}

int ItemExtents::indexAt(double offset, int count) const {
    if (count <= 0)
        return -1;
    if (!(offset > 0))
        return 0;
    // The last item that begins at or before the offset.
    int low = 0;
    int high = count - 1;
    while (low < high) {
        // Rounds up, so that low = middle always advances; rounding down would loop forever at low
        // 0, high 1. The search relies on lengths never being negative, which keeps offsets in
        // order.
        const int middle = low + (high - low + 1) / 2;
        if (offsetOf(middle) <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

} // namespace vyn
