#pragma once

#include "layout/render_box.h"
#include "widgets/text/text_paragraph.h"

#include <memory>
#include <optional>

namespace vyn {

/// The layout node of a paragraph: as wide as its longest line within the incoming limits (or the
/// given fixed width, kept within them), as tall as its lines at that width.
class RenderParagraph final : public RenderBox {
public:
    explicit RenderParagraph(std::shared_ptr<TextParagraph> paragraph, std::optional<double> fixedWidth = {});

    TextParagraph& paragraph() const { return *m_paragraph; }
    const std::shared_ptr<TextParagraph>& sharedParagraph() const { return m_paragraph; }

protected:
    void performLayout() override;
    Size computeDryLayout(const BoxConstraints& constraints) override;
    double computeMinIntrinsicWidth(double height) override;
    double computeMaxIntrinsicWidth(double height) override;
    double computeMinIntrinsicHeight(double width) override;
    double computeMaxIntrinsicHeight(double width) override;
    std::optional<double> computeDistanceToActualBaseline() const override;
    bool hitTestSelf(const Offset&) override { return true; }

private:
    BoxConstraints widthLimits(const BoxConstraints& constraints) const;
    Size sizeFor(const BoxConstraints& constraints);

    std::shared_ptr<TextParagraph> m_paragraph;
    std::optional<double> m_fixedWidth;
};

} // namespace vyn
