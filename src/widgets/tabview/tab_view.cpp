/*
 * Draws the tab view and turns events and taps into calls on its TabModel, which holds the tabs
 * and the index. Open, close, back and refresh events reach handlers registered on the model,
 * while close and back raised inside a tab are caught on that tab's page. Closing runs as a
 * coroutine: the forms of the page are asked first, and the model drops the tab after they agree,
 * so the view or the tabs may have changed by the time it resumes. Each build brings the listeners
 * and page views in line with the model's tabs, then lays out the shown page, the bar and the list
 * button. The bar and the button keep no copy of the tabs and read the model when they paint or
 * are tapped.
 */
#include "widgets/tabview/tab_view.h"

#include "event/event_manager.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "layout/render_viewport.h"
#include "layout/render_wrappers.h"
#include "phrase/phrases.h"
#include "system/system.h"
#include "views/render_view_host.h"
#include "views/view_factory.h"
#include "views/view_theme.h"
#include "widgets/form/form_view.h"
#include "widgets/framework/framework_model.h"
#include "widgets/modal/modal_model.h"

#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>
#include <QWidgetAction>

#include <cmath>

namespace vyn {

namespace {

// Each name is paired with `this` to identify a listener. The destructor takes the page listeners
// off with the same pair they were registered with, so the two places must use the same constant.
const QString kTabOnOpen = QStringLiteral("onOpen");
const QString kTabOnClose = QStringLiteral("onClose");
const QString kTabOnBack = QStringLiteral("onBack");
const QString kTabOnRefresh = QStringLiteral("onRefresh");
const QString kTabOnTabClose = QStringLiteral("onTabClose");

// The theme colour `role`, or `fallback` when the theme gives no valid colour for it:
// tabColor("surfacevariant", "surface") paints with "surface" in a theme that lacks the first.
QColor tabColor(const char* role, const char* fallback) {
    const QColor color = ViewTheme::color(QLatin1String(role));
    return color.isValid() ? color : ViewTheme::color(QLatin1String(fallback));
}

/// `until` of a close or back event: 1 when absent; none when it is no whole number.
std::optional<int> tabCloseCount(const EventPtr& event) {
    const std::optional<QString> until = event->parameter(QStringLiteral("until"));
    if (!until)
        return 1;
    const std::optional<qint64> count = S::toInt(Value(*until));
    // The upper limit keeps the 64-bit number within an int before the cast below. With `until` at
    // 2 the result is 2; at 0 it is 0, so the event is taken but no tab closes; at -1 it is none,
    // and the callers leave the event unhandled.
    if (!count || *count < 0 || *count > 1000000)
        return std::nullopt;
    return int(*count);
}

/// The tabs side by side, each with its title and, when it may be closed, a close button; the shown tab
/// stands out. A tap on a tab shows it; on its close button, closes it.
class TabBarView final : public WidgetView {
public:
    TabBarView(TabView& owner, QWidget* parent)
        : WidgetView(nullptr, parent)
        , m_owner(owner) {
        // Without tracking, Qt reports pointer moves to a widget only while a button is held.
        setMouseTracking(true);
        setObjectName(QStringLiteral("tabBar"));
    }

    // The bar's width is shared equally: at 600 wide with four tabs each gets 150, and position 2
    // starts at 300. The count is taken as at least 1 so that an empty bar doesn't divide by zero.
    QRectF tabRect(int position) const {
        const int count = std::max(1, m_owner.tabs()->count());
        const double width = double(this->width()) / count;
        return QRectF(position * width, 0, width, height());
    }
    // A 26 by 26 square, centred in height and ending 5 before the tab's right edge. For a tab
    // from 0 to 150 it spans 119 to 145. Painting and hit testing both use it, so the cross is
    // drawn where a tap closes. None for a position outside the tabs or a tab that may not be
    // closed.
    std::optional<QRectF> closeRect(int position) const {
        const auto& tabs = m_owner.tabs()->tabs();
        if (position < 0 || position >= int(tabs.size()) || !TabModel::closeable(tabs[size_t(position)].key))
            return std::nullopt;
        const QRectF tab = tabRect(position);
        return QRectF(tab.right() - 5 - 26, tab.center().y() - 13, 26, 26);
    }
    // Neighbouring rectangles share an edge, and QRectF counts its edges as inside, so a point
    // exactly on the border goes to the left tab, the first one found.
    std::optional<int> positionAt(const QPointF& point) const {
        for (int i = 0; i < m_owner.tabs()->count(); ++i)
            if (tabRect(i).contains(point))
                return i;
        return std::nullopt;
    }

protected:
    // There is nothing to lay out: the bar is drawn wholly in paintEvent.
    std::unique_ptr<RenderBox> build(const BoxConstraints&) override { return emptyBox(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(bar, tabColor("surfacevariant", "surface"));
        const auto& tabs = m_owner.tabs()->tabs();
        // While no tab is chosen the first is marked, matching the page that pageOnView puts on
        // view.
        const int shown = m_owner.tabs()->index().value_or(0);
        for (int i = 0; i < int(tabs.size()); ++i) {
            const QRectF tab = tabRect(i);
            if (i == shown) {
                // Rounded at the top, square at the bottom.
                QPainterPath marker;
                // Both shapes are the marker: where they overlap is filled too.
                marker.setFillRule(Qt::WindingFill);
                marker.addRoundedRect(tab, 14, 14);
                marker.addRect(tab.adjusted(0, tab.height() / 2, 0, 0));
                painter.fillPath(marker.simplified(), ViewTheme::color(QStringLiteral("surface")));
            }
            const auto close = closeRect(i);
            // The 36 kept free on the right is the close button's 26 with 5 on each side of it; a
            // tab without one keeps the same 8 as on the left.
            QRectF text = tab.adjusted(8, 0, close ? -36 : -8, 0);
            painter.setPen(i == shown ? ViewTheme::color(QStringLiteral("onbackground"))
                                      : tabColor("onsurfacevariant", "onsurface"));
            // The clip stops a long title from running into the close button or the next tab.
            // Restoring the painter lifts it again, since the cross lies outside the text's
            // rectangle.
            painter.save();
            painter.setClipRect(text);
            painter.drawText(text, Qt::AlignCenter, TabModel::titleOf(tabs[size_t(i)].key));
            painter.restore();
            if (close) {
                painter.setPen(QPen(tabColor("onsurfacevariant", "onsurface"), 2));
                const QRectF cross = close->adjusted(8, 8, -8, -8);
                painter.drawLine(cross.topLeft(), cross.bottomRight());
                painter.drawLine(cross.topRight(), cross.bottomLeft());
            }
        }
    }

    // Accepting the press keeps it from going on to the parent widget and makes this widget the
    // one that receives the release, where the tap is acted on.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const auto position = positionAt(event->position());
        if (!position || event->button() != Qt::LeftButton)
            return;
        // The close button lies inside its tab, so it has to be tested first; otherwise a tap on
        // it would merely show the tab.
        if (const auto close = closeRect(*position); close && close->contains(event->position())) {
            m_owner.closeFromButton(*position);
            return;
        }
        m_owner.tabs()->setIndex(Value(qint64(*position)));
    }

    bool event(QEvent* event) override {
        // The bar is one widget for all tabs, so the tip is chosen by the pointer's place. It
        // gives the full key, where the bar itself shows the title, possibly cut off.
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            if (const auto position = positionAt(help->pos()))
                QToolTip::showText(help->globalPos(), m_owner.tabs()->tabs()[size_t(*position)].key, this);
            else
                QToolTip::hideText();
            return true;
        }
        return WidgetView::event(event);
    }

private:
    TabView& m_owner;
};

/// An entry of the tab list: 48 high, its text in its own colour and size. It stands for its menu
/// action: a click triggers the action, as Return does once the arrow keys have reached the entry, and
/// the entry is marked while the pointer or the keyboard is on it.
class TabListEntry final : public QWidget {
public:
    TabListEntry(const QString& text, const QColor& color, int size, QAction* action, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
        , m_color(color)
        , m_action(action) {
        QFont font = this->font();
        font.setPixelSize(size);
        setFont(font);
        setMouseTracking(true);
        setMinimumHeight(int(TabView::kListEntryHeight));
        // The 32 is the 16 left free on each side when the text is painted: a text 100 wide asks
        // for 132.
        setMinimumWidth(QFontMetrics(font).horizontalAdvance(text) + 32);
    }
    const QColor& color() const { return m_color; }
    /// Whether the entry is the one the pointer or the keyboard is on.
    bool marked() const {
        // The menu's active action follows the arrow keys even when the pointer is elsewhere, so
        // both signs are checked. An entry whose parent is no QMenu is marked by the pointer
        // alone.
        const auto* menu = qobject_cast<const QMenu*>(parentWidget());
        return underMouse() || (menu && m_action && menu->activeAction() == m_action);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (marked())
            painter.fillRect(rect(), tabColor("surfacevariant", "surface"));
        painter.setPen(m_color);
        painter.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }
    // marked() is read while painting, so entering and leaving must ask for a repaint or the mark
    // would appear late or linger.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the entry cancels the click. The action is held by a QPointer, which
        // turns null if the action is deleted before its entry.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
            m_action->trigger();
    }

private:
    QString m_text;
    QColor m_color;
    // Not owned: the action owns this entry as its default widget.
    QPointer<QAction> m_action;
};

/// The round button that lists the tabs: "Close other tabs", then one entry per tab.
class TabListButton final : public WidgetView {
public:
    TabListButton(TabView& owner, QWidget* parent)
        : WidgetView(nullptr, parent)
        , m_owner(owner) {
        setObjectName(QStringLiteral("tabButton"));
        setToolTip(QStringLiteral("Show tab list"));
        setCursor(Qt::PointingHandCursor);
    }

    /// The entries of the list, as (value, text).
    std::vector<std::pair<int, QString>> entries() const {
        // The value -1 stands for "Close other tabs" and can't clash with a tab, whose value is
        // its position from 0 up. Two tabs therefore give the values -1, 0 and 1, which
        // onButtonTap tells apart.
        std::vector<std::pair<int, QString>> out{{-1, QStringLiteral("Close other tabs")}};
        const auto& tabs = m_owner.tabs()->tabs();
        for (std::size_t i = 0; i < tabs.size(); ++i)
            out.emplace_back(int(i), TabModel::titleOf(tabs[i].key));
        return out;
    }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints&) override { return emptyBox(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF badge = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tabColor("oninversesurface", "surface"));
        painter.drawEllipse(badge);
        painter.setPen(QPen(tabColor("inversesurface", "onsurface"), 2));
        const QRectF lines = badge.adjusted(9, 10, -9, -10);
        // Three lines at the top, middle and bottom of the area, each 2 shorter at both ends than
        // the one above, so the insets are 0, 2 and 4.
        for (int i = 0; i < 3; ++i) {
            const double y = lines.top() + i * lines.height() / 2;
            painter.drawLine(QPointF(lines.left() + i * 2, y), QPointF(lines.right() - i * 2, y));
        }
    }

    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("tabList"));
        // popup() below returns at once, so the menu has to outlive this method; it lives on the
        // heap and deletes itself when closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QPalette palette = menu->palette();
        palette.setColor(QPalette::Window, ViewTheme::color(QStringLiteral("surface")));
        menu->setPalette(palette);
        menu->setAutoFillBackground(true);
        // Before any choice the first tab is the one shown.
        const int shown = m_owner.tabs()->index().value_or(0);
        // The menu may already be gone when an action's handler runs, so the handler holds it
        // through a QPointer and checks it first.
        const QPointer<QMenu> open(menu);
        for (const auto& [value, text] : entries()) {
            // The shown tab in the primary colour, the others in the secondary one.
            const QColor color = value == -1      ? tabColor("onsurfacevariant", "onsurface")
                                 : value == shown ? ViewTheme::color(QStringLiteral("primary"))
                                                  : ViewTheme::color(QStringLiteral("secondary"));
            auto* action = new QWidgetAction(menu);
            // A plain copy for the handler to capture, since a structured binding such as `value`
            // can't be captured portably by a lambda.
            const int chosen = value;
            // QFontInfo gives the size really in use. QFont::pixelSize() would return -1 for a
            // font set in points.
            const int size = value == -1 ? 14 : QFontInfo(menu->font()).pixelSize();
            action->setDefaultWidget(new TabListEntry(text, color, size, action, menu));
            action->setData(chosen);
            // A click on an entry only triggers the action and doesn't close the menu by itself,
            // so the handler does. It closes the menu before the tap is handled, because closing
            // other tabs can lead to a form asking its question.
            QObject::connect(action, &QAction::triggered, this, [this, chosen, open] {
                if (open)
                    open->close();
                m_owner.onButtonTap(chosen);
            });
            menu->addAction(action);
        }
        // The arrow keys move the mark from entry to entry.
        QObject::connect(menu, &QMenu::hovered, menu, [menu] {
            // Each entry is repainted, not just the newly active one, because the entry that lost
            // the mark has to be drawn without it.
            for (QWidget* entry : menu->findChildren<TabListEntry*>())
                entry->update();
        });
        // The list opens with its top left corner at the button's bottom left.
        menu->popup(mapToGlobal(QPoint(0, height())));
    }

private:
    TabView& m_owner;
};

} // namespace

TabView::TabView(std::shared_ptr<TabModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_tab(std::move(model)) {
    // The pages already in the model are listened to from the start, before any build; pages added
    // later are picked up by the listenToPages call in build().
    registerEvents();
    listenToPages();
}

TabView::~TabView() {
    *m_alive = false;
    removeEvents();
    // Pages can outlive this view or be gone before it. They are held weakly here, and those still
    // alive lose the listeners that point to this view.
    for (const auto& [page, weak] : m_listened)
        if (const auto alive = weak.lock()) {
            alive->removeEventListener(EventTypes::close, {this, kTabOnTabClose});
            alive->removeEventListener(EventTypes::back, {this, kTabOnTabClose});
        }
}

// The view made for `page`, or null if none has been made yet or the factory gave none.
WidgetView* TabView::pageView(const FrameworkModel* page) const {
    const auto found = m_pageViews.find(page);
    return found == m_pageViews.end() ? nullptr : found->second;
}

void TabView::registerEvents() {
    // When attaching fails, no handler is registered.
    if (!m_events.attach(m_tab.get()))
        return;
    // Handlers hold the flag weakly: a shared copy inside them would keep it from expiring, and
    // the test for a view that has gone would never succeed.
    const std::weak_ptr<bool> alive = m_alive;
    const auto guarded = [this, alive](void (TabView::*handler)(const EventPtr&)) {
        return [this, alive, handler](const EventPtr& event) {
            if (!alive.expired())
                (this->*handler)(event);
        };
    };
    m_events.add(EventTypes::refresh, {this, kTabOnRefresh}, guarded(&TabView::onRefresh), 0);
    m_events.add(EventTypes::open, {this, kTabOnOpen}, guarded(&TabView::onOpen), 0);
    m_events.add(EventTypes::close, {this, kTabOnClose}, guarded(&TabView::onClose), 0);
    // Back shares the handler of close, so going back in a tab view closes the shown tab rather
    // than returning to the one seen before.
    m_events.add(EventTypes::back, {this, kTabOnBack}, guarded(&TabView::onClose), 0);
}

void TabView::removeEvents() {
    m_events.clear();
}

void TabView::listenToPages() {
    // Each tab's page hears its own close first, so the tab that raised it is the one that closes, and
    // the page stack never sees it.
    const std::weak_ptr<bool> alive = m_alive;
    // Runs at construction and at each build, so pages already in m_listened are passed over;
    // registering is meant to happen once per page.
    for (const TabModel::Tab& tab : m_tab->tabs()) {
        if (m_listened.count(tab.page.get()))
            continue;
        // The handler holds its page weakly, since a page whose own listener owned it would never
        // be freed.
        const std::weak_ptr<FrameworkModel> weak = tab.page;
        const auto handler = [this, alive, weak](const EventPtr& event) {
            const auto page = weak.lock();
            if (!alive.expired() && page)
                onTabClose(page, event);
        };
        tab.page->registerEventListener(EventTypes::close, {this, kTabOnTabClose}, handler, 0);
        tab.page->registerEventListener(EventTypes::back, {this, kTabOnTabClose}, handler, 0);
        m_listened[tab.page.get()] = weak;
    }
    // Pages that are gone or disposed are forgotten. The expired() test must come first, as lock()
    // gives null for a page that is gone.
    for (auto it = m_listened.begin(); it != m_listened.end();)
        it = it->second.expired() || it->second.lock()->disposed() ? m_listened.erase(it) : std::next(it);
}

// ---- Events

void TabView::onOpen(const EventPtr& event) {
    // Sorts an open event in order: a modal or an outside address is left unhandled for others; a
    // missing, blank or unreadable url is reported; "previous", "next", "first" and "last" move
    // among the tabs; anything else becomes a tab, or shows the one already keyed by it.
    const std::optional<QString> url = event->parameter(QStringLiteral("url"));
    bool modal = false;
    if (const auto text = event->parameter(QStringLiteral("modal")))
        modal = S::toBool(Value(*text)).value_or(false);
    const WidgetModel::Ptr source = event->model();
    // An event that doesn't say `modal` still means one when its url is the id of a MODAL below
    // the model that raised it.
    if (!modal && source && url)
        modal = source->findDescendantOfExactType(&typeid(ModalModel), *url) != nullptr;
    if (modal)
        return;
    if (url) {
        const QUrl direct(*url);
        // An address with a scheme and no fragment is not opened as a tab. A plain page name has
        // no scheme and goes on, as does a full address with a part after "#".
        if (!direct.scheme().isEmpty() && !direct.hasFragment())
            return;
    }
    // From here on the event belongs to the tab view, even if opening fails: the failure is logged
    // and shown as a toast instead of being passed on.
    event->setHandled();
    const std::optional<Url> parsed = url ? URI::parse(*url) : std::nullopt;
    if (!url || url->trimmed().isEmpty() || !parsed) {
        Log::error(QStringLiteral("Missing template ") + url.value_or(QString()));
        System::toast(Phrases::instance().missingTemplate() + QLatin1Char(' ') + url.value_or(QString()));
        return;
    }
    if (m_tab->move(url->trimmed()))
        return;
    // The key is the parsed form of the url, not the text as written. The id of the model that
    // raised the event goes along as the dependency.
    m_tab->showPage(parsed->toString(), source ? std::optional<QString>(source->id()) : std::nullopt);
}

void TabView::onClose(const EventPtr& event) {
    // Handles close and back events that reach the tab view's own model. With a bad count, no tabs
    // or no chosen tab the event stays unhandled and can go on to other listeners.
    const std::optional<int> times = tabCloseCount(event);
    if (!times || m_tab->count() == 0 || !m_tab->index())
        return;
    event->setHandled();
    // The task isn't awaited: it runs up to its first wait and finishes later, so the event is
    // marked as handled before the forms have answered.
    closeTabs(nullptr, *times);
}

void TabView::onTabClose(const std::shared_ptr<FrameworkModel>& page, const EventPtr& event) {
    // The page may have left the tabs while its listener was still in place; its event is then
    // left alone.
    const std::optional<int> times = tabCloseCount(event);
    if (!times || !m_tab->positionOf(page.get()))
        return;
    event->setHandled();
    // `page` closes first, even when another tab is shown; a count above 1 goes on with whichever
    // tab is shown after that.
    closeTabs(page, *times);
}

void TabView::onRefresh(const EventPtr& event) {
    event->setHandled();
    const std::optional<int> at = m_tab->index();
    // The index can lie past the end, since deleteAllIndexesExcept drops tabs without changing it.
    if (!at || *at >= m_tab->count())
        return;
    // Asks for the same key with `refresh` set, so the model makes the page anew and disposes the
    // old one.
    m_tab->showPage(m_tab->tabs()[size_t(*at)].key, std::nullopt, true);
}

// Asks each form of `page` in turn whether it may be left, and stops at the first that refuses. A
// page without a view has no form to ask and may close. The page is taken by value so that the
// coroutine keeps it alive while it waits.
QCoro::Task<bool> TabView::mayClose(std::shared_ptr<FrameworkModel> page) {
    const QPointer<TabView> self(this);
    WidgetView* view = pageView(page.get());
    if (!view)
        co_return true;
    std::vector<QPointer<FormView>> forms;
    // The search goes through the whole widget tree, which can include pages nested in this one;
    // comparing the framework keeps to the forms that belong to `page` itself.
    for (QWidget* widget : view->findChildren<QWidget*>())
        if (auto* form = dynamic_cast<FormView*>(widget); form && form->form()->framework() == page.get())
            forms.emplace_back(form);
    for (const QPointer<FormView>& form : forms) {
        // A form may be deleted while an earlier one is waiting for its answer.
        if (!form)
            continue;
        const bool leave = co_await form->quit();
        // If this view went away during the question the answer is no, so the caller doesn't go on
        // to delete a tab.
        if (!self || !leave)
            co_return false;
    }
    co_return true;
}

// Closes up to `times` tabs, one after another: `first` if given, then whichever is shown at each
// pass. A refusal ends the whole run, so with a count of 3 and a refusal at the second tab, one
// tab closes. The run also ends when no tab is shown.
QCoro::Task<> TabView::closeTabs(std::shared_ptr<FrameworkModel> first, int times) {
    const QPointer<TabView> self(this);
    // A shared hold on the model, so that it can still be asked whether it is disposed after this
    // view has gone during a wait.
    const std::shared_ptr<TabModel> tabs = m_tab;
    for (int i = 0; i < times; ++i) {
        std::shared_ptr<FrameworkModel> page = i == 0 && first ? first : nullptr;
        if (!page) {
            FrameworkModel* shown = tabs->shownPage();
            if (!shown)
                break;
            page = std::static_pointer_cast<FrameworkModel>(shown->shared_from_this());
        }
        if (!co_await mayClose(page) || !self || tabs->isDisposed())
            co_return;
        // Looked up after the wait, because tabs may have been added or removed meanwhile. A page
        // that already left still uses up one pass.
        const std::optional<int> position = tabs->positionOf(page.get());
        if (!position)
            continue;
        FrameworkModel* shown = tabs->shownPage();
        // The shown tab is remembered by key because deleting shifts positions. With A, B and C
        // open and C shown at 2, closing A moves C to 1, and the index has to be written again as
        // 1.
        const std::optional<QString> shownKey =
            shown && shown != page.get() ? std::optional<QString>(tabs->tabs()[size_t(*tabs->index())].key)
                                         : std::nullopt;
        tabs->deleteTab(page.get());
        if (shownKey) {
            // Another tab raised it: the shown one stays shown.
            tabs->setIndex(Value(qint64(*tabs->positionOf(*shownKey))));
        } else {
            // The tab to the left takes over: closing position 2 shows 1. Closing position 0 shows
            // the last one left, so with two remaining that is 1. With none left the empty value
            // clears the index.
            const int previous = *position - 1;
            tabs->setIndex(previous < 0 ? (tabs->count() > 0 ? Value(qint64(tabs->count() - 1)) : Value())
                                        : Value(qint64(previous)));
        }
    }
}

QCoro::Task<> TabView::closeFromButton(int position) {
    if (position < 0 || position >= m_tab->count())
        co_return;
    // The page is handed over by shared pointer, as its position may no longer be right once the
    // forms have answered.
    co_await closeTabs(m_tab->tabs()[size_t(position)].page, 1);
}

FrameworkModel* TabView::pageOnView() const {
    if (FrameworkModel* shown = m_tab->shownPage())
        return shown;
    // Nothing chosen yet: the first tab shows, as the bar marks it. The index stays unset until a tab
    // is chosen, so a close or back event still leaves the page rather than closing that tab.
    return !m_tab->index() && m_tab->count() > 0 ? m_tab->tabs().front().page.get() : nullptr;
}

// Shows the tab at `value`, or for -1 closes the tabs other than the one on view.
QCoro::Task<> TabView::onButtonTap(int value) {
    const QPointer<TabView> self(this);
    const std::shared_ptr<TabModel> tabs = m_tab;
    if (value != -1) {
        tabs->setIndex(Value(qint64(value)));
        co_return;
    }
    // Uses pageOnView rather than the model's shown page, so that with nothing chosen yet the
    // first tab is the one kept.
    FrameworkModel* shown = pageOnView();
    if (!shown)
        co_return;
    const QString kept = tabs->tabs()[size_t(*tabs->positionOf(shown))].key;
    // The pages are copied out first, because deleteTab changes the list they come from.
    std::vector<std::shared_ptr<FrameworkModel>> others;
    for (const TabModel::Tab& tab : tabs->tabs())
        if (tab.page.get() != shown)
            others.push_back(tab.page);
    // A tab whose form keeps its page stays.
    for (const auto& page : others) {
        if (!co_await mayClose(page) || !self || tabs->isDisposed())
            continue;
        tabs->deleteTab(page.get());
    }
    if (!self || tabs->isDisposed())
        co_return;
    // The kept tab has moved if tabs before it closed: with A, B and C open and B kept, B goes
    // from 1 to 0. Writing the index also makes a first tab that was merely on view the chosen
    // one.
    if (const auto at = tabs->positionOf(kept))
        tabs->setIndex(Value(qint64(*at)));
}

// ---- The build

void TabView::syncPageViews() {
    // Views of pages that left are hidden at once but deleted later, from the event loop, so that
    // a handler of such a view still running can finish.
    for (auto it = m_pageViews.begin(); it != m_pageViews.end();) {
        if (!m_tab->positionOf(it->first)) {
            it->second->hide();
            it->second->deleteLater();
            it = m_pageViews.erase(it);
        } else {
            ++it;
        }
    }
    // New tabs get a view here, shown or not. If the factory gives none, no entry is stored and
    // the next build tries again.
    for (const TabModel::Tab& tab : m_tab->tabs())
        if (!m_pageViews.count(tab.page.get()))
            if (WidgetView* view = ViewFactory::create(tab.page, this))
                m_pageViews[tab.page.get()] = view;
}

std::unique_ptr<RenderBox> TabView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    TabModel& model = *m_tab;
    // Listeners and page views must be brought up to date before the layout below, which finds the
    // shown page's view in m_pageViews.
    listenToPages();
    syncPageViews();
    // The views are child widgets, so leaving them out of the returned box isn't enough: they
    // would stay on screen unless hidden.
    const auto hideAll = [this] {
        for (auto& [page, view] : m_pageViews)
            view->hide();
        if (m_bar)
            m_bar->hide();
        if (m_button)
            m_button->hide();
    };
    if (!model.visible() || model.count() == 0) {
        hideAll();
        return emptyBox();
    }
    // Along an axis the parent leaves unbounded, the model's own maximum is used, since the layers
    // need a finite size.
    const double W = constraints.hasBoundedWidth() ? constraints.maxWidth : model.myMaxWidthOrDefault();
    const double H = constraints.hasBoundedHeight() ? constraints.maxHeight : model.myMaxHeightOrDefault();
    const bool bar = model.tabbar();
    const bool button = model.tabbutton();
    // Only the bar pushes the page down. With the button alone the page keeps the full height and
    // the button lies in its top right corner.
    const double top = bar ? kStripHeight + kStripPadding : 0;

    auto layers = std::make_unique<RenderLayers>();
    // An empty layer of exactly W by H, there even when the shown page has no view.
    layers->addLayer(std::make_unique<RenderConstrainedBox>(BoxConstraints::tight({W, H}), emptyBox()));
    FrameworkModel* shown = pageOnView();
    for (auto& [page, view] : m_pageViews) {
        if (page != shown) {
            view->hide();
            continue;
        }
        view->show();
        layers->addLayer(view->mount(), [top](const Size& box) {
            // The height is held at 0 or more for a box lower than the strip.
            return Rect{0, top, box.width, std::max(0.0, box.height - top)};
        });
    }
    if (bar) {
        // The bar is made when first wanted, then kept and hidden or shown as the model asks. The
        // button below is treated the same way.
        if (!m_bar)
            m_bar = new TabBarView(*this, this);
        m_bar->show();
        // The bar paints straight from the model, so a change of tabs or index shows only after a
        // repaint.
        m_bar->update();
        // Beside the button the bar starts kStripPadding lower, level with it, and gives up
        // kStripHeight on the right, which is the button's width.
        const double barTop = button ? kStripPadding : 0;
        layers->addLayer(static_cast<WidgetView*>(m_bar)->mount(), [button, barTop](const Size& box) {
            return Rect{0, barTop, std::max(0.0, box.width - (button ? kStripHeight : 0)), kBarHeight};
        });
    } else if (m_bar) {
        m_bar->hide();
    }
    if (button) {
        if (!m_button)
            m_button = new TabListButton(*this, this);
        m_button->show();
        const double buttonTop = bar ? kStripPadding : 0;
        layers->addLayer(static_cast<WidgetView*>(m_button)->mount(), [buttonTop](const Size& box) {
            return Rect{box.width - kStripHeight, buttonTop, kStripHeight, kStripHeight};
        });
    } else if (m_button) {
        m_button->hide();
    }
    // The constraints apply to the layers alone; the margins are added around the result.
    return addMargins(applyConstraints(std::move(layers), model.constraints()), model.marginTop(),
                      model.marginRight(), model.marginBottom(), model.marginLeft());
}

// Links the model type to its view, so that ViewFactory::create can make a TabView for a TabModel.
// It has to run before the first tab view is created.
void registerTabViews() {
    ViewFactory::registerView<TabModel, TabView>();
}

} // namespace vyn
