#pragma once

#include "widgets/widget/xml_element.h"

#include <QCoroTask>
#include <QTimer>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace vyn {

class WidgetModel;

/// Resumes on the next turn of the event loop, after what waits there (paint, timers, input).
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

/// Builds the models of a large page in steps, so the window keeps painting and its timers keep running
/// while the page is made. The children of the page and of the plain containers in it (boxes, rows,
/// columns, cards) are built by `run`, one element after the other in document order, and every `kStep`
/// elements the event loop gets a turn. Every other element builds its children as it always does: its
/// own reading may look at them.
class BuildPacer final {
public:
    /// How many elements are built between two turns of the event loop.
    static constexpr int kStep = 250;

    /// Builds `page`'s children in steps once `page` defers them (in its `deserialize`).
    explicit BuildPacer(WidgetModel& page);
    ~BuildPacer();
    BuildPacer(const BuildPacer&) = delete;
    BuildPacer& operator=(const BuildPacer&) = delete;

    /// The pacer building on this thread just now, or null.
    static BuildPacer* current();

    /// Reads `page`'s element with the pacer at work: the children it defers wait for `run`.
    void begin(const std::function<void()>& read);
    /// Takes over building `model`'s children, when `model` is the page or a plain container the pacer
    /// is building; false leaves them to `model`.
    bool defer(WidgetModel& model, const XmlElement& element);
    /// Builds every deferred child; false when the page was disposed meanwhile (the rest is not built).
    QCoro::Task<bool> run();
    /// How many times the build gave the event loop a turn.
    int turns() const { return m_turns; }

private:
    struct Frame {
        std::shared_ptr<WidgetModel> model;
        XmlElement element;
        std::vector<pugi::xml_node> children;
        std::size_t next = 0;
    };
    class Current;

    bool isPlain(const WidgetModel& model) const;

    WidgetModel& m_page;
    std::vector<Frame> m_frames;
    /// The model whose child is being built by the pacer (null while none is).
    WidgetModel* m_building = nullptr;
    bool m_pageDeferred = false;
    int m_turns = 0;
};

} // namespace vyn
