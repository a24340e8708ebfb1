/*
 * Forwards page requests to the static functions of Template and repacks results as PageTemplate,
 * keeping no state of its own.
 */
#include "template/runtime_template_loader.h"

#include "template/template.h"

namespace vyn {

// An address that yields no document gets an error page instead. The parameters are filled in
// after the search, so INCLUDE addresses don't see them.
QCoro::Task<PageTemplate> RuntimeTemplateLoader::fetch(QString url, QHash<QString, QString> parameters,
                                                       bool refresh) {
    const Template found = co_await Template::fetch(refresh, url, std::move(parameters));
    co_return PageTemplate{found.name, found.document};
}

QCoro::Task<std::shared_ptr<pugi::xml_document>>
RuntimeTemplateLoader::fetchTemplate(QString url, bool refresh, QHash<QString, QString> parameters) {
    // Named first: this compiler loses a temporary made inside a co_await expression.
    std::optional<Template::Parameters> given;
    // An empty map goes on as none: the address ".js" is then not read as script text.
    if (!parameters.isEmpty())
        given = std::move(parameters);
    co_return co_await Template::fetchTemplate(refresh, url, std::move(given));
}

PageTemplate RuntimeTemplateLoader::fromDocument(const QString& name,
                                                 std::shared_ptr<pugi::xml_document> document,
                                                 const QHash<QString, QString>& parameters) {
    // Filling works on a copy; if it fails, the caller's own document comes back unfilled.
    const Template made = Template::fromDocument(name, document, parameters);
    return PageTemplate{made.name, made.document};
}

PageTemplate RuntimeTemplateLoader::failurePage(const QString& url, const QString& reason) {
    const XmlDocument document =
        Xml::tryParse(Template::errorTemplate(QStringLiteral("Error on Page"), url, reason));
    // Markup that does not parse leaves the base class's page.
    if (!document)
        return ITemplateLoader::failurePage(url, reason);
    return PageTemplate{url, document};
}

} // namespace vyn
