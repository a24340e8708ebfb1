/*
 * Maps icon names to code points through a table that is filled on first demand. The first load or
 * whenLoaded call moves the state to Loading and has finishLoad fill the hash, mark it loaded and
 * run the waiting callbacks. lookup finds nothing before that, whereas builtIn scans the static
 * name list and works in any state. The table state is shared by the whole process and has no
 * lock.
 */
#include "observable/icon.h"

#include "observable/icon_names.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>

#include <vector>

namespace vyn {

namespace {

struct TableState {
    IconTable::State state = IconTable::State::NotRequested;
    QHash<QString, char32_t> names;
    std::vector<std::function<void()>> waiting;
    // Bumped by unloadForTesting, so a load queued before it does not complete a later state.
    quint64 generation = 0;
};

TableState& tableState() {
    static TableState s;
    return s;
}

void finishLoad(quint64 generation) {
    TableState& s = tableState();
    if (s.generation != generation || s.state != IconTable::State::Loading)
        return;
    s.names.reserve(qsizetype(kIconNameCount));
    for (std::size_t i = 0; i < kIconNameCount; ++i)
        s.names.insert(QLatin1String(kIconNames[i].name), kIconNames[i].codePoint);
    s.state = IconTable::State::Loaded;
    // Callbacks may ask for more callbacks; those run at once because the table is loaded now.
    auto waiting = std::move(s.waiting);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. The loop runs
    // over the local copy, which callbacks cannot change.
    s.waiting.clear();
    for (auto& done : waiting)
        done();
}

const QString kSuffixes[] = {QStringLiteral("_outlined"), QStringLiteral("_rounded"),
                             QStringLiteral("_sharp")};

} // namespace

QString Icon::fontFamily() {
    return QStringLiteral("Material Icons");
}

bool Icon::equals(const Object& other) const {
    const auto* icon = dynamic_cast<const Icon*>(&other);
    return icon && icon->m_codePoint == m_codePoint;
}

IconTable::State IconTable::state() {
    return tableState().state;
}

void IconTable::load() {
    TableState& s = tableState();
    if (s.state != State::NotRequested)
        return;
    s.state = State::Loading;
    const quint64 generation = s.generation;
    // Without an application object there is no event loop to deliver a queued call, so the table
    // is filled before load returns.
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [generation] { finishLoad(generation); }, Qt::QueuedConnection);
    else
        finishLoad(generation);
}

void IconTable::whenLoaded(std::function<void()> done) {
    TableState& s = tableState();
    if (s.state == State::Loaded) {
        done();
        return;
    }
    // Queued before load is called, because load may finish at once and would otherwise miss this
    // callback.
    s.waiting.push_back(std::move(done));
    load();
}

Value IconTable::lookup(const QString& name) {
    const TableState& s = tableState();
    if (s.state != State::Loaded)
        return {};
    const QString lower = name.toLower();
    auto it = s.names.constFind(lower);
    if (it != s.names.constEnd())
        return Value(std::make_shared<Icon>(lower, *it));
    // A style variant missing from the table borrows the code point of its base name, so
    // "x_rounded" is looked up as "x", but the icon keeps the full name. At most one suffix can
    // fit, hence the break.
    for (const QString& suffix : kSuffixes) {
        if (lower.endsWith(suffix)) {
            it = s.names.constFind(lower.left(lower.size() - suffix.size()));
            if (it != s.names.constEnd())
                return Value(std::make_shared<Icon>(lower, *it));
            break;
        }
    }
    return {};
}

Value IconTable::builtIn(const char* name) {
    for (std::size_t i = 0; i < kIconNameCount; ++i)
        if (qstrcmp(kIconNames[i].name, name) == 0)
            return Value(std::make_shared<Icon>(QString::fromLatin1(name), kIconNames[i].codePoint));
    return Value();
}

Value IconTable::placeholder() {
    // The scan runs once, and later calls share the value.
    static const Value kPlaceholder = builtIn("horizontal_rule");
    return kPlaceholder;
}

int IconTable::size() {
    return int(tableState().names.size());
}

void IconTable::unloadForTesting() {
    TableState& s = tableState();
    s.state = State::NotRequested;
    s.names.clear();
    s.waiting.clear();
    ++s.generation;
}

} // namespace vyn
