#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <pugixml.hpp>

#include <memory>

namespace vyn {

/// A named template document as the page model receives it.
struct PageTemplate {
    QString name;
    /// Never null when it comes from `ITemplateLoader::fetch`.
    std::shared_ptr<pugi::xml_document> document;
};

/// How the page model obtains its templates. The template subsystem installs its implementation at
/// start-up (`TemplateLoader::setInstance`); tests install a fake. Without one, every load fails.
class ITemplateLoader {
public:
    virtual ~ITemplateLoader() = default;

    /// The template at `url`, its text filled in with `parameters`; the server is asked first when
    /// `refresh`. Never an empty result: a missing page gives the "Page Not Found" template and an error
    /// template that does not parse gives the "Error on Page" template.
    virtual QCoro::Task<PageTemplate> fetch(QString url, QHash<QString, QString> parameters,
                                            bool refresh) = 0;

    /// The document at `url`. For the address ".js" the parameter "templ8" is parsed as template text,
    /// and text that does not parse gives the "Template Parsing Error" template.
    virtual QCoro::Task<std::shared_ptr<pugi::xml_document>>
    fetchTemplate(QString url, bool refresh, QHash<QString, QString> parameters) = 0;

    /// A template of that name around `document`.
    virtual PageTemplate fromDocument(const QString& name, std::shared_ptr<pugi::xml_document> document,
                                      const QHash<QString, QString>& parameters = {}) {
        Q_UNUSED(parameters);
        return PageTemplate{name, std::move(document)};
    }

    /// The page shown in place of the page at `url` when it cannot be loaded, saying why (`reason`).
    /// By default a plain page with the title "Error on Page", the address and the reason.
    virtual PageTemplate failurePage(const QString& url, const QString& reason);
};

class TemplateLoader {
public:
    /// The installed loader, or null.
    static ITemplateLoader* instance();
    /// Installs `loader` (null removes it); the caller keeps ownership.
    static void setInstance(ITemplateLoader* loader);
};

} // namespace vyn
