#pragma once

#include "views/gesture_recognizer.h"
#include "widgets/widget/widget_view.h"

#include <QColor>
#include <QMenu>
#include <QPointer>

#include <memory>
#include <vector>

namespace vyn {

class Observable;
class PopoverModel;
class RenderBox;

/// Draws a popover: its icon ("more_vert" without one) with the caption under it, in a button 50 high
/// that opens a menu of the entries of this build (48 high each); choosing one runs its event string.
/// A popover without entries draws nothing; a disabled one is drawn at half opacity and opens nothing.
class PopoverView final : public WidgetView {
public:
    static constexpr double kHeight = 50;
    static constexpr double kPadding = 5;
    static constexpr double kIconSize = 24;
    static constexpr double kCaptionSize = 10;
    static constexpr int kEntryHeight = 48;

    explicit PopoverView(std::shared_ptr<PopoverModel> model, QWidget* parent = nullptr);
    ~PopoverView() override;

    PopoverModel* popover() const;
    /// The labels of the entries of the last build.
    QStringList entryLabels() const;
    /// Opens the menu below the button (nothing when disabled or without entries).
    void openMenu();
    /// The open menu, or null.
    QMenu* menu() const { return m_menu; }
    /// Where the button lies in this widget (none when nothing is drawn).
    std::optional<QRectF> buttonRect() const { return rectOf(m_button); }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Entry {
        QString label;
        std::shared_ptr<Observable> onclick;
    };

    std::vector<Entry> m_entries;
    QColor m_iconColor;
    QColor m_captionColor;
    std::optional<QString> m_caption;
    bool m_enabled = true;
    RenderBox* m_button = nullptr;
    QPointer<QMenu> m_menu;
    GestureRecognizer m_taps;
};

} // namespace vyn
