#include "launcher/store_view.h"

#include "launcher/app_form_widget.h"
#include "helper/s.h"
#include "launcher/store.h"
#include "phrase/phrases.h"
#include "platform/platform_services.h"
#include "system/system.h"
#include "views/view_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

namespace vyn {

namespace {

constexpr int kTile = 132;
constexpr int kGap = 16;
constexpr int kLongPressMs = 500;

/// One application's tile: a tap launches, a long press asks to remove.
class AppTile final : public QWidget {
public:
    AppTile(const ApplicationModel::Ptr& app, QSvgRenderer* logo, QWidget* parent)
        : QWidget(parent)
        , m_app(app)
        , m_logo(logo) {
        setObjectName(QStringLiteral("tile:") + app->url());
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kTile, kTile);
        setToolTip(app->url());
        // The application's own icon when its configuration names one, else the program's logo.
        if (const auto icon = app->icon())
            if (const std::optional<DataUri> data = DataUri::parse(*icon))
                m_icon = QImage::fromData(data->contentAsBytes());
        m_press.setSingleShot(true);
        m_press.setInterval(kLongPressMs);
        QObject::connect(&m_press, &QTimer::timeout, this, [this] {
            m_longPressed = true;
            if (onLongPress)
                onLongPress(m_app);
        });
    }
    std::function<void(const ApplicationModel::Ptr&)> onTap;
    std::function<void(const ApplicationModel::Ptr&)> onLongPress;
    QString title() const { return m_app->title().value_or(QString()); }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        m_longPressed = false;
        m_press.start();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        m_press.stop();
        if (!m_longPressed && rect().contains(event->position().toPoint()) && onTap)
            onTap(m_app);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 12, 12);
        p.fillPath(card, ViewTheme::color(QStringLiteral("surface")));
        p.setPen(QPen(ViewTheme::color(QStringLiteral("outline")), 1));
        p.drawPath(card);
        const QRectF icon(width() / 2.0 - 28, 18, 56, 56);
        if (!m_icon.isNull())
            p.drawImage(icon, m_icon);
        else if (m_logo && m_logo->isValid())
            m_logo->render(&p, icon);
        p.setPen(ViewTheme::color(QStringLiteral("onsurface")));
        QFont font = p.font();
        font.setPixelSize(14);
        p.setFont(font);
        const QRectF text(8, 82, width() - 16, height() - 88);
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, title());
    }

private:
    ApplicationModel::Ptr m_app;
    QSvgRenderer* m_logo;
    QImage m_icon;
    QTimer m_press;
    bool m_longPressed = false;
};

/// The translucent cover with a turning ring, over everything while the Store is busy.
class BusyCover final : public QWidget {
public:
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
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0, 0, 0, 40));
        const QRectF ring(width() / 2.0 - 20, height() / 2.0 - 20, 40, 40);
        p.setPen(QPen(ViewTheme::color(QStringLiteral("primary")), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(ring, -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_turn;
    int m_angle = 0;
};

QLabel* label(const QString& text, int pixelSize, QWidget* parent,
              const QColor& color = QColor(0, 0, 0, 222)) {
    auto* l = new QLabel(text, parent);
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

StoreView::StoreView(QWidget* parent)
    : QWidget(parent)
    , m_tiles(new QWidget(this))
    , m_fab(new QPushButton(this))
    , m_version(label(Phrases::instance().version() + QStringLiteral(" ") + QLatin1String(System::kVersion),
                      12, this, QColor(0, 0, 0, 66)))
    , m_busy(new BusyCover(this))
    , m_logo(std::make_unique<QSvgRenderer>(QStringLiteral(":/assets/images/vyn-logo.svg"))) {
    setObjectName(QStringLiteral("launcher"));
    m_tiles->setObjectName(QStringLiteral("tiles"));
    m_fab->setObjectName(QStringLiteral("addApp"));
    m_version->setObjectName(QStringLiteral("version"));
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setMinimumHeight(48);
    connect(m_fab, &QPushButton::clicked, this, [this] {
        const Store* store = Store::existing();
        if (store && !store->busy())
            openConnectDialog();
    });
    Store::instance().registerListener(this);
    rebuild();
}

StoreView::~StoreView() {
    // The launcher page leaving the stack takes the Store with it.
    if (Store* store = Store::existing()) {
        store->removeListener(this);
        Store::release();
    }
}

void StoreView::onModelChange(const QString&, const Value&) {
    rebuild();
}

void StoreView::rebuild() {
    Store& store = Store::instance();
    const bool busy = store.busy();
    m_fab->setText(busy ? QStringLiteral("Loading Apps") : QStringLiteral("+  Add App"));
    const QColor primary = ViewTheme::color(QStringLiteral("primarycontainer"));
    const QColor onPrimary = ViewTheme::color(QStringLiteral("onprimarycontainer"));
    m_fab->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                       " padding: 0 20px; font-size: 15px; }")
            .arg(primary.name(), onPrimary.name()));

    qDeleteAll(m_tiles->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    for (const ApplicationModel::Ptr& app : store.getApps()) {
        auto* tile = new AppTile(app, m_logo.get(), m_tiles);
        tile->onTap = [](const ApplicationModel::Ptr& a) { Store::instance().launch(a); };
        tile->onLongPress = [this](const ApplicationModel::Ptr& a) { openRemoveDialog(a); };
        tile->show();
    }
    static_cast<BusyCover*>(m_busy)->setBusy(busy);
    placeChildren();
}

QWidget* StoreView::tileFor(const QString& url) const {
    return m_tiles->findChild<QWidget*>(QStringLiteral("tile:") + url, Qt::FindDirectChildrenOnly);
}

void StoreView::placeChildren() {
    m_tiles->setGeometry(rect().adjusted(24, 24, -24, -96));
    const QList<QWidget*> tiles = m_tiles->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    const int columns = std::max(1, (m_tiles->width() + kGap) / (kTile + kGap));
    const int rowWidth = std::min(int(tiles.size()), columns) * (kTile + kGap) - kGap;
    const int left = std::max(0, (m_tiles->width() - rowWidth) / 2);
    for (int i = 0; i < tiles.size(); ++i)
        tiles[i]->move(left + (i % columns) * (kTile + kGap), (i / columns) * (kTile + kGap));
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 24, height() - m_fab->height() - 24);
    m_version->adjustSize();
    m_version->move(5, height() - m_version->height() - 5);
    m_busy->setGeometry(rect());
    for (QWidget* dialog :
         findChildren<QWidget*>(QStringLiteral("launcherDialog"), Qt::FindDirectChildrenOnly))
        dialog->setGeometry(rect());
    if (m_busy->isVisible())
        m_busy->raise();
}

void StoreView::resizeEvent(QResizeEvent*) {
    placeChildren();
}

void StoreView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient gradient(rect().bottomRight(), rect().topLeft());
    gradient.setColorAt(0.4, ViewTheme::color(QStringLiteral("surfacevariant")));
    gradient.setColorAt(1.0, ViewTheme::color(QStringLiteral("surface")));
    p.fillRect(rect(), gradient);
    static const QImage background(QStringLiteral(":/assets/images/vyn-logo.png"));
    if (!background.isNull()) {
        const double side = std::min(width(), height()) * 0.6;
        QRectF logo(0, 0, side, side);
        logo.moveCenter(QRectF(rect()).center());
        p.setOpacity(0.03);
        p.drawImage(logo, background);
    }
}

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
    card->setFixedWidth(std::min(width, this->width() - 48));
    card->adjustSize();

    auto* center = new QVBoxLayout(barrier);
    center->addStretch();
    center->addWidget(card, 0, Qt::AlignHCenter);
    center->addStretch();
    barrier->show();
    barrier->raise();
    if (m_busy->isVisible())
        m_busy->raise();
    return barrier;
}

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
        [](QPointer<StoreView> self, QPointer<QWidget> dialog, ApplicationModel::Ptr app) -> QCoro::Task<> {
            co_await Store::instance().remove(app);
            if (self && dialog)
                self->closeDialog(dialog);
        }(this, dialog, application);
    });
}

void StoreView::openQuitDialog() {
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
    QWidget* dialog = openDialog(QStringLiteral("quitDialog"), content, width() - 60);
    connect(no, &QPushButton::clicked, this, [this, dialog] { closeDialog(dialog); });
    connect(yes, &QPushButton::clicked, this, [this, dialog] {
        closeDialog(dialog);
        PlatformServices::programControl().quit();
    });
}

} // namespace vyn
