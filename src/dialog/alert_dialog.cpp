/*
 * Draws a dialog as a widget that covers the whole window, with a card in its middle, and hands
 * back one answer. The constructor builds the card for an alert or a modal, and placeCard sets its
 * geometry on each resize and each animation step. Buttons, Escape and presses on the barrier all
 * lead to answer, which emits the result and closes; the destructor answers -1 if nothing did
 * before. DialogManager::show wraps this in a coroutine that waits for that signal.
 */
#include "dialog/alert_dialog.h"

#include "views/view_theme.h"

#include <QApplication>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vyn {

namespace {

// growScale reaches full size at half the progress, so the visible growth takes the first 200 ms.
constexpr int kGrowMs = 400;

/// The round picture of an alert's kind.
class AlertPicture final : public QWidget {
public:
    AlertPicture(AlertKind kind, QWidget* parent)
        : QWidget(parent)
        , m_kind(kind) {
        setObjectName(QStringLiteral("alertPicture"));
        setFixedSize(72, 72);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QColor color;
        QString glyph;
        switch (m_kind) {
        case AlertKind::Success:
            color = QColor(0x4c, 0xaf, 0x50);
            glyph = QStringLiteral("\u2713");
            break;
        case AlertKind::Error:
            color = QColor(0xe5, 0x39, 0x35);
            glyph = QStringLiteral("\u2715");
            break;
        case AlertKind::Warning:
            color = QColor(0xff, 0xa0, 0x00);
            glyph = QStringLiteral("!");
            break;
        case AlertKind::Info:
            color = QColor(0x21, 0x96, 0xf3);
            glyph = QStringLiteral("i");
            break;
        case AlertKind::None:
            // Leaves before a painter is made; buildAlert creates no picture for this kind anyway.
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 4));
        p.setBrush(Qt::NoBrush);
        // The pen is 4 wide and centred on the outline, so it reaches 2 pixels beyond it; the
        // inset of 4 keeps the ring from being cut at the widget's edge.
        p.drawEllipse(rect().adjusted(4, 4, -4, -4));
        QFont font = p.font();
        font.setPixelSize(36);
        font.setBold(true);
        p.setFont(font);
        p.drawText(rect(), Qt::AlignCenter, glyph);
    }

private:
    AlertKind m_kind;
};

/// A button of a dialog: its label centred in a box of height 40 with round corners, filled with the
/// theme's primary colour.
class DialogButton final : public QPushButton {
public:
    DialogButton(const QString& label, QWidget* parent)
        : QPushButton(label, parent) {
        setCursor(Qt::PointingHandCursor);
        // Return presses the button the keyboard is on, as Space does.
        setAutoDefault(true);
        setFixedHeight(40);
        const QColor fill = ViewTheme::color(QStringLiteral("primary"));
        const QColor text = ViewTheme::color(QStringLiteral("onprimary"));
        // %2 appears twice and is filled both times: the label and the focus border share the text
        // colour. HexArgb keeps the theme colours' alpha.
        setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px;"
                           " padding: 0 6px; margin: 6px; }"
                           // The button the keyboard is on shows it, so Return presses no surprise.
                           " QPushButton:focus { border: 2px solid %2; }")
                .arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb)));
        // The style sheet's margin of 6 above and below lies inside the widget, so 52 in all
        // leaves a filled box of 40.
        setFixedHeight(40 + 12);
        // Its words are as large as the description's.
        QFont words = font();
        words.setPixelSize(18);
        setFont(words);
    }
};

// Makes the cross for both card types; the caller connects it to answer, and `parent` owns it.
QPushButton* closeButton(QWidget* parent, int size, int glyphSize) {
    auto* button = new QPushButton(QStringLiteral("\u2715"), parent);
    button->setObjectName(QStringLiteral("alertClose"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(size, size);
    button->setFlat(true);
    QFont font = button->font();
    font.setPixelSize(glyphSize);
    button->setFont(font);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: rgba(0,0,0,160); background: transparent; }"));
    return button;
}

QLabel* textLabel(const QString& name, const QString& text, int pixelSize, QFont::Weight weight,
                  QWidget* parent) {
    auto* label = new QLabel(parent);
    // The words as written: markup in a title or a description is neither drawn nor lets a picture load.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    // The card is painted white whatever the theme, so the text gets a fixed dark colour instead
    // of the palette's own.
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0, 222));
    label->setPalette(palette);
    return label;
}

} // namespace

// Matches by exact case: "Error" gives None, as does an unknown type, and the alert then appears
// without a picture.
AlertKind AlertDialog::kindOf(const QString& type) {
    if (type == QLatin1String("success"))
        return AlertKind::Success;
    if (type == QLatin1String("error"))
        return AlertKind::Error;
    if (type == QLatin1String("warning"))
        return AlertKind::Warning;
    if (type == QLatin1String("info"))
        return AlertKind::Info;
    return AlertKind::None;
}

double AlertDialog::growScale(double progress) {
    // Progress 0.25 gives 0.5 and 0.5 gives 1.0; 0.75 would give 1.5 and is held at 1.0.
    return std::clamp(progress * 2.0, 0.0, 1.0);
}

AlertDialog::AlertDialog(QWidget* window, const DialogRequest& request)
    : QWidget(window)
    , m_window(window) {
    setObjectName(QStringLiteral("alertBarrier"));
    // Closing deletes the dialog, so even a close that bypasses answer reaches the destructor and
    // its -1.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_modal = request.type == QLatin1String("modal");
    m_kind = m_modal ? AlertKind::None : kindOf(request.type);

    // The card and its layout come before the geometry and the animation, because placeCard, which
    // both can trigger, dereferences m_card.
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("alertCard"));
    m_card->setAutoFillBackground(true);
    QPalette palette = m_card->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_card->setPalette(palette);
    if (m_modal)
        buildModal(request);
    else
        buildAlert(request);

    if (window) {
        // Qt does not resize a child along with its parent, so the dialog watches the window and
        // follows its size in eventFilter.
        window->installEventFilter(this);
        setGeometry(window->rect());
    } else {
        setWindowFlags(Qt::Dialog);
        resize(480, 420);
    }
    if (!m_modal) {
        m_grow = new QVariantAnimation(this);
        m_grow->setDuration(kGrowMs);
        m_grow->setStartValue(0.0);
        m_grow->setEndValue(1.0);
        connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_scale = growScale(v.toDouble());
            placeCard();
        });
        // Set before placeCard runs below, so the card does not flash at full size first. A modal
        // keeps the initial 1.0 and appears at once.
        m_scale = 0.0;
        m_grow->start();
    }
    placeCard();
    raise();
    setFocus();
}

AlertDialog::~AlertDialog() {
    // A dialog taken down with its window still answers, so no caller waits for ever.
    if (!m_answered) {
        m_answered = true;
        // Has to be emitted in this destructor's body, as the connections are gone once ~QObject
        // has run.
        emit answered(-1);
    }
}

// Stacks the close row, then picture, title and description, then the buttons. The title label is
// made even when the request has no title, whereas an absent description adds no label and halves
// the gap to 5.
void AlertDialog::buildAlert(const DialogRequest& request) {
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* closeRow = new QHBoxLayout;
    closeRow->setContentsMargins(0, 10, 10, 0);
    closeRow->addStretch();
    QPushButton* close = closeButton(m_card, 20, 16);
    connect(close, &QPushButton::clicked, this, [this] { answer(-1); });
    closeRow->addWidget(close);
    column->addLayout(closeRow);

    auto* upper = new QVBoxLayout;
    upper->setContentsMargins(20, 0, 20, 0);
    upper->setSpacing(0);
    if (m_kind != AlertKind::None)
        upper->addWidget(new AlertPicture(m_kind, m_card), 0, Qt::AlignHCenter);
    upper->addSpacing(15);
    upper->addWidget(textLabel(QStringLiteral("alertTitle"), request.title.value_or(QString()), 24,
                               QFont::Medium, m_card));
    upper->addSpacing(request.description ? 10 : 5);
    if (request.description)
        upper->addWidget(
            textLabel(QStringLiteral("alertDescription"), *request.description, 18, QFont::Light, m_card));
    column->addLayout(upper);

    auto* lower = new QHBoxLayout;
    lower->setContentsMargins(20, 20, 20, 20);
    lower->setSpacing(4);
    // Read by mousePressEvent: with buttons present, a press on the barrier does not dismiss the
    // alert.
    m_hasButtons = !request.buttons.isEmpty();
    for (int i = 0; i < request.buttons.size(); ++i) {
        auto* button = new DialogButton(request.buttons[i], m_card);
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        // `i` is captured by value, so each button answers its own position; with "Yes" and "No",
        // the second answers 1.
        connect(button, &QPushButton::clicked, this, [this, i] { answer(i); });
        // The equal stretch gives the buttons an even share of the row.
        lower->addWidget(button, 1);
    }
    column->addLayout(lower);
}

// Uses the title alone; description and buttons of the request are not read. m_hasButtons
// therefore stays false, and a press on the barrier closes a modal as well.
void AlertDialog::buildModal(const DialogRequest& request) {
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(10, 0, 10, 10);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(10, 0, 10, 0);
    const QString title = request.title.value_or(QString());
    if (!title.isEmpty()) {
        QLabel* label = textLabel(QStringLiteral("alertTitle"), title, 16, QFont::Normal, m_card);
        // Replaces the centring that textLabel sets.
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        titleRow->addWidget(label, 1);
    } else {
        // Takes the title's place, so the close button still sits at the right edge.
        titleRow->addStretch();
    }
    QPushButton* close = closeButton(m_card, 35, 24);
    connect(close, &QPushButton::clicked, this, [this] { answer(-1); });
    titleRow->addWidget(close);
    column->addLayout(titleRow);
    // Absorbs the spare height and keeps the title row at the top.
    column->addStretch();
}

// Works out the card's full rectangle, then shrinks it about its centre by m_scale while an alert
// is growing.
void AlertDialog::placeCard() {
    const QRect area = rect();
    QRect full;
    if (m_modal) {
        const int pad = 128;
        // A modal leaves 128 pixels on each side: an area of 800 by 600 gives a card of 544 by
        // 344. Where that leaves less than 200 by 120, the margin drops to 10, so 400 by 700 gives
        // 380 by 680.
        full = area.adjusted(pad, pad, -pad, -pad);
        if (full.width() < 200 || full.height() < 120)
            full = area.adjusted(10, 10, -10, -10);
    } else {
        // An area 800 wide gives the cap of 420, one 360 wide gives 280, and below 80 the width
        // stays at 0 instead of going negative.
        const int width = std::min(420, std::max(0, area.width() - 80));
        // Wrapped words need the height they take at the card's own width, which the layout's size
        // hint (measured at a width of its choosing) falls short of for a long title or description.
        const QLayout* layout = m_card->layout();
        const int natural = !layout                       ? 200
                            : layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                          : layout->sizeHint().height();
        // Text taller than the area less 48 does not push the card beyond the window.
        const int height = std::min(natural, std::max(0, area.height() - 48));
        full = QRect(0, 0, width, height);
        full.moveCenter(area.center());
    }
    // The shadow lies outside the card, on this widget, which a child's move alone does not repaint.
    update();
    if (m_scale >= 1.0) {
        m_card->setGeometry(full);
        return;
    }
    // At scale 0.5 a card of 420 by 200 is set to 210 by 100 around the same centre.
    QRect grown(0, 0, int(full.width() * m_scale), int(full.height() * m_scale));
    grown.moveCenter(full.center());
    m_card->setGeometry(grown);
}

void AlertDialog::answer(int index) {
    if (m_answered)
        return;
    // Set before the signal, so neither a second answer from a slot nor the destructor emits
    // again.
    m_answered = true;
    if (m_window)
        m_window->removeEventFilter(this);
    // Emitted before close, which schedules the deletion of this object.
    emit answered(index);
    close();
}

void AlertDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The translucent barrier over the window.
    p.fillRect(rect(), QColor(0, 0, 0, 0x8a));
    // Shadow under the card, for its elevation.
    QPainterPath shadow;
    // Moved down by 6 and widened by 3, the shadow shows 3 pixels at each side and 9 below the
    // card, while its top edge stays hidden behind it.
    shadow.addRoundedRect(QRectF(m_card->geometry()).translated(0, 6).adjusted(-3, -3, 3, 3), 8, 8);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shadow, QColor(0, 0, 0, 60));
}

void AlertDialog::mousePressEvent(QMouseEvent* event) {
    // Presses that the card's labels do not handle are passed up to this widget, so the position
    // decides whether the barrier itself was hit.
    if (!m_card->geometry().contains(event->position().toPoint()) && !m_hasButtons)
        answer(-1);
    // Accepted in every case, so the press does not travel on to the window underneath.
    event->accept();
}

void AlertDialog::keyPressEvent(QKeyEvent* event) {
    // Dismisses alerts with buttons too, unlike a press on the barrier. A focused button does not
    // handle Escape, so the key is passed up to here.
    if (event->key() == Qt::Key_Escape) {
        answer(-1);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AlertDialog::eventFilter(QObject* watched, QEvent* event) {
    // The new geometry leads to resizeEvent and from there to placeCard. The event is not
    // consumed, so the window still handles its own resize.
    if (watched == m_window && event->type() == QEvent::Resize)
        setGeometry(m_window->rect());
    return QWidget::eventFilter(watched, event);
}

void AlertDialog::resizeEvent(QResizeEvent*) {
    placeCard();
}

QWidget* DialogManager::windowFor(QObject* context) {
    // Climbs the QObject parents because the context may be a model and not a widget; a null
    // context goes straight to the active window.
    for (QObject* o = context; o; o = o->parent())
        if (auto* widget = qobject_cast<QWidget*>(o))
            return widget->window();
    return QApplication::activeWindow();
}

QCoro::Task<int> DialogManager::show(QObject* context, DialogRequest request) {
    // Owned by the coroutine's frame, so it is still there when the dialog deletes itself or is
    // destroyed with its window.
    auto relay = std::make_unique<DialogAnswer>();
    // Not deleted here: closing it does that, or its parent window does.
    auto* dialog = new AlertDialog(windowFor(context), request);
    QObject::connect(dialog, &AlertDialog::answered, relay.get(), &DialogAnswer::ready);
    dialog->show();
    dialog->raise();
    dialog->setFocus();
    // The wait has to begin before control returns to the event loop, since a signal emitted
    // earlier would not be seen.
    const int index = co_await qCoro(relay.get(), &DialogAnswer::ready);
    co_return index;
}

} // namespace vyn
