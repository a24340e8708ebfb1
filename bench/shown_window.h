#pragma once

// What every benchmark of a window shares, ours and the plain Qt anchors alike: the paint a user waits
// for after a change, read back from the window system to check that what was timed is shown, and the
// heap a window takes. Plain Qt only, so the anchors are plain Qt programs.

#include <benchmark/benchmark.h>

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>

namespace vyn::bench {

/// Runs what the event loop holds: the update requests a change posted become paint events and the
/// painted window is flushed to the window system, as before the user sees it.
inline void paintPending() {
    QCoreApplication::processEvents();
}

/// What the window system shows of `window` in `area`: what the timed paint flushed, not a new
/// rendering.
inline QImage shownImage(QWindow& window, QRect area) {
    return window.screen()->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
}

/// What the window system shows of `window` in `area` (in the window's coordinates).
inline QImage shownImage(QWidget& window, QRect area) {
    QWidget* top = window.window();
    const QPoint at = window.mapTo(top, area.topLeft());
    return top->screen()->grabWindow(top->winId(), at.x(), at.y(), area.width(), area.height()).toImage();
}

/// The colour the window system shows at `at` of `window`.
inline QColor shownPixel(QWidget& window, QPoint at) {
    const QImage image = shownImage(window, QRect(at, QSize(1, 1)));
    return image.isNull() ? QColor() : image.pixelColor(0, 0);
}

/// Whether the window system shows `colour` at `at` of `window` (each channel within 2 of it).
inline bool showsColour(QWidget& window, QPoint at, const QColor& colour) {
    const QColor shown = shownPixel(window, at);
    const auto near = [](int a, int b) { return qAbs(a - b) <= 2; };
    return shown.isValid() && near(shown.red(), colour.red()) && near(shown.green(), colour.green()) &&
           near(shown.blue(), colour.blue());
}

/// How many pixels of `area` of `window` (a widget or a window) show `colour`.
template <class Window> int shownPixelsOf(Window& window, QRect area, const QColor& colour) {
    const QImage image = shownImage(window, area);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    return count;
}

/// Whether `area` of `window` shows more than one colour: a text, an icon or a border drawn on its
/// background, not an empty or unpainted area.
inline bool showsInk(QWidget& window, QRect area) {
    const QImage image = shownImage(window, area);
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

/// Whether `change` (with its paint) changes what `area` of `window` shows, to something with ink: a
/// scroll step that shows new rows, not the old ones or an empty area.
inline bool changesShown(QWidget& window, QRect area, const std::function<void()>& change) {
    const QImage before = shownImage(window, area);
    change();
    return shownImage(window, area) != before && showsInk(window, area);
}

/// Marks the run failed with `what` unless `shown`: a figure of a frame that did not show its content
/// is not reported.
inline bool requireShown(benchmark::State& state, bool shown, const char* what) {
    if (!shown)
        state.SkipWithError(what);
    return shown;
}

/// Counts the paint events widgets take while it lives (a filter on the application, so it is set
/// around an untimed frame, not the timed ones).
class PaintEventCount final : public QObject {
public:
    PaintEventCount() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintEventCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
};

/// Times `open`, which makes a window and shows it up to its first painted frame and hands it back (an
/// owning pointer), round after round; `shows` checks each window untimed before it is closed.
template <class Open, class Shows>
void timeOpening(benchmark::State& state, const Open& open, const Shows& shows, const char* what) {
    for (auto _ : state) {
        auto shown = open();
        state.PauseTiming();
        if (!requireShown(state, shown && shows(*shown), what))
            return;
        shown.reset();
        paintPending();
        state.ResumeTiming();
    }
}

/// Times `step` (a change and its painted frame) round after round, once it showed to change `area` of
/// `window`; then counts the paint events of one more step.
template <class Step>
void timeSteps(benchmark::State& state, QWidget& window, QRect area, const Step& step, const char* what) {
    if (!requireShown(state, changesShown(window, area, step), what))
        return;
    for (auto _ : state)
        step();
    PaintEventCount paints;
    step();
    state.counters["paint_events"] = paints.count();
}

/// The figure `size="N"` of the line of malloc's report that starts with `tag`, or 0.
inline double reportedSize(std::string_view report, std::string_view tag) {
    const size_t line = report.find(tag);
    const size_t at = line == std::string_view::npos ? line : report.find("size=\"", line);
    return at == std::string_view::npos ? 0 : std::strtod(report.data() + at + 6, nullptr);
}

/// The heap in use now, in every arena (Qt Quick builds on a thread of its own, which allocates in
/// another arena than the main thread): the blocks the arenas hold but for their free ones, and those
/// mapped on their own (where a large block lands depends on what was freed before, so all count).
/// Freed pages stay with the program, as in a running program: handing them back to the system here
/// made every timed round fault in fresh pages that a program opening its next window reuses.
inline double heapInUse() {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    malloc_info(0, out);
    std::fclose(out);
    // The totals over all arenas follow the last arena's report.
    std::string_view report(buffer, size);
    report.remove_prefix(std::min(report.size(), report.rfind("</heap>") + 1));
    const double inUse = reportedSize(report, "<system type=\"current\"") -
                         reportedSize(report, "<total type=\"fast\"") - reportedSize(report, "<total type=\"rest\"") +
                         reportedSize(report, "<total type=\"mmap\"");
    std::free(buffer);
    return inUse;
}

/// The pixels of a shown window of 1280 by 800, which ours and the anchors hold alike: the heap
/// figures leave them out.
constexpr double kWindowPixelBytes = 1280.0 * 800.0 * 4.0;

/// The heap `work` leaves in use beyond the pixels of the window it shows: what it built and still
/// holds. With `timed`, the probes around it are left out of the timing.
inline double heapAddedBy(const std::function<void()>& work, benchmark::State* timed = nullptr) {
    if (timed)
        timed->PauseTiming();
    const double before = heapInUse();
    if (timed)
        timed->ResumeTiming();
    work();
    if (timed)
        timed->PauseTiming();
    const double added = heapInUse() - before - kWindowPixelBytes;
    if (timed)
        timed->ResumeTiming();
    return added;
}

} // namespace vyn::bench
