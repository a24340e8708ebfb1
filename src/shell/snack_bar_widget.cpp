/*
 * Draws a rounded dark bar over the bottom of the window and hides it again. showMessage() sets
 * the text, places the bar, shows it and starts a one-shot timer; the timer and the close button
 * both end in hide(), so the widget stays for the next message. An event filter places the bar
 * anew when the window changes size.
 */
#include "shell/snack_bar_widget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

namespace vyn {

SnackBarWidget::SnackBarWidget(QWidget* window)
    : QWidget(window)
    , m_label(new QLabel(this))
    , m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("snackBar"));
    m_label->setObjectName(QStringLiteral("snackBarText"));
    // A message says what it holds: markup in it is neither drawn nor lets a picture load.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(p);
    auto* close = new QPushButton(QStringLiteral("\u2715"), this);
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: white; background: transparent; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 10, 10);
    row->addWidget(m_label, 1);
    row->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    if (window)
        window->installEventFilter(this);
    hide();
}

// start() on a running timer begins anew, so a second message gets its full time. Zero or negative
// seconds count as 1.
void SnackBarWidget::showMessage(const QString& text, int seconds) {
    m_label->setText(text);
    place();
    show();
    raise();
    m_timer->start(std::max(1, seconds) * 1000);
}

// Empty also while the window itself is hidden, since isVisible() takes the ancestors into
// account.
QString SnackBarWidget::text() const {
    return isVisible() ? m_label->text() : QString();
}

bool SnackBarWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void SnackBarWidget::place() {
    const QWidget* window = parentWidget();
    if (!window)
        return;
    // Keeps 16 pixels free at each side: a window 1000 wide gives a bar of 560 at x 220, one 400
    // wide gives 368 at x 16.
    const int width = std::min(560, window->width() - 32);
    const int height = std::max(48, sizeHint().height());
    setGeometry((window->width() - width) / 2, window->height() - height - 16, width, height);
}

void SnackBarWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(path, QColor(0x32, 0x32, 0x32));
}

} // namespace vyn
