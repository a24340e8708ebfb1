#pragma once

#include "observable/observable.h"

namespace vyn {

/// Holds an icon of the icon font, read from its name. The name table loads on first use; until it
/// has loaded the observable shows a placeholder and takes its real icon on completion.
class IconObservable final : public Observable {
public:
    IconObservable(Made, const QString& key, const Options& options)
        : Observable(key, options) {}

    static std::shared_ptr<IconObservable> create(const QString& key, const Value& initial,
                                                  const Options& options = {});

    std::optional<Value> to(const Value& value) override;
    Value get() const override;
    /// The icon of `name`, or no value; the placeholder while the table loads.
    Value toIcon(const QString& name);
    /// The name last converted while the table was loading, or a null text.
    const QString& pendingName() const { return m_pendingName; }

private:
    QString m_pendingName;
};

} // namespace vyn
