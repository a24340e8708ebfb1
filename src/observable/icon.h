#pragma once

#include "data/value.h"

#include <QString>

#include <functional>
#include <memory>

namespace vyn {

/// An icon of the icon font as a value. Its text form is its name, so an icon that passes through a
/// text converts back to the same icon.
class Icon final : public Object {
public:
    Icon(QString name, char32_t codePoint)
        : m_name(std::move(name))
        , m_codePoint(codePoint) {}

    const QString& name() const { return m_name; }
    char32_t codePoint() const { return m_codePoint; }
    /// The family of the font whose glyphs the code points name.
    static QString fontFamily();

    QString toText() const override { return m_name; }
    /// Icons are equal when they draw the same glyph.
    bool equals(const Object& other) const override;

    /// The icon a value holds, or null.
    static std::shared_ptr<const Icon> of(const Value& v) { return v.object<Icon>(); }

private:
    QString m_name;
    char32_t m_codePoint;
};

/// The process-wide icon-name table, loaded on demand through the event loop and never unloaded.
class IconTable {
public:
    enum class State { NotRequested, Loading, Loaded };

    static State state();
    /// Starts the load unless one was started already.
    static void load();
    /// Runs `done` when the table is loaded: at once when it is, otherwise on completion, in the order
    /// the callers asked.
    static void whenLoaded(std::function<void()> done);
    /// The icon of `name` (any case; a style suffix "_outlined", "_rounded" or "_sharp" falls back to
    /// the plain glyph when the font has no glyph of that style), or no value; none while not loaded.
    static Value lookup(const QString& name);
    /// The placeholder shown while the table loads.
    static Value placeholder();
    /// The icon of `name` (exact, lower case) for a glyph the program draws itself, loaded or not; no
    /// value for a name the font lacks.
    static Value builtIn(const char* name);
    /// Number of names in the loaded table (style aliases not counted).
    static int size();

    /// Returns the table to its not-requested state, so tests can watch a load.
    static void unloadForTesting();
};

} // namespace vyn
