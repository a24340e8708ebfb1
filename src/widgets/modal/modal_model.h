#pragma once

#include "widgets/box/box_model.h"

#include <QColor>

#include <optional>

namespace vyn {

class BooleanObservable;
class DoubleObservable;
class ModalManagerModel;
class StringObservable;

/// What a window model asks of the view that shows it while it is shown.
class IModalWindowState {
public:
    virtual ~IModalWindowState() = default;
    virtual bool minimized() const = 0;
    /// Closes the window when it is closeable.
    virtual void onClose() = 0;
    /// Closes the window when it is dismissable.
    virtual void onDismiss() = 0;
    /// Shows the window again over the others (and from its tile).
    virtual void onRestore() = 0;
};

/// An in-page window: the element MODAL, whose children are the window's content, drawn as a box of
/// this model. It is never drawn where it stands; its `open` method hands it to the window manager of
/// the page that shows it. The same model serves windows made in code around a ready-made content (a
/// page opened in a window, a table cell shown again): that content is its named child, drawn after
/// its own children.
class ModalModel : public BoxModel {
public:
    struct Options {
        /// A model drawn as the last piece of the content (a page, a cell).
        WidgetModel::Ptr child;
        /// The named child goes with the window: it is disposed when the window closes.
        bool ownsChild = false;
        Value width;
        Value height;
        std::optional<double> x;
        std::optional<double> y;
        std::optional<bool> draggable;
        std::optional<bool> modal;
        std::optional<bool> closeable;
        std::optional<bool> dismissible;
    };

    explicit ModalModel(WidgetModel* parent, const QString& id = {});
    ModalModel(WidgetModel* parent, const QString& id, Options options);
    ~ModalModel() override;

    /// The model of a MODAL element, or null after logging the failure under "modal.Model".
    static std::shared_ptr<ModalModel> fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    /// "open" (width, height, resizeable, closeable, draggable, modal) and "close".
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

    /// Hands the window to the window manager of the page that shows this model; nothing without one.
    /// A window already listed there is not listed again: it comes to the front (from its tile).
    void open();
    /// Closes the window when it is shown and closeable.
    void close();
    /// Closes the window when it is shown and dismissable (a tap on its barrier).
    void dismiss();
    /// Whether the shown window is minimized to its tile (false while it is not shown).
    bool minimized() const;
    /// The view that shows the window, or null.
    IModalWindowState* windowState() const;
    /// After the window left its manager: a window made in code goes, with the child it owns.
    void closed();
    /// A window whose element goes (with a page shown in another window, say) leaves its manager.
    void dispose() override;

    // Flags; each is true while unset.
    bool modal() const;
    bool dismissable() const;
    bool resizeable() const;
    bool closeable() const;
    bool draggable() const;
    std::optional<QString> title() const;
    std::optional<double> x() const;
    std::optional<double> y() const;
    void setModal(const Value& value);
    void setDismissable(const Value& value);
    void setResizeable(const Value& value);
    void setCloseable(const Value& value);
    void setDraggable(const Value& value);
    void setTitle(const Value& value);

    /// Always "all": a window's content is framed.
    QString border() const override;
    /// The element's border colour, else the theme colour the window view recorded, else white.
    Value bordercolor() const override;
    /// Written by the window view when it builds.
    void setThemeBorderColor(const QColor& color) { m_themeBorderColor = color; }

    const WidgetModel::Ptr& namedChild() const { return m_child; }
    /// The content's drawn children (windows left out), then the named child.
    std::vector<ViewableWidgetModel*> inflate() override;

private:
    WidgetModel::Ptr m_child;
    bool m_ownsChild = false;
    bool m_madeInCode = false;
    std::optional<QColor> m_themeBorderColor;
    std::shared_ptr<StringObservable> m_title;
    std::shared_ptr<BooleanObservable> m_dismissable;
    std::shared_ptr<BooleanObservable> m_resizeable;
    std::shared_ptr<BooleanObservable> m_closeable;
    std::shared_ptr<BooleanObservable> m_draggable;
    std::shared_ptr<BooleanObservable> m_modal;
    std::shared_ptr<DoubleObservable> m_x;
    std::shared_ptr<DoubleObservable> m_y;
};

/// Registers the MODAL element with the element factory.
void registerModalElement();

} // namespace vyn
