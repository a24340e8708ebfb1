/*
 * Shows a menu as a scrolled list of rows, each with as many tiles as the width takes, and paints
 * the tiles. MenuView::build works out the tiles per row and gives ItemListView a delegate; the
 * list asks rowView for row widgets, and a row asks back through rowNode to lay out its slice of
 * the model's items. Rows depend on m_perRow and the items, so a change of either has to reach
 * them by a reload or a rebuild. A tile paints its card, picture and texts itself, and turns mouse
 * and keyboard presses into onTap, which runs a callback or the model's onClick.
 */
#include "widgets/menu/menu_view.h"

#include "event/event_manager.h"
#include "helper/log.h"
#include "helper/vector_picture.h"
#include "layout/render_viewport.h"
#include "layout/render_wrappers.h"
#include "observable/color.h"
#include "observable/icon.h"
#include "views/collection_events.h"
#include "views/pointer_hover.h"
#include "views/render_view_host.h"
#include "views/item_list_view.h"
#include "views/view_factory.h"
#include "views/view_theme.h"
#include "widgets/busy/busy_model.h"
#include "widgets/busy/busy_view.h"
#include "widgets/image/image_cache.h"
#include "widgets/widget/outside_picture.h"

#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace vyn {

namespace {

const QString kMenuViewCaller = QStringLiteral("menu.View");

// Takes the fallback when Color::of finds no colour in `value`, so callers may pass a model's
// value unchecked. The alpha of the colour is kept.
QColor menuColorOr(const Value& value, const QColor& fallback) {
    const auto argb = Color::of(value);
    return argb ? QColor::fromRgba(*argb) : fallback;
}

/// A picture of at most this many pixels is read when its tile is painted; a larger one by a worker.
constexpr qint64 kPixelsReadOnPaint = 1024 * 1024;

/// A tile's bitmap, or why there is none.
struct TilePicture {
    // Null when nothing was read; the tile then leaves the picture's place empty.
    QImage image;
    // Also empty for bytes no reader takes, so an empty error does not prove that there is an
    // image.
    QString error;
};

/// A tile's bitmap read for a box of `box` device pixels, on any thread. A larger picture is scaled
/// down as it is read, so that one of thousands of pixels a side needs no more memory than the tile
/// shows. None for bytes no reader takes, or a picture over the side limit of pictures from outside.
TilePicture readTilePicture(const QByteArray& bytes, const QSize& box) {
    const std::unique_ptr<OutsidePicture::Reader> picture = OutsidePicture::reader(bytes);
    if (!picture)
        return {};
    QImageReader& reader = picture->reader;
    const QSize size = reader.size();
    if (size.isValid()) {
        // Tested on the size the picture states, before any pixel is decoded, so a picture over
        // the limit costs no memory for its bitmap.
        if (size.width() > ImageCache::kMaxSide || size.height() > ImageCache::kMaxSide)
            return {{},
                    QStringLiteral("A tile's picture of %1x%2 pixels is larger than the limit of %3 a side")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(ImageCache::kMaxSide)};
        // Scaled to the box even out of proportion, as the tile draws it into a square: 4000x1000
        // for a box of 96x96 is read as 96x96. A smaller picture keeps its size and is stretched
        // when painted.
        if (size.width() > box.width() || size.height() > box.height())
            reader.setScaledSize(box);
    }
    TilePicture read{reader.read(), {}};
    if (read.image.isNull())
        read.error = QStringLiteral("A tile's picture could not be read: ") + reader.errorString();
    return read;
}

/// The number of pixels the picture in `bytes` says it has; 0 when it says none.
qint64 pixelsOf(const QByteArray& bytes) {
    const std::unique_ptr<OutsidePicture::Reader> picture = OutsidePicture::reader(bytes);
    const QSize size = picture ? picture->reader.size() : QSize();
    // Widened before multiplying: 50000 x 50000 is 2,500,000,000, more than a 32-bit int holds.
    return size.isValid() ? qint64(size.width()) * size.height() : 0;
}

} // namespace

// ---- A row of tiles

MenuRowView::MenuRowView(MenuView& owner, int row, QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_owner(owner)
    , m_row(row) {}

void MenuRowView::setRow(int row) {
    if (row == m_row)
        return;
    m_row = row;
    markNeedsBuild();
}

std::unique_ptr<RenderBox> MenuRowView::build(const BoxConstraints& constraints) {
    const Size box = constraints.biggest();
    // An unbounded width becomes 0, because rowNode makes a tight constraint of it. The height is
    // handed on but not used there: rowNode works out its own.
    return m_owner.rowNode(*this, m_row, {std::isfinite(box.width) ? box.width : 0, box.height});
}

// ---- The menu

MenuView::MenuView(std::shared_ptr<MenuModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_menu(std::move(model)) {
    if (m_events.attach(m_menu.get())) {
        const std::weak_ptr<bool> alive = m_alive;
        m_events.add(EventTypes::scroll, {this, QStringLiteral("onScroll")},
                     [this, alive](const EventPtr& event) {
                         if (!alive.expired())
                             onScroll(event);
                     });
    }
    // After every move of the tiles the one under the pointer is the hovered one.
    m_hoverListener = m_controller.addListener([this] { hoverUnderPointer(*this); });
}

// Qt deletes child widgets only in the base class's destructor, when the members of this class are
// already gone. What the rows use of them has to be let go here, in this order.
MenuView::~MenuView() {
    // The tiles go with the scrolled area below, which may tell of a last move.
    m_controller.removeListener(m_hoverListener);
    *m_alive = false;
    m_events.clear();
    // The rows follow the controller: they go before it does.
    delete m_rows;
    if (m_busyModel)
        m_busyModel->dispose();
}

int MenuView::tilesPerRow(double width) {
    const double per = std::floor((width - 2 * kMenuPadding) / kWidthPerTile);
    // The finite test guards the cast, as infinity has no int value. The answer is at least 1
    // because callers divide by it. A width of both side paddings and 3.7 tile widths gives 3, and
    // a width too small for one tile still gives 1.
    return std::isfinite(per) && per >= 1 ? int(std::min(per, 10000.0)) : 1;
}

void MenuView::onScroll(const EventPtr& event) {
    scrollCollectionBy(event, &m_controller, &m_controller, kMenuViewCaller);
}

WidgetView* MenuView::rowView(int row, WidgetView* recycled, QWidget* parent) {
    const int per = m_perRow;
    const int count = int(m_menu->items().size());
    // With 7 items and 3 per row, row 2 starts at item 6 and exists; row 3 would start at 9 and
    // gets no view.
    if (row < 0 || row * per >= count)
        return nullptr;
    if (auto* view = dynamic_cast<MenuRowView*>(recycled)) {
        view->setRow(row);
        // Needed besides setRow, which does nothing for an unchanged index although other items
        // may now stand behind it.
        view->markNeedsBuild();
        return view;
    }
    return new MenuRowView(*this, row, parent);
}

std::unique_ptr<RenderBox> MenuView::rowNode(MenuRowView& row, int index, const Size& box) {
    const auto& items = m_menu->items();
    const int count = int(items.size());
    const int per = m_perRow;
    // Rounded up: 7 items at 3 per row give (7 + 2) / 3 = 3 rows, so row 2 is the last and gets
    // the bottom padding. A single row is both first and last and gets both paddings.
    const int rows = (count + per - 1) / per;
    // Two items where five would fit make a block two tiles wide, which is centred as a pair. With
    // more than one row the block is a full row wide, so a last row that is not full starts under
    // the first column.
    const double columnWidth = std::min(count, per) * kWidthPerTile;
    // The first and the last row hold the menu's padding above and below the tiles.
    const double top = index == 0 ? kMenuPadding : 0;
    const double height = kWidthPerTile + top + (index == rows - 1 ? kMenuPadding : 0);
    auto layers = std::make_unique<RenderLayers>();
    layers->addLayer(
        std::make_unique<RenderConstrainedBox>(BoxConstraints::tight({box.width, height}), emptyBox()));
    // Row 2 of 7 items at 3 per row runs from 6 to min(7, 9), which is one tile.
    for (int k = index * per; k < std::min(count, index * per + per); ++k) {
        // An item without a node leaves a gap and does not shift the others, since a tile's place
        // follows from its index alone.
        std::unique_ptr<RenderBox> tile = row.nodeOfChild(items[size_t(k)]);
        if (!tile)
            continue;
        // Centred in the width the tiles get, which the scroll bar beside them narrows.
        layers->addLayer(std::move(tile), [k, per, columnWidth, top](const Size& size) {
            // Half of what the tiles and side paddings leave over. It is never negative, so in a
            // row too narrow for them the tiles start at the left padding and run past the right
            // edge.
            const double left =
                std::max(0.0, (size.width - columnWidth - 2 * kMenuPadding) / 2) + kMenuPadding;
            return Rect{left + (k % per) * kWidthPerTile, top, kWidthPerTile, kWidthPerTile};
        });
    }
    return layers;
}

std::unique_ptr<RenderBox> MenuView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    MenuModel& model = *m_menu;
    // Returns before the list is made, so m_rows stays null until the menu is first built visible.
    if (!model.visible())
        return std::make_unique<RenderConstrainedBox>(BoxConstraints::tight({0, 0}), emptyBox());
    m_width = constraints.hasBoundedWidth() ? constraints.maxWidth : model.myMaxWidthOrDefault();
    const int perRow = tilesPerRow(m_width);
    ItemListView::Options options;
    options.axis = Axis::vertical;
    // Rows of tiles, the first and the last a padding longer: only the rows in view have tiles.
    options.measured = true;
    options.itemExtent = kWidthPerTile;
    options.controller = &m_controller;
    // Made once and kept over later builds, so `options` counts only the first time. The
    // delegate's functions read the items and m_perRow when called and so see later values.
    if (!m_rows) {
        ItemListView::Delegate delegate;
        delegate.count = [this] {
            const int count = int(m_menu->items().size());
            return (count + m_perRow - 1) / m_perRow;
        };
        delegate.viewFor = [this](int row, WidgetView* recycled, QWidget* parent) {
            return rowView(row, recycled, parent);
        };
        m_rows = new ItemListView(options, delegate, this);
    }
    // m_perRow is set before the reload, because the delegate counts rows with it. Going from 3 to
    // 4 per row turns 7 tiles from 3 rows into 2, and a row index then stands for other tiles.
    if (perRow != m_perRow) {
        m_perRow = perRow;
        m_rows->reload();
    }
    // The tiles of every row are laid out again: the items or the width may have changed.
    for (QWidget* child : m_rows->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* row = dynamic_cast<MenuRowView*>(child))
            row->markNeedsBuild();
    m_rows->markNeedsBuild();
    if (!m_busy) {
        // Belongs to this view and not to the template, so the destructor disposes it.
        m_busyModel = std::make_shared<BusyModel>(&model, BusyModel::overlayOf(model));
        m_busy = new BusyView(m_busyModel, this);
    }
    auto layers = std::make_unique<RenderLayers>(true);
    layers->addLayer(m_rows->mount());
    layers->addLayer(
        m_busy->mount(),
        [](const Size& size) {
            return Rect{0, 0, size.width, size.height};
        },
        true);
    return addMargins(applyConstraints(std::move(layers), model.constraints()), model.marginTop(),
                      model.marginRight(), model.marginBottom(), model.marginLeft());
}

// MenuModel::setItems sends `list`. Before the first visible build there is no list to reload, and
// build then reads the current items anyway.
void MenuView::onModelChange(const QString& property, const Value& value) {
    // Other items: the rows are fitted to them again.
    if (property == QLatin1String("list") && m_rows)
        m_rows->reload();
    WidgetView::onModelChange(property, value);
}

void MenuView::paintEvent(QPaintEvent* event) {
    {
        // The block ends this painter before the base class paints: Qt allows one active painter
        // on a widget at a time.
        QPainter painter(this);
        painter.fillRect(rect(),
                         menuColorOr(m_menu->color(), ViewTheme::color(QStringLiteral("background"))));
    }
    WidgetView::paintEvent(event);
}

// ---- A tile

MenuItemView::MenuItemView(std::shared_ptr<MenuItemModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    m_press.setSingleShot(true);
    m_press.setInterval(kLongPressMs);
    QObject::connect(&m_press, &QTimer::timeout, this, [this] {
        // Tested when the time is up, not when the press began, as the tile may have been disabled
        // in between.
        MenuItemModel* model = item();
        if (!model || custom() || !model->enabled() || !model->onLongPressCallback())
            return;
        // Set before the callback runs, so that mouseReleaseEvent does not count the same press as
        // a tap as well.
        m_longPressed = true;
        model->onLongPressCallback()();
    });
}

MenuItemModel* MenuItemView::item() const {
    return dynamic_cast<MenuItemModel*>(model());
}

// True for an item with children, which are shown in place of its icon and texts. Such a tile
// skips the tap and long-press callbacks, and pressable() lets it be pressed even when disabled.
bool MenuItemView::custom() const {
    const MenuItemModel* model = item();
    return model && model->hasChildList() && !model->children().empty();
}

std::unique_ptr<RenderBox> MenuItemView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    MenuItemModel* model = item();
    if (!model || !model->visible())
        return std::make_unique<RenderConstrainedBox>(BoxConstraints::tight({0, 0}), emptyBox());
    setCursor(pressable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A tile is a button: Tab reaches it, and Space or Return presses it.
    setFocusPolicy(pressable() ? Qt::TabFocus : Qt::NoFocus);
    const double side = MenuView::kTile + 2 * MenuView::kOuterPadding;
    // The box stays empty because paintEvent draws the picture and texts of a plain tile; it only
    // claims the tile's square.
    if (!custom())
        return std::make_unique<RenderConstrainedBox>(BoxConstraints::tight({side, side}), emptyBox());
    std::unique_ptr<RenderBox> content = childrenNode(*model);
    if (!content)
        content = emptyBox();
    // Both paddings together keep the children within the same inner area that paintEvent uses for
    // a plain tile's column.
    return std::make_unique<RenderConstrainedBox>(
        BoxConstraints::tight({side, side}),
        std::make_unique<RenderPadding>(EdgeInsets::all(MenuView::kOuterPadding + MenuView::kTilePadding),
                                        std::make_unique<RenderAlign>(Alignment::center(), std::nullopt,
                                                                      std::nullopt, std::move(content))));
}

void MenuItemView::paintEvent(QPaintEvent* event) {
    MenuItemModel* model = item();
    if (!model || !model->visible()) {
        WidgetView::paintEvent(event);
        return;
    }
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF card = QRectF(rect()).adjusted(MenuView::kOuterPadding, MenuView::kOuterPadding,
                                                    -MenuView::kOuterPadding, -MenuView::kOuterPadding);
        const double radius = model->radius();
        QPainterPath shape;
        shape.addRoundedRect(card, radius, radius);
        const bool background = model->hasBackgroundImage();
        // Tab brought the keyboard here: the tile looks as it does under the pointer.
        const bool lit = m_hovered || showsFocus();
        const QColor onSecondary = ViewTheme::color(QStringLiteral("onsecondary"));
        if (custom()) {
            if (lit)
                painter.fillPath(shape, background ? onSecondary : QColor(255, 255, 255, 26));
        } else {
            if (lit) {
                QColor shadow = ViewTheme::color(QStringLiteral("shadow"));
                if (!shadow.isValid())
                    shadow = Qt::black;
                // A background in the darker half of the lightness scale, 0 to 255, gets the
                // denser shadow.
                shadow.setAlphaF(ViewTheme::color(QStringLiteral("background")).lightness() < 128 ? 0.75
                                                                                                  : 0.25);
                // The shadow and the light come before the card, whose opaque fill leaves only
                // their shifted edges: 4 pixels of shadow at the right and bottom, 2 of light at
                // the left and top.
                painter.fillPath(shape.translated(4, 4), shadow);
                QColor light = onSecondary;
                light.setAlphaF(0.75);
                painter.fillPath(shape.translated(-2, -2), light);
            }
            // Over a background image the card is a white veil, 102 of 255 or 40 percent, which
            // thins to 51 or 20 percent when lit.
            QColor fill =
                background ? QColor(255, 255, 255, 102) : ViewTheme::color(QStringLiteral("surface"));
            if (lit)
                fill = background ? QColor(255, 255, 255, 51) : onSecondary;
            painter.fillPath(shape, fill);
            // Set after the card is filled, so only the picture and the texts of a disabled tile
            // fade.
            if (!model->enabled())
                painter.setOpacity(0.38);
            // The picture, the title and the subtitle in a column centred in the card.
            const QRectF inner = card.adjusted(MenuView::kTilePadding, MenuView::kTilePadding,
                                               -MenuView::kTilePadding, -MenuView::kTilePadding);
            const QColor primary = ViewTheme::color(QStringLiteral("primary"));
            QFont titleFont;
            titleFont.setPixelSize(int(std::max(1.0, model->fontsize().value_or(16))));
            QFont subtitleFont;
            // Four below the title's size: 20 gives 16, and unset gives 12 beside a title of 16.
            // The floor of 1 is there because a font takes no pixel size of 0 or less, as a size
            // of 4 would give.
            subtitleFont.setPixelSize(int(std::max(1.0, model->fontsize() ? *model->fontsize() - 4 : 12)));
            const QFontMetricsF titleMetrics(titleFont);
            const QFontMetricsF subtitleMetrics(subtitleFont);
            const auto glyph = Icon::of(model->icon());
            const bool image = model->image().has_value();
            // An image wins over an icon and is drawn at 48 whatever iconsize says. With neither
            // the height is 0, and the gap below it goes too.
            const double pictureHeight = image ? 48 : glyph ? model->iconsize() : 0;
            const auto title = model->title();
            const auto subtitle = model->subtitle();
            // A title too long for the tile wraps like the subtitle, so neither end of it is cut off.
            const auto wrapped = [&](const QFontMetricsF& metrics, const std::optional<QString>& text) {
                // Measured with the width and flags used for drawing below, so that the text
                // breaks into the same lines there.
                return text ? metrics.boundingRect(QRectF(0, 0, inner.width(), inner.height()),
                                                   Qt::TextWordWrap | Qt::AlignHCenter, *text)
                            : QRectF();
            };
            const QRectF titleBox = wrapped(titleMetrics, title);
            const QRectF subtitleBox = wrapped(subtitleMetrics, subtitle);
            // Must add up the same steps by which `y` moves below. An image, a title 20 high and a
            // subtitle 15 high make 48 + 10 + 20 + 10 + 15 = 103, so the column starts 51.5 above
            // the centre.
            double height = pictureHeight + (pictureHeight > 0 ? 10 : 0);
            if (title)
                height += titleBox.height() + 10;
            if (subtitle)
                height += subtitleBox.height();
            double y = inner.center().y() - height / 2;
            if (image) {
                const QRectF at(inner.center().x() - 24, y, 48, 48);
                const DataUri& data = *model->image();
                if (data.mimeType == QLatin1String("image/svg+xml")) {
                    // Vector data is parsed at each paint and drawn straight into its box, so it
                    // needs no bitmap kept for one size.
                    QSvgRenderer svg(VectorPictures::selfContained(data.contentAsBytes()));
                    if (svg.isValid())
                        svg.render(&painter, at);
                } else {
                    // Read once for the size it is drawn at, not at every paint and at its full size.
                    const QSize box = (at.size() * devicePixelRatioF()).toSize();
                    // The picture is told by the address of its data, not by comparing bytes. The
                    // box counts too: at a pixel ratio of 1.5 it is 72 pixels a side, and on a
                    // screen with another ratio the picture is read again.
                    if (m_pictureOf != data.data.constData() || m_pictureBox != box) {
                        // Noted before reading, so a picture that failed or is still with a worker
                        // is not started again by the next paint.
                        m_pictureOf = data.data.constData();
                        m_pictureBox = box;
                        readPicture(data.contentAsBytes(), box);
                    }
                    // Null while a worker reads and after a failure. The place stays reserved, so
                    // the texts do not jump when the picture arrives.
                    if (!m_picture.isNull())
                        painter.drawImage(at, m_picture);
                }
                y += 48 + 10;
            } else if (glyph) {
                const double size = model->iconsize();
                QFont font(Icon::fontFamily());
                font.setPixelSize(int(std::max(1.0, size)));
                // Keeps the icon's opacity from reaching the title and subtitle.
                painter.save();
                painter.setFont(font);
                painter.setPen(menuColorOr(model->iconcolor(), primary));
                // Multiplied, so that a disabled tile's icon fades further: 0.38 with an
                // iconopacity of 0.5 gives 0.19.
                if (const auto opacity = model->iconopacity())
                    painter.setOpacity(painter.opacity() * std::clamp(*opacity, 0.0, 1.0));
                // Kept as 32 bits because an icon may lie beyond the 16-bit range; fromUcs4 then
                // makes the surrogate pair QString needs.
                const char32_t codePoint = glyph->codePoint();
                painter.drawText(QRectF(inner.left(), y, inner.width(), size), Qt::AlignCenter,
                                 QString::fromUcs4(&codePoint, 1));
                painter.restore();
                y += size + 10;
            }
            const QColor fontColor =
                menuColorOr(model->fontcolor(), background ? QColor(Qt::black) : primary);
            if (title) {
                painter.setFont(titleFont);
                painter.setPen(fontColor);
                painter.drawText(QRectF(inner.left(), y, inner.width(), titleBox.height()),
                                 Qt::TextWordWrap | Qt::AlignHCenter, *title);
                y += titleBox.height() + 10;
            }
            if (subtitle) {
                painter.setFont(subtitleFont);
                painter.setPen(menuColorOr(model->fontcolor(),
                                           background ? QColor(Qt::black)
                                                      : ViewTheme::color(QStringLiteral("onbackground"))));
                painter.drawText(QRectF(inner.left(), y, inner.width(), subtitleBox.height()),
                                 Qt::TextWordWrap | Qt::AlignHCenter, *subtitle);
            }
        }
    }
    WidgetView::paintEvent(event);
}

// Called while painting: a small picture is in m_picture on return and is drawn in the same paint,
// a large one arrives later and asks for another paint.
void MenuItemView::readPicture(const QByteArray& bytes, const QSize& box) {
    // Cleared first, so the former picture is not shown in the new one's place while that is read.
    m_picture = QImage();
    // A read for an earlier picture is no longer wanted: its result is dropped with its watcher.
    delete m_reading;
    m_reading = nullptr;
    const auto show = [this](const TilePicture& read) {
        if (!read.error.isEmpty())
            Log::warning(read.error, kMenuViewCaller);
        m_picture = read.image;
    };
    // The limit is 1,048,576 pixels: 1000x1000 is read here, 1100x1000 by a worker. A picture that
    // states no size counts as 0 and is read here too.
    if (pixelsOf(bytes) <= kPixelsReadOnPaint) {
        show(readTilePicture(bytes, box));
        return;
    }
    // Reading a picture of millions of pixels takes long even when scaled: the window goes on meanwhile.
    auto* watcher = new QFutureWatcher<TilePicture>(this);
    m_reading = watcher;
    // Runs on the thread of the watcher, which is the window's, so m_picture needs no lock.
    QObject::connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, show] {
        show(watcher->result());
        // Forgotten here, or a later readPicture would delete a watcher already gone. The watcher
        // itself goes by deleteLater because this runs inside its own signal.
        m_reading = nullptr;
        watcher->deleteLater();
        update();
    });
    // Started only after the signal is connected, so its end cannot be missed. The task has its
    // own copies of the arguments and touches no widget, so it may outlast the tile.
    watcher->setFuture(QtConcurrent::run(&ImageCache::instance().workers(), readTilePicture, bytes, box));
}

bool MenuItemView::pressable() const {
    const MenuItemModel* model = item();
    return model && (custom() || model->enabled());
}

void MenuItemView::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton && pressable();
    m_longPressed = false;
    // A press the tile does not take is left unaccepted, and Qt offers it to the parent widget.
    event->setAccepted(m_pressed);
    if (m_pressed)
        m_press.start();
}

void MenuItemView::mouseReleaseEvent(QMouseEvent* event) {
    // Stopped first, so that a press shorter than kLongPressMs never becomes a long press.
    m_press.stop();
    // The exchange clears the flag whatever the outcome. A release without a press taken here,
    // after a long press or outside the tile is no tap.
    if (!std::exchange(m_pressed, false) || m_longPressed || !rect().contains(event->position().toPoint()))
        return;
    onTap();
}

void MenuItemView::onTap() {
    MenuItemModel* model = item();
    if (!model || model->isDisposed())
        return;
    WidgetModel::unfocus();
    if (!custom() && model->onTapCallback()) {
        // The callback may replace the tiles, this one included.
        const MenuItemModel::Callback callback = model->onTapCallback();
        callback();
        return;
    }
    // The model is a parameter and not a capture: a coroutine's frame keeps its parameters, while
    // captures would die with this temporary lambda at the first suspension. So the model lives
    // until onClick is done, even if the tile goes.
    [](std::shared_ptr<WidgetModel> owner) -> QCoro::Task<> {
        co_await static_cast<MenuItemModel&>(*owner).onClick();
    }(model->shared_from_this());
}

void MenuItemView::setHovered(bool hovered) {
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
}

void MenuItemView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Acts when the key goes down, and leaves out auto-repeat so that a key held down is one tap.
    // Other keys go on to the base class.
    if (pressable() && !event->isAutoRepeat() &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        onTap();
        return;
    }
    WidgetView::keyPressEvent(event);
}

void MenuItemView::enterEvent(QEnterEvent* event) {
    setHovered(true);
    WidgetView::enterEvent(event);
}

void MenuItemView::leaveEvent(QEvent* event) {
    setHovered(false);
    WidgetView::leaveEvent(event);
}

// MenuRowView is not registered, since a row has no model and is made by rowView.
void registerMenuViews() {
    ViewFactory::registerView<MenuModel, MenuView>();
    ViewFactory::registerView<MenuItemModel, MenuItemView>();
}

} // namespace vyn
