#pragma once

#include "widgets/widget/widget_view.h"

#include <QColor>
#include <QMarginsF>
#include <QRectF>

namespace vyn {

class ChoiceGroupModel;
class OptionModel;

/// Draws a group of choices: per option a mark (a check box or a radio button) and its label drawn by
/// the label's own view (a text, or a row of an icon and texts), down in a column or across in a row
/// (wrapping onto further lines with `wrap`), placed as `center`, `halign` and `valign` say, with the
/// field's error text under them. A click on a mark or its label chooses while the group is enabled and
/// editable; otherwise the group is drawn at 70 % opacity and takes no click. While it takes clicks, Tab
/// also reaches the group: the arrow keys move a mark through its options and Space chooses the marked
/// one, as a click on it does.
class ChoiceGroupView : public WidgetView {
public:
    /// One option as drawn: where its mark and its label lie, and whether it shows chosen.
    struct Item {
        std::shared_ptr<OptionModel> option;
        QRectF mark;
        QRectF label;
        QString text;
        bool chosen = false;
        QRectF bounds() const { return mark.united(label); }
    };

    ChoiceGroupView(std::shared_ptr<ChoiceGroupModel> model, QWidget* parent = nullptr);
    ~ChoiceGroupView() override;

    /// The options of the last build, in this widget's coordinates.
    std::vector<Item> items() const;
    /// The error text shown under the options (none without one).
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool clickable() const { return m_clickable; }
    /// The colours of a chosen and an unchosen mark.
    QColor chosenColor() const { return m_chosen; }
    QColor unchosenColor() const { return m_unchosen; }
    /// The option the keys act on (from 0), or -1.
    int markedOption() const { return m_marked; }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    /// Whether the option shows chosen now.
    virtual bool isChosen(const OptionModel& option) const = 0;
    /// The size of the mark's square, and the padding around it (left, top, right, bottom).
    virtual double markSize() const = 0;
    virtual QMarginsF markPadding() const = 0;
    /// Paints the mark of `item` into `rect`.
    virtual void paintMark(QPainter& painter, const QRectF& rect, bool chosen) const = 0;
    /// The user chose `option`, shown chosen or not before the click.
    virtual void onTap(const std::shared_ptr<OptionModel>& option, bool chosen) = 0;
    /// Whether the group's margins and size constraints shape its view.
    virtual bool takesBoxSizes() const { return true; }

private:
    /// Brings the marked option into view in the scrolled areas around the group.
    void keepMarkInView();

    std::shared_ptr<ChoiceGroupModel> m_group;
    std::vector<std::shared_ptr<OptionModel>> m_options;
    std::vector<bool> m_chosenFlags;
    std::vector<QString> m_texts;
    std::optional<QString> m_errorText;
    bool m_clickable = false;
    int m_marked = -1;
    // Lies over the marked option, so that the areas around the group can bring that into view.
    QWidget* m_markSpot = nullptr;
    // The arrows moved the mark since the group took the focus: the marked option shows it, as when
    // Tab brought the focus (`showsFocus`).
    bool m_keysUsed = false;
    QColor m_chosen, m_unchosen, m_error;
    // The node that lays the options out in the last build (owned by the render tree).
    class RenderChoiceItems* m_box = nullptr;
};

} // namespace vyn
