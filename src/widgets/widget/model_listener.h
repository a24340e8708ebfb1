#pragma once

#include "data/value.h"

#include <QString>

class QObject;

namespace vyn {

/// A receiver of a model's change notifications, usually its view.
class IModelListener {
public:
    virtual ~IModelListener() = default;
    /// `property` is the key of the observable that changed, or "rebuild" after a tree edit (whose value
    /// is the text "true").
    virtual void onModelChange(const QString& property, const Value& value) = 0;
    /// The build context of a view that is currently mounted, or null; other listeners answer null.
    virtual QObject* buildContext() const { return nullptr; }
};

} // namespace vyn
