/*
 * Keeps one process-wide pointer to the runtime's services, which callers read by reference and
 * replace by a swap.
 */
#include "eval/eval_services.h"

namespace vyn {

namespace {

std::shared_ptr<const EvalServices>& installed() {
    static std::shared_ptr<const EvalServices> services;
    return services;
}

} // namespace

std::optional<QString> EvalServices::setting(const QString&) const {
    return std::nullopt;
}

const EvalServices& EvalServices::current() {
    static const EvalServices fallback;
    const auto& services = installed();
    return services ? *services : fallback;
}

std::shared_ptr<const EvalServices> EvalServices::install(std::shared_ptr<const EvalServices> services) {
    // After the swap the parameter holds the former pointer, which is returned.
    std::swap(installed(), services);
    return services;
}

} // namespace vyn
