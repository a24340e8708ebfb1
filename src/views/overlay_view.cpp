#include "views/overlay_view.h"
#include "views/render_view_host.h"

#include <QRegion>

#include <cmath>

namespace vyn {

OverlayView::OverlayView(QWidget* parent)
    : WidgetView(nullptr, parent) {
    setObjectName(QStringLiteral("overlay"));
    // Empty, it lies over the page without taking the pointer.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

OverlayView::~OverlayView() {
    // The entries go before the tree that shows them.
    for (auto& [id, entry] : m_entries)
        delete entry.view;
    m_entries.clear();
}

OverlayView* OverlayView::of(QObject* context) {
    for (QObject* object = context; object; object = object->parent())
        if (auto* host = dynamic_cast<IOverlayHost*>(object))
            return host->overlay();
    return nullptr;
}

int OverlayView::insert(Entry entry) {
    if (!entry.view)
        return 0;
    entry.view->setParent(this);
    if (entry.passThrough)
        entry.view->setAttribute(Qt::WA_TransparentForMouseEvents);
    const int id = ++m_nextId;
    m_entries.emplace(id, std::move(entry));
    markNeedsBuild();
    return id;
}

void OverlayView::remove(int id) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    WidgetView* view = it->second.view;
    m_entries.erase(it);
    delete view;
    markNeedsBuild();
    updateMask();
}

WidgetView* OverlayView::entryView(int id) const {
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second.view;
}

void OverlayView::move(int id, Placement placement) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    it->second.placement = std::move(placement);
    WidgetView* view = it->second.view;
    if (!it->second.placement || !view->isPresent())
        return;
    const Rect rect = it->second.placement(Size{double(width()), double(height())});
    const QPoint at(int(std::lround(rect.left)), int(std::lround(rect.top)));
    if (it->second.loose)
        view->move(at);
    else
        view->setGeometry(QRect(at, QSize(int(std::lround(rect.width)), int(std::lround(rect.height)))));
    updateMask();
    // The next frame lays the entry out at its new place.
    markNeedsBuild();
}

std::unique_ptr<RenderBox> OverlayView::over(std::unique_ptr<RenderBox> content) {
    auto layers = std::make_unique<RenderLayers>();
    layers->addLayer(std::move(content));
    layers->addLayer(mount());
    return layers;
}

std::unique_ptr<RenderBox> OverlayView::build(const BoxConstraints& constraints) {
    if (m_entries.empty())
        return offstage();
    onLayout(constraints);
    auto layers = std::make_unique<RenderLayers>(true);
    layers->addLayer(emptyBox());
    for (auto& [id, entry] : m_entries)
        layers->addLayer(entry.view->mount(), entry.placement, entry.loose);
    return layers;
}

void OverlayView::layoutCompleted() {
    updateMask();
}

void OverlayView::childrenPlaced() {
    // A frame that places the layer with the page, without laying it out, takes its cut away with the
    // page's clips: the layer would then take the pointer all over the page.
    updateMask();
}

void OverlayView::updateMask() {
    QRegion region;
    for (const auto& [id, entry] : m_entries) {
        if (!entry.view->isPresent())
            continue;
        // An entry cut to a shape (a barrier with a hole) takes the pointer only there.
        const QRegion own = entry.view->mask();
        region += own.isEmpty() ? QRegion(entry.view->geometry()) : own.translated(entry.view->pos());
    }
    // Only the entries take the pointer; an overlay without any lets it through everywhere.
    setAttribute(Qt::WA_TransparentForMouseEvents, region.isEmpty());
    if (region.isEmpty())
        clearMask();
    else
        setMask(region);
}

} // namespace vyn
