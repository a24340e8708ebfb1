#pragma once

#include "observable/observable.h"

namespace vyn {

/// Holds a colour: named colours, hexadecimal texts and printed colours are read.
class ColorObservable final : public Observable {
public:
    ColorObservable(Made, const QString& key, const Options& options)
        : Observable(key, options) {}

    static std::shared_ptr<ColorObservable> create(const QString& key, const Value& initial,
                                                   const Options& options = {}) {
        return make<ColorObservable>(key, initial, options);
    }

    std::optional<Value> to(const Value& value) override;
    Value get() const override;

    /// The colour of a markup text (see `ColorHelper::toColor`), or no value.
    static Value toColor(const QString& text);
};

} // namespace vyn
