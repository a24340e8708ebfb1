#pragma once

#include "observable/observable.h"

namespace vyn {

/// Holds a 64-bit integer: integer texts (decimal or "0x" hexadecimal) are read, reals are truncated toward
/// zero.
class IntegerObservable final : public Observable {
public:
    IntegerObservable(Made, const QString& key, const Options& options)
        : Observable(key, options) {}

    static std::shared_ptr<IntegerObservable> create(const QString& key, const Value& initial,
                                                     const Options& options = {}) {
        return make<IntegerObservable>(key, initial, options);
    }

    std::optional<Value> to(const Value& value) override;
    Value get() const override;
};

} // namespace vyn
