#pragma once

#include "data/value.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace vyn {

class Observable;
class WidgetModel;

/// A template as the runtime fetches it: its name and its parsed document.
struct FetchedTemplate {
    QString name;
    std::shared_ptr<pugi::xml_document> document;
};

/// What widget models need of the application runtime. The runtime installs its implementation at
/// start-up; until then (and in tests that install nothing) every answer is the neutral one.
class IWidgetRuntime {
public:
    virtual ~IWidgetRuntime() = default;

    /// Runs the event string held by `eventString` for `model` (its id replaces "this."): through the
    /// installed event runner (see `WidgetRuntime::setEventRunner`); true when none is installed.
    virtual QCoro::Task<bool> executeEvent(WidgetModel& model, std::shared_ptr<Observable> eventString);
    /// The build context of the application shell's navigator, or null.
    virtual QObject* rootContext() const { return nullptr; }
    /// Takes the keyboard focus away from the focused input.
    virtual void unfocus() {}
    /// SYSTEM.screenwidth and SYSTEM.screenheight (0 while unset).
    virtual double screenWidth() const { return 0; }
    virtual double screenHeight() const { return 0; }
    /// The current application's configuration value for `key`, or none.
    virtual Value applicationSetting(const QString& key) const;
    /// The signed-in user's rights (none when unset) and whether a user is signed in.
    virtual std::optional<qint64> userRights() const { return std::nullopt; }
    virtual bool userConnected() const { return false; }
    /// A template by address, never none: a missing one gives the runtime's error template.
    virtual QCoro::Task<FetchedTemplate> fetchTemplate(QString url, QHash<QString, QString> parameters,
                                                       bool refresh);
};

class WidgetRuntime {
public:
    /// The installed runtime, or the neutral one.
    static IWidgetRuntime& instance();
    /// Installs `runtime` (null restores the neutral one); the caller keeps ownership.
    static void setInstance(IWidgetRuntime* runtime);

    /// What runs an event string for a model; the event handler installs itself here at start-up.
    using EventRunner = std::function<QCoro::Task<bool>(WidgetModel&, std::shared_ptr<Observable>)>;
    static void setEventRunner(EventRunner runner);
    static const EventRunner& eventRunner();

    /// Runs the event string of one of `model`'s event attributes and answers its result; an attribute
    /// without a string (none, blank or "null") runs nothing and answers `whenEmpty`. The model is kept
    /// alive while the string runs.
    static QCoro::Task<bool> runEvent(WidgetModel& model, std::shared_ptr<Observable> eventString,
                                      bool whenEmpty = true);
};

} // namespace vyn
