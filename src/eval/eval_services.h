#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace vyn {

/// What the expression functions need of the application runtime. The runtime installs its own;
/// until then the default answers none.
class EvalServices {
public:
    virtual ~EvalServices() = default;

    /// The current application's configuration value for `key` ("HASHKEY"), or none when there is no
    /// current application or no such key.
    virtual std::optional<QString> setting(const QString& key) const;

    /// The installed services (the default when none is installed).
    static const EvalServices& current();
    /// Installs `services` (null restores the default) and returns the previous ones.
    static std::shared_ptr<const EvalServices> install(std::shared_ptr<const EvalServices> services);
};

} // namespace vyn
