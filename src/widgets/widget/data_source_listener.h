#pragma once

#include "data/data.h"

#include <QCoroTask>

namespace vyn {

class IDataSourceModel;

/// How a data source talks to the models that listen to it.
class IDataSourceListener {
public:
    virtual ~IDataSourceListener() = default;
    /// The source delivered `rows`; answers when the listener has taken them in.
    virtual QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) = 0;
    virtual void onDataSourceException() = 0;
    /// The source's busy state, passed on to each listener.
    virtual void setBusy(bool busy) = 0;
};

} // namespace vyn
