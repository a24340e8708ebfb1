#include "widgets/framework/template_loader.h"

namespace vyn {

namespace {
ITemplateLoader* g_loader = nullptr;
}

ITemplateLoader* TemplateLoader::instance() {
    return g_loader;
}

void TemplateLoader::setInstance(ITemplateLoader* loader) {
    g_loader = loader;
}

} // namespace vyn
