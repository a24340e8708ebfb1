#pragma once

#include "platform/device_services.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace vyn {

/// A named channel to a host-side component: calls of a method with one text argument.
class IMethodChannel {
public:
    virtual ~IMethodChannel() = default;
    /// The host's answer; throws when the host has no answer for the channel or fails the call.
    virtual QCoro::Task<QString> invokeMethod(QString method, QString argument) = 0;
};

/// A named channel on which a host-side component broadcasts events, each a text.
class IEventChannel {
public:
    virtual ~IEventChannel() = default;
    /// Hands each event to `onEvent` and each error of the stream to `onError` until the subscription
    /// is dropped.
    virtual std::unique_ptr<StreamSubscription> listen(std::function<void(const QString&)> onEvent,
                                                       std::function<void(const QString&)> onError) = 0;
};

/// Opens the channels by name.
class IPlatformChannels {
public:
    virtual ~IPlatformChannels() = default;
    virtual std::unique_ptr<IMethodChannel> methodChannel(const QString& name) = 0;
    virtual std::unique_ptr<IEventChannel> eventChannel(const QString& name) = 0;
};

} // namespace vyn
