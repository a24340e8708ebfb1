#pragma once

#include "observable/scoped_model.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vyn {

class WidgetModel;

/// What the widget tree needs of a data source model (the data-source base class implements it; it is
/// also a `WidgetModel`). A model "is a data source" exactly when it implements this interface.
class IDataSourceModel : public IDataSource {
public:
    /// Set once by the first `WidgetModel::initialize` that reaches the source.
    virtual bool initialized() const = 0;
    virtual void setInitialized(bool initialized) = 0;
    /// The `autoexecute` attribute, or none when absent.
    virtual std::optional<bool> autoexecute() const = 0;
    /// Adds `model` to the listeners unless it is already there; the source holds it weakly.
    virtual void registerDataListener(const std::shared_ptr<WidgetModel>& model) = 0;
    /// Hands the source's rows to each listener in turn, awaiting each; after every await it checks that
    /// the source and the next listener are still alive and not disposed.
    virtual QCoro::Task<> notify() = 0;
    /// Starts the source; the base answers true without doing anything.
    virtual QCoro::Task<bool> start() = 0;
    /// Stops the source's requests, timers and streams (an application stops its sources when it
    /// closes); true when nothing is left running.
    virtual QCoro::Task<bool> stop() { co_return true; }
};

} // namespace vyn
