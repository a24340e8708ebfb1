/*
 * Turns icon names into icons. While the icon table is still loading it stores a placeholder and
 * remembers the name, then converts that name again through `set` once the table is ready.
 */
#include "observable/observables/icon_observable.h"

#include "observable/icon.h"

namespace vyn {

std::shared_ptr<IconObservable> IconObservable::create(const QString& key, const Value& initial,
                                                       const Options& options) {
    auto o = make<IconObservable>(key, initial, options);
    if (IconTable::state() != IconTable::State::Loaded) {
        // Held weakly so the waiting callback does not keep the observable alive; when it is gone
        // by then, nothing happens.
        std::weak_ptr<IconObservable> weak = o;
        IconTable::whenLoaded([weak] {
            if (auto self = weak.lock(); self && !self->m_pendingName.isNull())
                self->set(self->toIcon(self->m_pendingName));
        });
    }
    return o;
}

Value IconObservable::toIcon(const QString& name) {
    if (IconTable::state() != IconTable::State::Loaded) {
        // A later name overwrites an earlier one, so the last is the one resolved on load.
        m_pendingName = name;
        return IconTable::placeholder();
    }
    return IconTable::lookup(name);
}

std::optional<Value> IconObservable::to(const Value& value) {
    if (value.isNone() || Icon::of(value))
        return value;
    if (value.isText())
        return toIcon(value.toText());
    return std::nullopt;
}

Value IconObservable::get() const {
    const Value v = Observable::get();
    return Icon::of(v) ? v : Value();
}

} // namespace vyn
