#pragma once

#include <QString>
#include <QStringList>

namespace vyn {

/// What the models of a page need of their page model. The page model implements it; the nearest
/// ancestor that does is a model's `framework`.
class IFrameworkModel {
public:
    virtual ~IFrameworkModel() = default;
    /// Every binding key found in the page template's text.
    virtual const QStringList& bindingKeys() const = 0;
    /// Whether `key` is one of the binding keys; every model of a page asks this for several of its
    /// attributes, so a page may answer from an index.
    virtual bool bindsKey(const QString& key) const { return bindingKeys().contains(key); }
};

} // namespace vyn
