#pragma once

#include "layout/geometry.h"

namespace vyn {

/// The screen size that percentages fall back to when nothing above a view bounds it; (0, 0) until
/// the runtime sets it. Read and written on the user-interface thread only.
class ScreenSize {
public:
    static Size get();
    static void set(const Size& size);
};

} // namespace vyn
