/*
 * Draws the popover's button and opens its menu. build copies the entries, caption, colours and
 * enabled state out of the model and keeps a pointer to the leaf it returns; painting, the tap
 * filter and openMenu work from those copies and from buttonRect. The icon is the exception, read
 * from the model at paint time. A null m_button means that nothing is drawn, so there is nothing
 * to paint or tap.
 */
#include "widgets/popover/popover_view.h"

#include "layout/render_leaf.h"
#include "observable/color.h"
#include "observable/icon.h"
#include "observable/observables/string_observable.h"
#include "views/view_theme.h"
#include "widgets/popover/item/popover_item_model.h"
#include "widgets/popover/popover_model.h"
#include "widgets/text/font_service.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

QFont captionFont() {
    // build measures the caption with this font and paintEvent draws with it. Both must use the
    // same one, or the button's width no longer fits its text.
    QFont font(FontService::family(QStringLiteral("Roboto"), QStringLiteral("Roboto")));
    font.setPixelSize(int(PopoverView::kCaptionSize));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

// Writes a colour for a style sheet. Alpha is on the same 0 to 255 scale as the other channels, so
// black at half strength becomes rgba(0,0,0,128).
QString rgba(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

} // namespace

PopoverView::PopoverView(std::shared_ptr<PopoverModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    GestureRecognizer::Handlers handlers;
    handlers.onTap = [this] { openMenu(); };
    m_taps.setHandlers(std::move(handlers));
    // The filter runs for each event, so it sees the enabled state and the button of the latest
    // build. Presses beside the button, or while none is drawn, are not taken as taps.
    m_taps.attach(this, [this](const QMouseEvent& event) {
        const auto button = buttonRect();
        return m_enabled && event.button() == Qt::LeftButton && button && button->contains(event.position());
    });
    // The icon table may still be loading: the button is drawn again once it is there.
    if (IconTable::state() != IconTable::State::Loaded) {
        IconTable::load();
        // The table may finish loading after this view is gone; the QPointer is null by then and
        // the callback does nothing.
        QPointer<PopoverView> self(this);
        IconTable::whenLoaded([self] {
            if (self)
                self->markNeedsBuild();
        });
    }
}

PopoverView::~PopoverView() {
    // The menu is also a child widget, but deleting it here removes it while the view's members
    // still exist. If it is already gone the QPointer is null, and deleting null has no effect.
    delete m_menu;
}

PopoverModel* PopoverView::popover() const {
    return dynamic_cast<PopoverModel*>(model());
}

QStringList PopoverView::entryLabels() const {
    QStringList labels;
    for (const Entry& entry : m_entries)
        labels << entry.label;
    return labels;
}

std::unique_ptr<RenderBox> PopoverView::build(const BoxConstraints& constraints) {
    // The old leaf belongs to the build being replaced, so the pointer is dropped before any early
    // return can leave it dangling.
    m_button = nullptr;
    PopoverModel* model = popover();
    if (!model || !model->visible() || model->items().empty()) {
        // Without this, openMenu could still offer the entries of an earlier build on a popover
        // that is now hidden or empty.
        m_entries.clear();
        return offstage();
    }
    onLayout(constraints);
    m_entries.clear();
    for (const auto& item : model->items())
        m_entries.push_back({item->label(), item->onclick()});
    // A colour of the model's own applies to icon and caption alike; without one, each takes a
    // different theme colour.
    const auto argb = Color::of(model->color());
    m_iconColor = argb ? QColor::fromRgba(*argb) : ViewTheme::color(QStringLiteral("inversesurface"));
    m_captionColor = argb ? QColor::fromRgba(*argb) : ViewTheme::color(QStringLiteral("onbackground"));
    m_caption = model->label();
    m_enabled = model->enabled();
    if (m_enabled)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // The wider of icon and caption decides. Without a caption the button is 24 + 2 * 5 = 34 wide;
    // a caption of 41.3 is rounded up to 42 and gives 52.
    double width = kIconSize;
    if (m_caption)
        width = std::max(width, QFontMetricsF(captionFont()).horizontalAdvance(*m_caption));
    auto button = std::make_unique<RenderLeaf>(Size{std::ceil(width) + 2 * kPadding, kHeight});
    // This pointer does not own the leaf; ownership passes to the caller with the return.
    m_button = button.get();
    return button;
}

void PopoverView::paintEvent(QPaintEvent*) {
    const auto rect = buttonRect();
    if (!rect)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!m_enabled)
        painter.setOpacity(0.5);
    // The padded area is 50 - 10 = 40 high. With a caption line of 12, the icon starts (40 - 24 -
    // 12) / 2 = 2 below the padding and the caption 24 below that; without a caption the icon
    // starts 8 below the padding.
    const QRectF inner = rect->adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const double captionHeight = m_caption ? QFontMetricsF(captionFont()).height() : 0;
    // The icon and the caption form a column centred in the button.
    const double top = inner.top() + (inner.height() - kIconSize - captionHeight) / 2;
    PopoverModel* model = popover();
    Value icon = model ? model->icon() : Value();
    if (!Icon::of(icon))
        icon = IconTable::lookup(QStringLiteral("more_vert"));
    // If neither the model's icon nor the fallback gives a glyph, the caption is still drawn in
    // its usual place.
    if (const auto glyph = Icon::of(icon)) {
        QFont font(Icon::fontFamily());
        font.setPixelSize(int(kIconSize));
        painter.setFont(font);
        painter.setPen(m_iconColor);
        const char32_t codePoint = glyph->codePoint();
        // fromUcs4 turns a code point above U+FFFF into the surrogate pair QString needs; a single
        // QChar could not hold it.
        painter.drawText(QRectF(inner.center().x() - kIconSize / 2, top, kIconSize, kIconSize),
                         Qt::AlignCenter, QString::fromUcs4(&codePoint, 1));
    }
    if (m_caption) {
        painter.setFont(captionFont());
        painter.setPen(m_captionColor);
        painter.drawText(QRectF(inner.left(), top + kIconSize, inner.width(), captionHeight), Qt::AlignCenter,
                         *m_caption);
    }
}

void PopoverView::openMenu() {
    if (!m_enabled || m_entries.empty())
        return;
    // Each opening starts from a new menu, so no action of an earlier one remains.
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("popoverMenu"));
    const QColor background = ViewTheme::color(QStringLiteral("surfacevariant"));
    const QColor text = ViewTheme::color(QStringLiteral("onsecondarycontainer"));
    const QFontMetricsF metrics(m_menu->font());
    // Splits what the text leaves of the entry height between top and bottom: a font 17 high gives
    // 15.5, cut to 15. A font taller than 48 would give a negative padding, so it stops at 0.
    const int vertical = std::max(0, int((kEntryHeight - metrics.height()) / 2));
    m_menu->setStyleSheet(QStringLiteral("QMenu { background-color: %1; }"
                                         "QMenu::item { color: %2; padding: %3px 16px; }")
                              .arg(rgba(background), rgba(text))
                              .arg(vertical));
    // The menu holds a copy of the entries: a rebuild while it is open does not change it.
    for (const Entry& entry : m_entries) {
        // A menu takes "&" as the mark of a shortcut letter; the label shows as written.
        QAction* action =
            m_menu->addAction(QString(entry.label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The action holds its own reference, so the event string outlives a rebuild that clears
        // m_entries while the menu is open.
        const std::shared_ptr<Observable> onclick = entry.onclick;
        QPointer<PopoverView> self(this);
        connect(action, &QAction::triggered, this, [self, onclick] {
            // An entry without an event string only closes the menu.
            if (!self || !onclick)
                return;
            if (PopoverModel* model = self->popover())
                model->onClick(onclick);
        });
    }
    const auto button = buttonRect();
    const QPoint at = button ? mapToGlobal(button->bottomLeft().toPoint()) : mapToGlobal(QPoint(0, height()));
    // popup returns at once, unlike exec, so the choice arrives later through the triggered
    // signal.
    m_menu->popup(at);
}

} // namespace vyn
