#pragma once

#include "widgets/widget/widget_model.h"

#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace vyn {

class FrameworkModel;
class ModalModel;

/// What a window manager asks of the view that shows it.
class IModalManagerHost {
public:
    virtual ~IModalManagerHost() = default;
    /// Builds the stack again from the lists as they now stand.
    virtual void refresh() = 0;
};

/// The window manager of one page: the page, the windows open over it in drawing order (the last on
/// top), and the parking slots of minimized windows, whose tiles line up along the bottom of the page.
/// Callers append a window to `windows()` and call `refresh`; a window takes itself out and calls
/// `refresh`. It is not an element: no id, no scope, no observables.
class ModalManagerModel {
public:
    explicit ModalManagerModel(WidgetModel::Ptr page);
    ~ModalManagerModel();
    ModalManagerModel(const ModalManagerModel&) = delete;
    ModalManagerModel& operator=(const ModalManagerModel&) = delete;

    /// The page the manager wraps.
    const WidgetModel::Ptr& page() const { return m_page; }
    /// The open windows in drawing order.
    std::vector<std::shared_ptr<ModalModel>>& windows() { return m_windows; }
    const std::vector<std::shared_ptr<ModalModel>>& windows() const { return m_windows; }
    bool isListed(const ModalModel* window) const;
    /// The parking slots: a window, or null for a free slot; the index is the slot number.
    const std::vector<const ModalModel*>& parkingSlots() const { return m_slots; }

    void attach(IModalManagerHost* host) { m_host = host; }
    IModalManagerHost* host() const { return m_host; }

    /// Asks the attached view to build again; nothing without one.
    void refresh();
    /// Moves a listed window that is not last to the end of the list, and refreshes.
    void bringToFront(const ModalModel* window);
    /// The slot of a minimized window (the one it holds, else the lowest free one, the list growing by
    /// one when none is free); none for a window that is not minimized.
    std::optional<int> park(const ModalModel* window);
    /// Frees the window's slot; the list keeps its length.
    void unpark(const ModalModel* window);
    /// Takes a listed window out: frees its slot, removes it and refreshes; the window is then closed.
    void remove(const ModalModel* window);
    /// Empties both lists (the windows go with the page) and drops the view.
    void dispose();

    /// The manager of the nearest view above `context` that shows one, or null.
    static ModalManagerModel* nearest(const QObject* context);
    /// The manager whose list holds `window`, or null.
    static ModalManagerModel* listing(const ModalModel* window);
    /// Files `manager` as the one that `view` shows (null takes the filing back).
    static void setManagerOf(const QObject* view, ModalManagerModel* manager);

    /// Navigation's page in a window: shows `page` in a window of the page that holds `caller`, which
    /// must stand directly under its page. False when the caller stands elsewhere or no manager is
    /// found; the page is then left to the caller.
    static bool openPage(WidgetModel& caller, const std::shared_ptr<FrameworkModel>& page,
                         const std::optional<QString>& width, const std::optional<QString>& height);

private:
    WidgetModel::Ptr m_page;
    std::vector<std::shared_ptr<ModalModel>> m_windows;
    std::vector<const ModalModel*> m_slots;
    IModalManagerHost* m_host = nullptr;
};

} // namespace vyn
