#pragma once

#include "event/event.h"
#include "event/event_manager.h"
#include "views/scroll_controller.h"
#include "widgets/menu/menu_model.h"
#include "widgets/widget/widget_view.h"

#include <QImage>
#include <QTimer>

#include <memory>

namespace vyn {

class BusyModel;
class BusyView;
class ItemListView;
class MenuRowView;

/// Draws a tile menu: its tiles in rows of as many as the width holds (at least one), the rows
/// left-aligned in a column centred in the menu, scrolling vertically over the menu's colour. It takes
/// the page's `scroll` events.
class MenuView final : public WidgetView {
public:
    // The sizes of a desktop system.
    static constexpr double kTile = 250;
    static constexpr double kTilePadding = 10;
    static constexpr double kOuterPadding = 10;
    static constexpr double kMenuPadding = 25;
    static constexpr double kWidthPerTile = 270;

    MenuView(std::shared_ptr<MenuModel> model, QWidget* parent = nullptr);
    ~MenuView() override;

    MenuModel* menu() const { return m_menu.get(); }
    ScrollController& controller() { return m_controller; }
    /// How many tiles a row of a menu `width` wide holds.
    static int tilesPerRow(double width);
    int perRow() const { return m_perRow; }

    void onScroll(const EventPtr& event);
    /// The rows of tiles (only those in view have views), or null before the first build.
    ItemListView* rowList() const { return m_rows; }
    /// The tiles of row `index`, laid out in `row` over the width of `box`.
    std::unique_ptr<RenderBox> rowNode(MenuRowView& row, int index, const Size& box);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void onModelChange(const QString& property, const Value& value) override;
    void paintEvent(QPaintEvent* event) override;

private:
    WidgetView* rowView(int row, WidgetView* recycled, QWidget* parent);

    std::shared_ptr<MenuModel> m_menu;
    ScrollController m_controller;
    int m_hoverListener = 0;
    ItemListView* m_rows = nullptr;
    int m_perRow = 1;
    double m_width = 0;
    std::shared_ptr<BusyModel> m_busyModel;
    BusyView* m_busy = nullptr;
    EventSubscriptions m_events;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// One row of a menu's tiles, as its menu lays it out.
class MenuRowView final : public WidgetView {
public:
    MenuRowView(MenuView& owner, int row, QWidget* parent);
    void setRow(int row);
    /// The view of a tile of the row (made when first asked for, kept while the row shows it).
    std::unique_ptr<RenderBox> nodeOfChild(const std::shared_ptr<MenuItemModel>& item) {
        return childNode(item);
    }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    MenuView& m_owner;
    int m_row;
};

/// A tile: the item's picture, title and subtitle on a rounded card that lifts while hovered, or, for an
/// item with child elements, their views. A press runs the item's tap (its callback, else its click);
/// a long press its long-press callback. A disabled standard tile takes neither.
class MenuItemView final : public WidgetView {
public:
    static constexpr int kLongPressMs = 500;

    MenuItemView(std::shared_ptr<MenuItemModel> model, QWidget* parent = nullptr);

    MenuItemModel* item() const;
    bool custom() const;
    bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Whether a press acts: a custom tile always, a standard one while enabled.
    bool pressable() const;
    void onTap();
    /// Reads the tile's picture for `box` device pixels: at once when small, else on a worker.
    void readPicture(const QByteArray& bytes, const QSize& box);

    QTimer m_press;
    bool m_pressed = false;
    bool m_longPressed = false;
    bool m_hovered = false;
    /// The picture as last read, with the text it was read from and the box it was read for.
    QImage m_picture;
    /// The worker's read of a large picture, while it runs.
    QObject* m_reading = nullptr;
    const QChar* m_pictureOf = nullptr;
    QSize m_pictureBox;
};

/// Registers the views of the tile menu and its tiles with the view factory.
void registerMenuViews();

} // namespace vyn
