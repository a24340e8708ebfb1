#pragma once

#include "widgets/text/styled_text_model.h"

namespace vyn {

/// The text element ("text", "txt"): a value drawn with its typography, either raw (one plain text as
/// written) or rich (inline style markers and emoji short codes honoured). Other elements build text
/// models for their captions.
class TextModel : public StyledTextModel {
public:
    /// Named arguments of the constructor; each is set only when given.
    struct Options {
        std::optional<QString> color;
        std::optional<QString> style;
        std::optional<QString> value;
    };

    explicit TextModel(WidgetModel* parent, const QString& id = {}, const Options& options = {});
    ~TextModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The text, or none.
    std::optional<QString> value() const;
    /// Sets the value; with no value the observable is still made (holding none) when the page binds to
    /// it, so that binding has a source to follow.
    void setValue(const Value& value);

    /// The font size: none when unset; a percentage is taken of the larger of the height and the width
    /// that percentages refer to; otherwise the number.
    std::optional<double> size() const;
    /// A percentage given before the observable exists is kept as its number and marks the size as one.
    void setSize(const Value& value);
    bool sizeIsPercent() const { return m_sizeIsPercent; }

    std::optional<quint32> outlineColor() const;
    std::optional<double> outline() const;
    void setOutlineColor(const Value& value);
    void setOutline(const Value& value);

    /// The "font" attribute, else the application theme's font.
    QString font() const;

    /// Set by a span on every child text but the first: every run is drawn with one space in front.
    bool leadingSpace() const { return m_leadingSpace; }
    void setLeadingSpace(bool on) { m_leadingSpace = on; }

    /// Loose unless "flexfit" says tight.
    std::optional<FlexFit> flexFit() const override;

private:
    std::shared_ptr<StringObservable> m_value;
    std::shared_ptr<DoubleObservable> m_size;
    std::shared_ptr<ColorObservable> m_outlineColor;
    std::shared_ptr<DoubleObservable> m_outline;
    bool m_leadingSpace = false;
    bool m_sizeIsPercent = false;
};

} // namespace vyn
