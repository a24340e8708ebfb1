#pragma once

namespace vyn {

/// What an animation's view does on its model's behalf: the element methods and page events that start,
/// stop and reset a run reach the view through it.
class IAnimationRunner {
public:
    virtual ~IAnimationRunner() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void reset() = 0;
    /// The model goes away: a run that ends when its view goes ends now.
    virtual void endWithModel() = 0;
};

} // namespace vyn
