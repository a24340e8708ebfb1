/*
 * Forwards the default data-source services to the process-wide System, PostMaster and LogExport,
 * and keeps the pointer that decides which object answers. `DataSourceServices::instance()` reads
 * that pointer on each call, so a replacement set through `setInstance` serves the next call.
 */
#include "datasources/datasource/data_source_services.h"

#include "log/log_export.h"
#include "postmaster/post_master.h"
#include "system/system.h"

namespace vyn {

namespace {

// Returns a reference to the pointer itself, so `setInstance` can assign through it.
IDataSourceServices*& installed() {
    static IDataSourceServices* services = nullptr;
    return services;
}

} // namespace

bool IDataSourceServices::connected() const {
    const System* system = System::existing();
    return !system || system->connected();
}

void IDataSourceServices::toast(const QString& text) {
    System::toast(text);
}

void IDataSourceServices::startPostQueue() {
    // Not awaited: the pass sends what it can while the source goes on.
    PostMaster::instance().sendNew();
}

void IDataSourceServices::exportLog(const QString& format, bool withHistory) {
    LogExport::exportLog(format, withHistory);
}

IDataSourceServices& DataSourceServices::instance() {
    static IDataSourceServices neutral;
    IDataSourceServices* services = installed();
    return services ? *services : neutral;
}

void DataSourceServices::setInstance(IDataSourceServices* services) {
    installed() = services;
}

} // namespace vyn
