#pragma once

#include "observable/observable.h"

namespace vyn {

/// Holds a boolean: "true", "1" and "yes" or "false", "0" and "no", in any case and blanks.
class BooleanObservable final : public Observable {
public:
    static std::shared_ptr<BooleanObservable> create(const QString& key, const Value& initial,
                                                     const Options& options = {}) {
        return finish(std::shared_ptr<BooleanObservable>(new BooleanObservable(key, options)), initial,
                      options);
    }

    std::optional<Value> to(const Value& value) override;
    Value get() const override;

private:
    BooleanObservable(const QString& key, const Options& options)
        : Observable(key, options) {}
};

} // namespace vyn
