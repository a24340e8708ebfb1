#pragma once

#include "platform/platform_services.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace vyn {

/// The picture an alert shows for its kind; none shows no picture.
enum class AlertKind { None, Success, Error, Warning, Info };

/// The runtime's dialog over a whole window: a translucent barrier holding a card. Types other than
/// "modal" show an alert (picture, title, description, buttons, close button) that grows into view;
/// "modal" shows a plain dialog with its title and a close button only. It answers once: the index of
/// the pressed button, or -1 for the close button, Escape, or a tap on the barrier (which closes only an
/// alert without buttons).
class AlertDialog final : public QWidget {
    Q_OBJECT
public:
    /// `window` is the window to cover; null shows the dialog as a window of its own.
    AlertDialog(QWidget* window, const DialogRequest& request);
    ~AlertDialog() override;

    static AlertKind kindOf(const QString& type);
    AlertKind kind() const { return m_kind; }
    bool isModalType() const { return m_modal; }
    /// Closes with `index` as the answer; later calls do nothing.
    void answer(int index);

    /// The alert's transition at `progress` (0 to 1): it grows from nothing to full size during the
    /// first half and then stays.
    static double growScale(double progress);

signals:
    void answered(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildAlert(const DialogRequest& request);
    void buildModal(const DialogRequest& request);
    void placeCard();

    QWidget* m_card = nullptr;
    QPointer<QWidget> m_window;
    QVariantAnimation* m_grow = nullptr;
    AlertKind m_kind = AlertKind::None;
    bool m_modal = false;
    bool m_hasButtons = false;
    bool m_answered = false;
    double m_scale = 1.0;
};

/// Carries a dialog's answer to its caller; it outlives the dialog, so an answer given while the dialog
/// is destroyed still arrives.
class DialogAnswer final : public QObject {
    Q_OBJECT
signals:
    void ready(int index);
};

/// Shows the runtime's dialogs with `AlertDialog`, over the window of the page that asks.
class DialogManager final : public IDialogs {
public:
    QCoro::Task<int> show(QObject* context, DialogRequest request) override;
    /// The window a dialog for `context` covers: the window of the nearest widget among the context and
    /// its parents, else the active window, else null.
    static QWidget* windowFor(QObject* context);
};

} // namespace vyn
