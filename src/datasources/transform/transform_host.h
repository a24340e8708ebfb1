#pragma once

#include "data/data.h"

#include <QCoroTask>

namespace vyn {

class TransformModel;

/// What a transform needs of the data source it belongs to. The data source base implements it; a
/// transform finds it as its parent.
class ITransformHost {
public:
    virtual ~ITransformHost() = default;

    /// Runs the result path again from `from` on: `rows` are the rows as they were just before `from`
    /// last saw them, so the transforms ahead of it are not applied a second time. `from` and the
    /// transforms after it rewrite the rows (`TransformModel::applyAll` with `from`); the outcome then
    /// takes the place of what the previous result added to the source's rows, merged by the queue type
    /// with the rows held before that result (an append or fifo queue does not grow on a re-run), cut to
    /// the record limit and published like any result. Answers what the publication answers.
    virtual QCoro::Task<bool> reapplyFrom(TransformModel* from, Data rows) = 0;
};

} // namespace vyn
