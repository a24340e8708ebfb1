#pragma once

namespace vyn {

/// Registers the table, its header, header cells, rows, row cells and footer with the element factory.
void registerTableElements();

} // namespace vyn
