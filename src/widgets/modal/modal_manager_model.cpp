/*
 * Keeps the windows open over a page in drawing order, hands out parking slots to minimized ones,
 * and lets code elsewhere find the manager in charge. Changes go to the lists first and then to
 * the attached host through `refresh`, since the host builds from the lists as they stand. A
 * registry shared by all managers maps views to managers; `nearest` searches it by walking up the
 * parents, `listing` by window.
 */
#include "widgets/modal/modal_manager_model.h"

#include "widgets/framework/framework_model.h"
#include "widgets/modal/modal_model.h"

#include <QHash>
#include <QObject>

#include <algorithm>

namespace vyn {

namespace {
// Both sides are raw pointers that keep nothing alive, so a filing must be taken back before its
// view or manager is destroyed.
QHash<const QObject*, ModalManagerModel*>& managers() {
    static QHash<const QObject*, ModalManagerModel*> filed;
    return filed;
}
} // namespace

ModalManagerModel::ModalManagerModel(WidgetModel::Ptr page)
    : m_page(std::move(page)) {}

ModalManagerModel::~ModalManagerModel() {
    dispose();
}

bool ModalManagerModel::isListed(const ModalModel* window) const {
    return std::any_of(m_windows.begin(), m_windows.end(),
                       [window](const auto& listed) { return listed.get() == window; });
}

void ModalManagerModel::refresh() {
    if (m_host)
        m_host->refresh();
}

void ModalManagerModel::bringToFront(const ModalModel* window) {
    const auto it = std::find_if(m_windows.begin(), m_windows.end(),
                                 [window](const auto& listed) { return listed.get() == window; });
    // A window already on top needs no rebuild.
    if (it == m_windows.end() || it + 1 == m_windows.end())
        return;
    // Held here because `erase` drops the list's own reference.
    std::shared_ptr<ModalModel> moved = *it;
    m_windows.erase(it);
    m_windows.push_back(std::move(moved));
    refresh();
}

std::optional<int> ModalManagerModel::park(const ModalModel* window) {
    if (!window || !window->minimized())
        return std::nullopt;
    // A window that is already parked keeps its slot, so its tile doesn't move when this is asked
    // again.
    if (const auto held = std::find(m_slots.begin(), m_slots.end(), window); held != m_slots.end())
        return int(held - m_slots.begin());
    // With slots A, free, C the next window gets 1.
    auto free = std::find(m_slots.begin(), m_slots.end(), nullptr);
    if (free == m_slots.end()) {
        m_slots.push_back(nullptr);
        // `push_back` may move the storage, so the iterator is taken anew.
        free = m_slots.end() - 1;
    }
    *free = window;
    return int(free - m_slots.begin());
}

void ModalManagerModel::unpark(const ModalModel* window) {
    if (!window)
        return;
    // The slot is emptied and not erased, as erasing would shift the index of every later tile.
    if (const auto held = std::find(m_slots.begin(), m_slots.end(), window); held != m_slots.end())
        *held = nullptr;
}

void ModalManagerModel::remove(const ModalModel* window) {
    unpark(window);
    const auto it = std::find_if(m_windows.begin(), m_windows.end(),
                                 [window](const auto& listed) { return listed.get() == window; });
    if (it == m_windows.end())
        return;
    // Keeps the window alive through the erase and the rebuild, so that `closed` can still run on
    // it afterwards.
    const std::shared_ptr<ModalModel> gone = *it;
    m_windows.erase(it);
    refresh();
    gone->closed();
}

void ModalManagerModel::dispose() {
    // The list is emptied and the host dropped before any `closed` runs, so a call back into the
    // manager finds nothing to remove or rebuild. A second `dispose`, as from the destructor, does
    // nothing more.
    const std::vector<std::shared_ptr<ModalModel>> windows = std::exchange(m_windows, {});
    m_slots.clear();
    m_host = nullptr;
    for (const auto& window : windows)
        window->closed();
}

ModalManagerModel* ModalManagerModel::nearest(const QObject* context) {
    // The search starts at `context` itself, so a view that shows a manager finds its own.
    for (const QObject* object = context; object; object = object->parent())
        if (ModalManagerModel* manager = managers().value(object))
            return manager;
    return nullptr;
}

ModalManagerModel* ModalManagerModel::listing(const ModalModel* window) {
    for (ModalManagerModel* manager : std::as_const(managers()))
        if (manager->isListed(window))
            return manager;
    return nullptr;
}

void ModalManagerModel::setManagerOf(const QObject* view, ModalManagerModel* manager) {
    if (manager)
        managers().insert(view, manager);
    else
        managers().remove(view);
}

bool ModalManagerModel::openPage(WidgetModel& caller, const std::shared_ptr<FrameworkModel>& page,
                                 const std::optional<QString>& width, const std::optional<QString>& height) {
    // Every refusal comes before a window is made, so false means the lists are unchanged.
    if (!page || !caller.findAncestorOfExactType<FrameworkModel>())
        return false;
    ModalManagerModel* manager = nearest(caller.context());
    if (!manager)
        return false;
    ModalModel::Options options;
    options.child = page;
    options.ownsChild = true;
    options.modal = false;
    if (width)
        options.width = Value(*width);
    if (height)
        options.height = Value(*height);
    // Appended last, the new window is drawn on top.
    manager->windows().push_back(std::make_shared<ModalModel>(&caller, QString(), options));
    manager->refresh();
    return true;
}

} // namespace vyn
