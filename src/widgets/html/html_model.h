#pragma once

#include "widgets/decorated/decorated_widget_model.h"

namespace vyn {

class StringObservable;

/// The HTML element: a fragment of HTML from its `value`, else from its own text, shown as rich text.
class HtmlModel final : public DecoratedWidgetModel {
public:
    /// The most HTML the element shows: text beyond it, or nested deeper, is not rendered.
    static constexpr qsizetype kMaxLength = 1024 * 1024;
    static constexpr int kMaxDepth = 256;
    static constexpr int kMaxTableDepth = 8;
    /// Laying out a table takes some 40 microseconds a cell, again at every width the element is shown
    /// at: past this many cells a table took longer than a megabyte of paragraphs.
    static constexpr int kMaxTableCells = 4096;

    using DecoratedWidgetModel::DecoratedWidgetModel;
    ~HtmlModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    std::optional<QString> value() const;
    void setValue(const Value& value);

    /// Why `html` is not rendered (longer than the limit, elements or tables nested deeper than theirs,
    /// more table cells than the limit);
    /// none when it is within the limits. The nesting is counted by a single pass over the tags; an
    /// element whose end tag HTML may leave out does not count.
    static std::optional<QString> exceedsLimits(const QString& html);

private:
    std::shared_ptr<StringObservable> m_value;
};

} // namespace vyn
