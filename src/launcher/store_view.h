#pragma once

#include "launcher/app_form_widget.h"
#include "widgets/widget/model_listener.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <memory>

class QPainter;
class QPushButton;
class QLabel;

namespace vyn {

class ApplicationModel;
class MenuModel;
class ViewWindow;

/// The launcher: a tile menu with a tile per connected application (a tap launches it, a long press offers to
/// remove it), the "Add App" button that opens the connect dialog, the version at the bottom left, and a busy
/// cover while the Store loads or changes. Asked to go back, it offers to close the program instead.
class StoreView final : public QWidget, public IModelListener {
public:
    explicit StoreView(QWidget* parent = nullptr);
    ~StoreView() override;

    void onModelChange(const QString& property, const Value& value) override;

    /// Rebuilds the tiles and the floating button from the Store.
    void rebuild();
    /// The connect dialog's form while the dialog is open.
    AppFormWidget* connectForm() const { return m_form; }
    void openConnectDialog();
    void openRemoveDialog(const std::shared_ptr<ApplicationModel>& application);
    void openQuitDialog();
    /// The tile of the application at `url`, or null.
    QWidget* tileFor(const QString& url) const;
    QPushButton* floatingButton() const { return m_fab; }
    /// Takes the current theme's colours, which may arrive after the launcher was built.
    void applyTheme();
    /// Paints the launcher's own picture for a launcher over `area`, as far as `shown` goes: a gradient
    /// and, faint at its centre, the program's logo.
    static void paintPicture(QPainter& painter, const QRect& area, const QRegion& shown);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Gives the floating button its colours and its text's size.
    void styleFloatingButton();
    /// A white card over a translucent barrier covering the launcher; closed by `closeDialog`.
    QWidget* openDialog(const QString& name, QWidget* content, int width);
    void closeDialog(QWidget* dialog);
    void placeChildren();
    /// The part of the launcher that the tiles cover with an opaque colour.
    QRegion hiddenByTiles() const;

    std::shared_ptr<MenuModel> m_menu;
    ViewWindow* m_tiles;
    QPushButton* m_fab;
    QLabel* m_version;
    QWidget* m_busy;
    QPointer<AppFormWidget> m_form;
};

} // namespace vyn
