/*
 * Holds one process-wide size, which set replaces and get copies out.
 */
#include "layout/screen_size.h"

namespace vyn {

namespace {
Size g_screenSize;
}

Size ScreenSize::get() {
    return g_screenSize;
}

void ScreenSize::set(const Size& size) {
    g_screenSize = size;
}

} // namespace vyn
