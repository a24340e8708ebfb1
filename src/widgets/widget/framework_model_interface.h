#pragma once

#include <QStringList>

namespace vyn {

/// What the models of a page need of their page model. The page model implements it; the nearest
/// ancestor that does is a model's `framework`.
class IFrameworkModel {
public:
    virtual ~IFrameworkModel() = default;
    /// Every binding key found in the page template's text.
    virtual const QStringList& bindingKeys() const = 0;
};

} // namespace vyn
