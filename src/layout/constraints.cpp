/*
 * Filters absent, infinite, NaN and negative entries to no value; zero passes.
 */
#include "layout/constraints.h"

#include <cmath>

namespace vyn {

std::optional<double> Constraints::read(const std::optional<double>& v) {
    if (!v || std::isinf(*v) || std::isnan(*v) || *v < 0) {
        return std::nullopt;
    }
    return v;
}

} // namespace vyn
