#pragma once

#include "widgets/text/styled_text_model.h"

#include <vector>

namespace vyn {

class TextModel;

/// The span element: its child texts lined up inline in one paragraph, with the paragraph's alignment,
/// overflow, width and size limits; every child text but the first is drawn with one space in front.
class SpanModel : public StyledTextModel {
public:
    explicit SpanModel(WidgetModel* parent, const QString& id = {});
    ~SpanModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The children that are exactly text models, in child order, as `deserialize` found them; a text
    /// disposed since (taken out by a tree edit) is left out.
    std::vector<std::shared_ptr<TextModel>> texts() const;

    /// "start" when unset.
    std::optional<QString> halign() const override;

private:
    std::vector<std::weak_ptr<TextModel>> m_texts;
};

} // namespace vyn
