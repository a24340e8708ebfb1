/*
 * Builds the plain error page shown for an address that failed to load, and holds the one loader
 * pointer the whole program shares, null until one is installed.
 */
#include "widgets/framework/template_loader.h"

namespace vyn {

namespace {
ITemplateLoader* g_loader = nullptr;
}

PageTemplate ITemplateLoader::failurePage(const QString& url, const QString& reason) {
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_node root = document->append_child("VYN");
    root.append_attribute("layout") = "column";
    for (const QString& line : {QStringLiteral("Error on Page"), url, reason}) {
        pugi::xml_node text = root.append_child("TEXT");
        text.append_attribute("raw") = "true";
        // pugixml copies the characters, so the temporary UTF-8 buffer may go at the end of the
        // statement.
        text.append_attribute("value") = line.toUtf8().constData();
    }
    return PageTemplate{url, std::move(document)};
}

ITemplateLoader* TemplateLoader::instance() {
    return g_loader;
}

void TemplateLoader::setInstance(ITemplateLoader* loader) {
    g_loader = loader;
}

} // namespace vyn
