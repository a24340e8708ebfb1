#include "widgets/widget/build_pacer.h"

#include "helper/xml.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_model.h"

#include <QTimer>

#include <coroutine>

namespace vyn {

namespace {

BuildPacer* g_current = nullptr;

} // namespace

/// Makes a pacer the current one while the build runs on the call stack, never across a wait: another
/// page may build meanwhile.
class BuildPacer::Current {
public:
    explicit Current(BuildPacer& pacer)
        : m_previous(g_current) {
        g_current = &pacer;
    }
    ~Current() { g_current = m_previous; }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

private:
    BuildPacer* m_previous;
};

BuildPacer::BuildPacer(WidgetModel& page)
    : m_page(page) {}

BuildPacer::~BuildPacer() = default;

BuildPacer* BuildPacer::current() {
    return g_current;
}

void BuildPacer::begin(const std::function<void()>& read) {
    const Current current(*this);
    read();
}

bool BuildPacer::isPlain(const WidgetModel& model) const {
    // Their reading ends before their children are built and never looks at them.
    for (const char* name : {"BoxModel", "ColumnModel", "RowModel", "CardModel"})
        if (ElementFactory::isExactly(&model, QLatin1String(name)))
            return true;
    return false;
}

bool BuildPacer::defer(WidgetModel& model, const XmlElement& element) {
    const bool page = &model == &m_page && !m_pageDeferred;
    if (!page && !(m_building && model.parent() == m_building && isPlain(model)))
        return false;
    m_pageDeferred = m_pageDeferred || page;
    m_frames.push_back(Frame{model.shared_from_this(), element, WidgetModel::buildOrder(element), 0});
    return true;
}

QCoro::Task<bool> BuildPacer::run() {
    int built = 0;
    while (!m_frames.empty()) {
        if (built >= kStep) {
            built = 0;
            ++m_turns;
            co_await NextTurn{};
            if (m_page.isDisposed())
                co_return false;
        }
        const Current current(*this);
        if (m_frames.back().next == m_frames.back().children.size()) {
            const std::shared_ptr<WidgetModel> done = m_frames.back().model;
            m_frames.pop_back();
            done->childrenBuilt();
            continue;
        }
        Frame& frame = m_frames.back();
        const pugi::xml_node child = frame.children[frame.next++];
        const std::shared_ptr<WidgetModel> parent = frame.model;
        const XmlElement element = frame.element;
        const std::size_t frames = m_frames.size();
        m_building = parent.get();
        parent->buildChild(element, child);
        m_building = nullptr;
        if (m_frames.size() > frames) {
            // A plain child: its own children come next, as a frame of their own, unless its reading
            // failed after it deferred them and it was not kept.
            const std::vector<WidgetModel::Ptr>& kept = parent->children();
            if (kept.empty() || kept.back() != m_frames.back().model)
                m_frames.pop_back();
            ++built;
        } else {
            // Any other child was built whole just now.
            built += 1 + int(Xml::countElements(child, kStep));
        }
    }
    co_return true;
}

} // namespace vyn
