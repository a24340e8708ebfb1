/*
 * An observable for text, made through `create` so that the initial value is converted only once
 * the object is complete and its own `to` can be reached.
 */
#pragma once

#include "observable/observable.h"

namespace vyn {

/// Holds a text; other values become their text form.
class StringObservable final : public Observable {
public:
    StringObservable(Made, const QString& key, const Options& options)
        : Observable(key, options) {}

    static std::shared_ptr<StringObservable> create(const QString& key, const Value& initial,
                                                    const Options& options = {}) {
        return make<StringObservable>(key, initial, options);
    }

    std::optional<Value> to(const Value& value) override;
    Value get() const override;

protected:
    // Answering false keeps a lone binding's value from replacing the text with another kind.
    bool takesWholeValue() const override { return false; }
};

} // namespace vyn
