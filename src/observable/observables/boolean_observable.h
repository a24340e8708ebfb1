#pragma once

#include "observable/observable.h"

namespace vyn {

/// Holds a boolean: "true", "1" and "yes" or "false", "0" and "no", in any case and blanks.
class BooleanObservable final : public Observable {
public:
    BooleanObservable(Made, const QString& key, const Options& options)
        : Observable(key, options) {}

    static std::shared_ptr<BooleanObservable> create(const QString& key, const Value& initial,
                                                     const Options& options = {}) {
        return make<BooleanObservable>(key, initial, options);
    }

    std::optional<Value> to(const Value& value) override;
    Value get() const override;
};

} // namespace vyn
