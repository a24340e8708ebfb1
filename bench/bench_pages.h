#pragma once

// What the benchmarks of pages share: the page of about 1,000 elements they show (1 column, 10 rows,
// 100 columns and 900 boxes: 1,011 elements, and one variable the first box reads), the same page
// grown to more rows, and the program around them.

#include "shown_page.h"
#include "view_bench_main.h"
#include "views/layout_views.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/xml_element.h"

#include <benchmark/benchmark.h>
#include <QColor>
#include <QString>

#include <functional>
#include <memory>

namespace vyn::bench {

/// The elements of a page of `rows` rows: the column, and per row itself, 10 columns and 90 boxes.
constexpr int elementsOfRows(int rows) {
    return 1 + rows * (1 + 10 + 90);
}

constexpr int kElements = elementsOfRows(10);

/// The colours of the page's boxes, the box that reads the variable and the rows.
inline const QColor kBoxColour{0x33, 0x66, 0xCC};
inline const QColor kBoundColour{0xFF, 0x00, 0x00};
inline const QColor kRowColour{0xEE, 0xEE, 0xEE};
constexpr int kRowHeight = 60;

/// A column of `rows` rows of 10 columns of 9 boxes each; the first box's width is the variable "v".
inline QString elementPage(int rows) {
    QString text = QStringLiteral(R"(<VYN><VARIABLE id="v" value="20"/><COLUMN>)");
    for (int r = 0; r < rows; ++r) {
        text += QStringLiteral(R"(<ROW height="60" color="#EEEEEE" halign="between">)");
        for (int c = 0; c < 10; ++c) {
            text += QStringLiteral(R"(<COLUMN flex="1" padding="1">)");
            for (int b = 0; b < 9; ++b) {
                if (r == 0 && c == 0 && b == 0)
                    text += QStringLiteral(R"(<BOX id="bound" width="{v}" height="5" color="#FF0000"/>)");
                else
                    text += QStringLiteral(
                        R"(<BOX height="5" color="#3366CC" border="all" bordercolor="#000000" radius="2"/>)");
            }
            text += QStringLiteral("</COLUMN>");
        }
        text += QStringLiteral("</ROW>");
    }
    return text + QStringLiteral("</COLUMN></VYN>");
}

inline QString thousandElementPage() {
    return elementPage(10);
}

/// Runs the benchmarks of a program that shows pages (see `runViewBenchmarks`), with the layout elements
/// and views registered (and whatever `registerMore` adds).
inline int runPageBenchmarks(int argc, char** argv, const std::function<void()>& registerMore = {}) {
    return runViewBenchmarks(argc, argv, [&registerMore] {
        registerNonVisualElements();
        registerFrameworkElements();
        registerLayoutViews();
        if (registerMore)
            registerMore();
    });
}

} // namespace vyn::bench
