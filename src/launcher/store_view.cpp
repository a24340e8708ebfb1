/*
 * Shows the Store's applications as tiles and lets the user add, launch and remove them. The view
 * listens to the Store: each notice rebuilds the whole menu from the current list and sets the
 * busy cover, so no tile is updated in place. Taps and dialogs act on the Store, whose notices
 * then bring the view up to date. Dialogs are child widgets laid over the launcher, not windows,
 * so they are resized and stacked by hand, with the busy cover kept above them. The view also ends
 * the Store's life when it is destroyed.
 */
#include "launcher/store_view.h"

#include "launcher/app_form_widget.h"
#include "helper/s.h"
#include "observable/color.h"
#include "launcher/store.h"
#include "phrase/phrases.h"
#include "platform/platform_services.h"
#include "system/system.h"
#include "views/view_factory.h"
#include "views/view_theme.h"
#include "views/view_window.h"
#include "widgets/menu/item/menu_item_model.h"
#include "widgets/menu/menu_model.h"
#include "widgets/menu/menu_view.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace vyn {

namespace {

/// The program's logo as a data address: the picture of an application without an icon of its own.
QString launcherLogoUri() {
    // Read and encoded once, on first use. A failed read is remembered as well, as an empty
    // string.
    static const QString uri = [] {
        QFile file(QStringLiteral(":/assets/images/vyn-logo.svg"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(file.readAll().toBase64());
    }();
    return uri;
}

/// The translucent cover with a turning ring, over everything while the Store is busy.
class BusyCover final : public QWidget {
public:
    // Each tick of 50 ms turns the ring by 30 degrees, so a full turn takes 12 ticks, or 600 ms.
    // The timer runs only while the cover is busy.
    explicit BusyCover(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("storeBusy"));
        m_turn.setInterval(50);
        QObject::connect(&m_turn, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }
    void setBusy(bool busy) {
        setVisible(busy);
        if (busy) {
            raise();
            m_turn.start();
        } else {
            m_turn.stop();
        }
    }

protected:
    // An accepted press goes no further; an ignored one would be passed on to the parent widget.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0, 0, 0, 40));
        const QRectF ring(width() / 2.0 - 20, height() / 2.0 - 20, 40, 40);
        p.setPen(QPen(ViewTheme::color(QStringLiteral("primary")), 4, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree and grow counterclockwise, so the negated start
        // turns the ring clockwise. The span of 270 degrees leaves a quarter open, which makes the
        // turning visible.
        p.drawArc(ring, -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_turn;
    int m_angle = 0;
};

QLabel* label(const QString& text, int pixelSize, QWidget* parent,
              const QColor& color = QColor(0, 0, 0, 222)) {
    auto* l = new QLabel(parent);
    // Names come from the user and from servers: shown as written, never read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    QFont font = l->font();
    font.setPixelSize(pixelSize);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    l->setWordWrap(true);
    return l;
}

} // namespace

// The cover is created last and so starts on top of its siblings. If Store::instance() creates the
// Store here, loading begins inside that call, before this view is registered, and the first busy
// notice is missed. The closing rebuild() makes up for it by reading the state directly.
StoreView::StoreView(QWidget* parent)
    : QWidget(parent)
    , m_menu(std::make_shared<MenuModel>(nullptr, QStringLiteral("Application Menu")))
    , m_tiles(new ViewWindow(this))
    , m_fab(new QPushButton(this))
    , m_version(label(Phrases::instance().version() + QStringLiteral(" ") + QLatin1String(System::kVersion),
                      12, this, QColor(0, 0, 0, 66)))
    , m_busy(new BusyCover(this)) {
    setObjectName(QStringLiteral("launcher"));
    m_tiles->setObjectName(QStringLiteral("tiles"));
    m_tiles->setRootView(ViewFactory::create(m_menu, m_tiles));
    m_fab->setObjectName(QStringLiteral("addApp"));
    m_version->setObjectName(QStringLiteral("version"));
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setMinimumHeight(48);
    // Clicks are ignored while the Store is busy, although the button stays enabled and only its
    // text changes. existing() is used so that a click cannot create a Store.
    connect(m_fab, &QPushButton::clicked, this, [this] {
        const Store* store = Store::existing();
        if (store && !store->busy())
            openConnectDialog();
    });
    Store::instance().registerListener(this);
    rebuild();
}

StoreView::~StoreView() {
    // The tiles' views go before their models.
    delete m_tiles;
    m_menu->dispose();
    // The launcher page leaving the stack takes the Store with it.
    if (Store* store = Store::existing()) {
        // Unregistered before the release: a notice during disposal would reach rebuild(), whose
        // Store::instance() would create a new Store.
        store->removeListener(this);
        Store::release();
    }
}

void StoreView::onModelChange(const QString&, const Value&) {
    rebuild();
}

// Runs on every notice, whatever property changed, and so must stay repeatable. The new items are
// gathered first and handed to the menu in one call.
void StoreView::rebuild() {
    Store& store = Store::instance();
    const bool busy = store.busy();
    m_fab->setText(busy ? QStringLiteral("Loading Apps") : QStringLiteral("+  Add App"));
    styleFloatingButton();

    std::vector<MenuModel::ItemPtr> tiles;
    for (const ApplicationModel::Ptr& app : store.getApps()) {
        MenuItemModel::Code code;
        // The handler shares ownership of the application, so a tile can still be tapped safely in
        // memory terms until its item is replaced.
        code.onTap = [app] { Store::instance().launch(app); };
        // The item may outlive the view, so the long press checks a guarded pointer, not a
        // captured this.
        const QPointer<StoreView> self(this);
        code.onLongPress = [self, app] {
            if (self)
                self->openRemoveDialog(app);
        };
        code.title = app->title().value_or(QString());
        code.url = app->url();
        // The application's own icon when its configuration names one, else the program's logo.
        const std::optional<QString> icon = app->icon();
        // An icon is used only if it parses as a data address; other text falls back to the logo,
        // as a missing icon does.
        code.image = icon && DataUri::parse(*icon) ? *icon : launcherLogoUri();
        tiles.push_back(std::make_shared<MenuItemModel>(m_menu.get(), QString(), std::move(code)));
    }
    m_menu->setItems(std::move(tiles));
    // The member is a plain QWidget because BusyCover is known only in this source; the cast holds
    // since the constructor puts nothing else there.
    static_cast<BusyCover*>(m_busy)->setBusy(busy);
    // The button's text may have changed its width, and it is anchored by its right edge.
    placeChildren();
}

// Searches all levels below the tile window, as the tiles are not its direct children by any
// promise. The address must match exactly; the first match wins.
QWidget* StoreView::tileFor(const QString& url) const {
    for (QWidget* widget : m_tiles->findChildren<QWidget*>())
        if (auto* tile = dynamic_cast<MenuItemView*>(widget))
            if (tile->item() && tile->item()->url() == url)
                return tile;
    return nullptr;
}

// The 72 pixels left free below the tiles are the button's minimum height of 48 plus its margin of
// 24. In a launcher of 800 by 600 the tiles get 800 by 528, and a button of 120 by 48 goes to
// (656, 528), just beneath them.
void StoreView::placeChildren() {
    m_tiles->setGeometry(rect().adjusted(0, 0, 0, -72));
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 24, height() - m_fab->height() - 24);
    m_version->adjustSize();
    m_version->move(5, height() - m_version->height() - 5);
    m_busy->setGeometry(rect());
    // Each open dialog's barrier is refitted here. Its layout centres the card again, but the card
    // keeps the width it was given on opening.
    for (QWidget* dialog :
         findChildren<QWidget*>(QStringLiteral("launcherDialog"), Qt::FindDirectChildrenOnly))
        dialog->setGeometry(rect());
    if (m_busy->isVisible())
        m_busy->raise();
}

void StoreView::resizeEvent(QResizeEvent*) {
    placeChildren();
}

void StoreView::styleFloatingButton() {
    const QColor primary = ViewTheme::color(QStringLiteral("primarycontainer"));
    const QColor onPrimary = ViewTheme::color(QStringLiteral("onprimarycontainer"));
    m_fab->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                       " padding: 0 20px; font-size: 15px; }")
            .arg(primary.name(), onPrimary.name()));
}

// The gradient reads the theme's colours whenever it is painted, so a repaint is enough for it;
// the button's colours are fixed in its style sheet and must be written again.
void StoreView::applyTheme() {
    styleFloatingButton();
    update();
}

void StoreView::changeEvent(QEvent* event) {
    // A style sheet fixes the font of its widget when it is applied: the button takes a new family (the
    // theme's) only when its style is applied again.
    if (event->type() == QEvent::FontChange) {
        // The event handled is the launcher's own, so restyling the button does not lead back
        // here. The new font can change the button's size, hence the placing afterwards.
        styleFloatingButton();
        placeChildren();
    }
    QWidget::changeEvent(event);
}

// An empty answer means that everything must be painted, so each doubtful case returns it.
// Claiming too much would leave stale or blank pixels.
QRegion StoreView::hiddenByTiles() const {
    // The tiles' menu fills its whole rectangle with the theme's background (it has no colour of its
    // own): where that colour is opaque and no effect makes the tiles translucent, nothing beneath the
    // menu is ever seen.
    const auto* menu = dynamic_cast<const MenuView*>(m_tiles->rootView());
    if (!menu || !m_tiles->isVisible() || !menu->isVisible() || m_tiles->graphicsEffect() ||
        menu->graphicsEffect() || Color::of(m_menu->color()) ||
        ViewTheme::color(QStringLiteral("background")).alpha() != 255)
        return {};
    // The menu's position is relative to the tile window, so the window's own position is added to
    // get launcher coordinates; the part outside the window is cut off.
    return QRegion(QRect(m_tiles->pos() + menu->pos(), menu->size()) & m_tiles->geometry());
}

void StoreView::paintEvent(QPaintEvent* event) {
    // What the tiles hide is left unpainted: the gradient over the whole launcher and the logo at its
    // centre otherwise cost more than the rest of its first frame.
    const QRegion shown = event->region() - hiddenByTiles();
    if (shown.isEmpty())
        return;
    QPainter p(this);
    paintPicture(p, rect(), shown);
}

// The gradient runs from the bottom right corner to the top left, and its first 40 percent is a
// single colour. The painter's clip, and its opacity once the logo is drawn, stay changed for the
// caller.
void StoreView::paintPicture(QPainter& p, const QRect& area, const QRegion& shown) {
    p.setClipRegion(shown);
    QLinearGradient gradient(area.bottomRight(), area.topLeft());
    gradient.setColorAt(0.4, ViewTheme::color(QStringLiteral("surfacevariant")));
    gradient.setColorAt(1.0, ViewTheme::color(QStringLiteral("surface")));
    p.fillRect(area, gradient);
    const double side = std::min(area.width(), area.height()) * 0.6;
    // The logo's side is 0.6 of the shorter edge: 360 in an area of 800 by 600, spanning y from
    // 120 to 480. If opaque tiles hide everything above 528, only the strip below is shown, the
    // two do not meet, and the image is not even decoded.
    QRectF logo(0, 0, side, side);
    logo.moveCenter(QRectF(area).center());
    if (!shown.intersects(logo.toAlignedRect()))
        return;
    static const QImage background = [] {
        // Read as the PNG it is: a reader left to find the format asks every installed picture format
        // first, which maps all of their libraries before the launcher is first shown.
        QImageReader reader(QStringLiteral(":/assets/images/vyn-logo.png"), "png");
        reader.setAutoDetectImageFormat(false);
        return reader.read();
    }();
    if (!background.isNull()) {
        p.setOpacity(0.03);
        p.drawImage(logo, background);
    }
}

// Takes over `content` by making it a child of the card. The returned barrier, not the card, is
// what closeDialog() needs, since deleting it takes the card and content along. All barriers share
// one object name, by which placeChildren() finds them; the card carries the dialog's own name.
QWidget* StoreView::openDialog(const QString& name, QWidget* content, int width) {
    auto* barrier = new QWidget(this);
    barrier->setObjectName(QStringLiteral("launcherDialog"));
    barrier->setAccessibleName(name);
    barrier->setAutoFillBackground(true);
    QPalette p = barrier->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 0, 0x8a));
    barrier->setPalette(p);
    barrier->setGeometry(rect());

    auto* card = new QWidget(barrier);
    card->setObjectName(name);
    card->setAutoFillBackground(true);
    QPalette cp = card->palette();
    cp.setColor(QPalette::Window, Qt::white);
    card->setPalette(cp);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 16);
    content->setParent(card);
    column->addWidget(content);
    // Leaves at least 24 pixels on each side: a width of 520 stays 520 in a launcher of 800, but
    // becomes 352 in one of 400.
    card->setFixedWidth(std::min(width, this->width() - 48));
    card->adjustSize();

    auto* center = new QVBoxLayout(barrier);
    center->addStretch();
    center->addWidget(card, 0, Qt::AlignHCenter);
    center->addStretch();
    barrier->show();
    barrier->raise();
    // Raising the barrier put it above the cover, which must stay on top while the Store is busy.
    if (m_busy->isVisible())
        m_busy->raise();
    return barrier;
}

// Hidden at once but deleted later, because the call often comes from a signal of a widget inside
// the dialog, which must outlive its own handler.
void StoreView::closeDialog(QWidget* dialog) {
    if (dialog) {
        dialog->hide();
        dialog->deleteLater();
    }
}

void StoreView::openConnectDialog() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(label(Phrases::instance().connectAnApplication(), 20, content,
                              ViewTheme::color(QStringLiteral("primary"))));
    titleRow->addSpacing(20);
    titleRow->addStretch();
    column->addLayout(titleRow);
    m_form = new AppFormWidget(content);
    column->addWidget(m_form);
    QWidget* dialog = openDialog(QStringLiteral("connectDialog"), content, 520);
    // The barrier is an ancestor of the form, so the captured pointer is valid whenever the form
    // can emit done().
    connect(m_form, &AppFormWidget::done, this, [this, dialog] { closeDialog(dialog); });
    m_form->addressField()->setFocus();
}

void StoreView::openRemoveDialog(const std::shared_ptr<ApplicationModel>& application) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(label(QStringLiteral("Remove Application?"), 20, content));
    column->addSpacing(20);
    column->addWidget(label(application->title().value_or(QString()), 18, content));
    column->addWidget(label(QStringLiteral("(") + application->url() + QStringLiteral(")"), 14, content));
    column->addSpacing(10);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
    auto* remove = new QPushButton(QStringLiteral("Remove"), content);
    cancel->setObjectName(QStringLiteral("removeCancel"));
    remove->setObjectName(QStringLiteral("removeConfirm"));
    row->addWidget(cancel);
    row->addWidget(remove);
    column->addLayout(row);
    QWidget* dialog = openDialog(QStringLiteral("removeDialog"), content, 440);
    connect(cancel, &QPushButton::clicked, this, [this, dialog] { closeDialog(dialog); });
    connect(remove, &QPushButton::clicked, this, [this, dialog, application] {
        System::toast(QStringLiteral("Removing ") + application->title().value_or(QString()), 1);
        // Everything needed is passed as parameters, which live in the coroutine's frame. The
        // removal rebuilds the tiles and drops their references, so the coroutine holds its own to
        // the application. The view and the dialog are checked afterwards, and the dialog closes
        // whether or not the record could be removed.
        [](QPointer<StoreView> self, QPointer<QWidget> dialog, ApplicationModel::Ptr app) -> QCoro::Task<> {
            co_await Store::instance().remove(app);
            if (self && dialog)
                self->closeDialog(dialog);
        }(this, dialog, application);
    });
}

void StoreView::openQuitDialog() {
    // Finds the card, which bears this name below its barrier, so asking to go back repeatedly
    // does not stack dialogs.
    if (findChild<QWidget*>(QStringLiteral("quitDialog")))
        return;
    const bool french = Phrases::instance().language() == QLatin1String("FR");
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(label(Phrases::instance().close() + QStringLiteral(" ") +
                                Phrases::instance().application() + QStringLiteral("?"),
                            20, content));
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* no = new QPushButton(french ? QStringLiteral("Non") : QStringLiteral("No"), content);
    auto* yes = new QPushButton(french ? QStringLiteral("Oui") : QStringLiteral("Yes"), content);
    no->setObjectName(QStringLiteral("quitNo"));
    yes->setObjectName(QStringLiteral("quitYes"));
    row->addWidget(no);
    row->addWidget(yes);
    column->addSpacing(24);
    column->addLayout(row);
    // Narrower than the limit of width() - 48 in openDialog(), so this width always applies: 340
    // in a launcher of 400.
    QWidget* dialog = openDialog(QStringLiteral("quitDialog"), content, width() - 60);
    connect(no, &QPushButton::clicked, this, [this, dialog] { closeDialog(dialog); });
    connect(yes, &QPushButton::clicked, this, [this, dialog] {
        closeDialog(dialog);
        PlatformServices::programControl().quit();
    });
}

} // namespace vyn
