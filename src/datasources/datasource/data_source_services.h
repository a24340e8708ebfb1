#pragma once

#include <QString>

namespace vyn {

/// What data sources need of the running program beyond the store and the HTTP client: the
/// connection state, the toast, the post queue and the log export. The neutral services are the
/// program's own: SYSTEM connected (connected while no System exists), the System's toast, the post
/// master and the log export. Tests install their own.
class IDataSourceServices {
public:
    virtual ~IDataSourceServices() = default;
    /// SYSTEM connected.
    virtual bool connected() const;
    /// Shows `text` briefly over the current page.
    virtual void toast(const QString& text);
    /// Runs one pass of the post queue now (a post was just stored).
    virtual void startPostQueue();
    /// Exports the log in `format` ("html", "csv", ...), with or without its stored history.
    virtual void exportLog(const QString& format, bool withHistory);
};

class DataSourceServices {
public:
    /// The installed services, or the neutral ones.
    static IDataSourceServices& instance();
    /// Installs `services` (null restores the neutral ones); the caller keeps ownership.
    static void setInstance(IDataSourceServices* services);
};

} // namespace vyn
