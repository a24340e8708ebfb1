#include "datasources/datasource/data_source_services.h"

namespace vyn {

namespace {

IDataSourceServices*& installed() {
    static IDataSourceServices* services = nullptr;
    return services;
}

} // namespace

IDataSourceServices& DataSourceServices::instance() {
    static IDataSourceServices neutral;
    IDataSourceServices* services = installed();
    return services ? *services : neutral;
}

void DataSourceServices::setInstance(IDataSourceServices* services) {
    installed() = services;
}

} // namespace vyn
