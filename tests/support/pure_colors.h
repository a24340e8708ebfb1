#pragma once

#include <QColor>

namespace vyn::test {

// The pure colours picture tests draw and then look for in what was painted.
inline const QColor kRed(255, 0, 0);
inline const QColor kBlue(0, 0, 255);
inline const QColor kWhite(255, 255, 255);

} // namespace vyn::test
