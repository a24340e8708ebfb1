#pragma once

#include "data/value.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

class QObject;

namespace vyn {

/// What a page asks of the runtime besides its template: titles, the start page after the first frame,
/// dialogs and saving its template. The runtime installs its implementation
/// (`PageServices::setInstance`); without one every call does nothing and answers none.
class IPageServices {
public:
    virtual ~IPageServices() = default;

    /// The task switcher's label; none takes the application's name, a blank title changes nothing.
    virtual void setApplicationTitle(const std::optional<QString>& title) { Q_UNUSED(title); }
    /// The title of the stack page that holds `context`; a blank title is ignored.
    virtual void setPageTitle(QObject* context, const std::optional<QString>& title) {
        Q_UNUSED(context);
        Q_UNUSED(title);
    }
    /// Opens the current application's pending start page once per launch.
    virtual QCoro::Task<> onPageLoaded();
    /// Shows a dialog of `type` ("error", "success", "info", "modal", "warning" or "none") and answers
    /// the index of the pressed button (-1 when closed), or none.
    virtual QCoro::Task<std::optional<int>> showDialog(QObject* context, Value buttons,
                                                       std::optional<QString> description,
                                                       std::optional<QString> title, QString type);
    /// Saves `bytes` as a file named (a safe form of) `name`.
    virtual void fileSaveAs(const QByteArray& bytes, const QString& name) {
        Q_UNUSED(bytes);
        Q_UNUSED(name);
    }
};

class PageServices {
public:
    /// The installed services, or the neutral ones.
    static IPageServices& instance();
    /// Installs `services` (null restores the neutral ones); the caller keeps ownership.
    static void setInstance(IPageServices* services);
};

} // namespace vyn
