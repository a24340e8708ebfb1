#pragma once

namespace vyn {

/// Registers the pager and its pages with the element factory.
void registerPagerElements();

} // namespace vyn
