#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QStyledItemDelegate>

#include <memory>

class QPainter;

namespace vyn {

class OptionModel;
class WidgetModel;

/// Paints an option's label where the option is a row of a list (the select's menu, the typeahead's
/// suggestions): its icons as glyphs in their colours and sizes and its texts in their colours, in
/// order from the left, as the label's own views show them in a field.
class OptionLabelPainter {
public:
    /// The width the label takes in `font`.
    static double width(const WidgetModel& label, const QFont& font);
    /// Paints `label` into `area`, vertically centred; `text` is the colour of texts that have none.
    static void paint(QPainter& painter, const WidgetModel& label, const QRectF& area, const QFont& font,
                      const QColor& text);
};

/// The rows of a list whose items stand for options (the model answers `optionRole` with the option's
/// address): each row draws its option's label through `OptionLabelPainter`.
class OptionLabelDelegate final : public QStyledItemDelegate {
public:
    /// The role under which the list's model gives the row's `OptionModel*` (as a quintptr).
    static constexpr int optionRole = Qt::UserRole + 7;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    /// Rows with room around their labels, as a finger needs them.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace vyn
