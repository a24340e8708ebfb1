#pragma once

#include "observable/observable.h"

namespace vyn {

/// Holds a real: real texts are read and integers become the equal real.
class DoubleObservable final : public Observable {
public:
    DoubleObservable(Made, const QString& key, const Options& options)
        : Observable(key, options) {}

    static std::shared_ptr<DoubleObservable> create(const QString& key, const Value& initial,
                                                    const Options& options = {}) {
        return make<DoubleObservable>(key, initial, options);
    }

    std::optional<Value> to(const Value& value) override;
    Value get() const override;
};

} // namespace vyn
