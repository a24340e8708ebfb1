#pragma once

#include "eval/text_parser.h"
#include "widgets/text/text_view.h"
#include "widgets/widget/widget_view.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vyn {

class RenderParagraph;
class SpanModel;
class TextModel;
class TextParagraph;

/// Shows a span: the pieces of its child texts, each with its own style, markers and emoji, flowing as
/// one paragraph with the span's alignment, overflow, shadow, spacing and decoration. Every child text
/// but the first starts with one space. The view follows the changes of its child texts too.
class SpanView final : public ParagraphView {
public:
    explicit SpanView(std::shared_ptr<SpanModel> model, QWidget* parent = nullptr);
    ~SpanView() override;

    const TextParagraph* paragraph() const;
    QString visibleText() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    bool selectable() const override;

private:
    struct Prepared {
        std::optional<QString> value;
        QList<TextValue> runs;
    };
    void follow(const std::vector<std::shared_ptr<TextModel>>& texts);

    std::shared_ptr<SpanModel> m_span;
    std::vector<std::weak_ptr<TextModel>> m_followed;
    std::unordered_map<const TextModel*, Prepared> m_prepared;
    std::shared_ptr<TextParagraph> m_paragraph;
};

} // namespace vyn
