#pragma once

#include "layout/render_viewport.h"
#include "widgets/widget/widget_view.h"

#include <map>
#include <memory>

namespace vyn {

class OverlayView;

/// A view that keeps an overlay above its content (a page view does).
class IOverlayHost {
public:
    virtual ~IOverlayHost() = default;
    /// The host's overlay, made on first use.
    virtual OverlayView* overlay() = 0;
};

/// The layer above a page into which views are inserted and removed again: bubbles, barriers, pictures
/// under the pointer. Each entry is a view the layer owns, placed by a rectangle computed from the
/// layer's size. Only the entries take the pointer; elsewhere it reaches the page beneath.
class OverlayView final : public WidgetView {
public:
    using Placement = RenderLayers::Placement;

    struct Entry {
        /// Taken over by the layer.
        WidgetView* view = nullptr;
        /// Where the entry lies; none fills the layer.
        Placement placement;
        /// Sized to its content up to the rectangle (else exactly the rectangle).
        bool loose = false;
        /// The pointer passes through the entry (a picture that follows it).
        bool passThrough = false;
    };

    explicit OverlayView(QWidget* parent = nullptr);
    ~OverlayView() override;

    /// The overlay of the nearest host around `context` (a widget), or null.
    static OverlayView* of(QObject* context);

    /// Shows `entry` above the entries there (from the next frame); the answer removes it.
    int insert(Entry entry);
    /// Removes and deletes the entry; nothing for an id that is not there.
    void remove(int id);
    /// Moves an entry to a new place at once, laying nothing out.
    void move(int id, Placement placement);
    bool contains(int id) const { return m_entries.count(id) > 0; }
    std::size_t entryCount() const { return m_entries.size(); }
    WidgetView* entryView(int id) const;

    /// `content` with this overlay laid over all of it; for the host's build.
    std::unique_ptr<RenderBox> over(std::unique_ptr<RenderBox> content);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void layoutCompleted() override;
    void childrenPlaced() override;

private:
    void updateMask();

    std::map<int, Entry> m_entries;
    int m_nextId = 0;
};

} // namespace vyn
