#pragma once

#include "widgets/widget/widget_view.h"

#include <QColor>
#include <QFont>
#include <QRectF>

namespace vyn {

class DecoratedInputModel;

/// The frame the select, the typeahead and the date picker share: a box filled with the field colour,
/// bordered all round (rounded by `radius`), underlined or bare as `border` says, with the error text
/// under it; 200 wide unless the model gives a width. A subclass places its native editor inside.
class DecoratedFieldView : public WidgetView {
public:
    static constexpr double kTextSize = 14;

    DecoratedFieldView(std::shared_ptr<DecoratedInputModel> model, QWidget* parent = nullptr);
    ~DecoratedFieldView() override;

    /// Where the framed box lies (none before a frame or while hidden).
    std::optional<QRectF> fieldRect() const;
    /// The error text shown under the box, as drawn (with its leading blanks), or none.
    const std::optional<QString>& errorShown() const { return m_errorShown; }
    /// The border colour and width of the last build; a width of 0 draws no line.
    QColor borderColor() const { return m_borderColor; }
    double borderWidth() const { return m_borderWidth; }
    /// Whether only the bottom line is drawn.
    bool underline() const { return m_underline; }
    /// The colour of the hint: the theme's without a field colour, else black or white at half opacity
    /// by the colour's luminance.
    QColor hintColor() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void layoutCompleted() override;
    void resizeEvent(QResizeEvent* event) override;

    /// Sets up the editor for this build (the model is visible); runs before the layout.
    virtual void configure() = 0;
    /// The native widget inside the box, or null; it is placed in `editorArea` after each frame.
    virtual QWidget* editor() const = 0;
    /// Hidden with the model.
    virtual void hideEditor();
    /// The space the editor takes inside the box: the box less its padding and the icon space.
    virtual QRectF editorArea(const QRectF& field) const;
    /// Room kept at the start and at the end of the box (icons, arrows).
    virtual double leadingSpace() const { return 0; }
    virtual double trailingSpace() const { return 0; }
    /// Paints inside the box, over the fill and under the border.
    virtual void paintContent(QPainter& painter, const QRectF& field) { (void)painter, (void)field; }
    /// The error colour while the field shows one, else the normal border colour.
    virtual QColor frameColor() const;
    /// The prefix of the error text (four blanks for these fields).
    virtual QString errorPrefix() const { return QStringLiteral("    "); }

    static QFont textFont();
    double boxHeight() const;

private:
    std::shared_ptr<DecoratedInputModel> m_decorated;
    std::optional<QString> m_errorShown;
    QColor m_borderColor;
    QColor m_fill;
    double m_borderWidth = 1;
    double m_radius = 5;
    bool m_underline = false;
    // The node of the box and its error text in the last build (owned by the render tree).
    RenderBox* m_field = nullptr;
};

} // namespace vyn
