#pragma once

#include <cstddef>
#include <map>
#include <optional>

namespace vyn {

/// The lengths of the items of a list whose items each take the length they measure: the items measured
/// so far keep their lengths, every other item counts as the mean of the measured ones (or the fallback
/// before any was measured). Only measured items take memory, so a list of any length costs what was
/// shown of it. Offsets and lookups walk running sums kept per block of items, not the items one by one.
class ItemExtents {
public:
    explicit ItemExtents(double fallback = 48);

    /// What an item never measured counts as before any item was measured.
    void setFallback(double fallback);
    /// Records the length of item `index`; answers whether it differs from what the item counted as.
    bool set(int index, double extent);
    std::optional<double> measured(int index) const;
    /// Forgets every measurement; the mean of the forgotten ones becomes the fallback.
    void clear();
    std::size_t measuredCount() const { return m_measured.size(); }

    /// What an item never measured counts as.
    double estimate() const;
    double extentOf(int index) const;
    /// Where item `index` begins: the lengths of the items before it.
    double offsetOf(int index) const;
    /// The item of `count` that holds `offset` (the first or the last one beyond the ends); -1 without
    /// items.
    int indexAt(double offset, int count) const;

private:
    struct Sum {
        double extent = 0;
        int count = 0;
    };
    static constexpr int kBlock = 64;
    static constexpr int kSuperBlock = kBlock * 64;
    /// The measured items before `index`: their lengths and their number.
    Sum measuredBefore(int index) const;
    void add(int index, double extent, int count);

    double m_fallback;
    std::map<int, double> m_measured;
    std::map<int, Sum> m_blocks;
    std::map<int, Sum> m_superBlocks;
    Sum m_total;
};

} // namespace vyn
