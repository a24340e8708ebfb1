#pragma once

#include "widgets/framework/template_loader.h"

namespace vyn {

/// Page models load their templates through this: the search, cache and substitution of `Template`.
/// The runtime installs one at start-up (`TemplateLoader::setInstance`).
class RuntimeTemplateLoader final : public ITemplateLoader {
public:
    QCoro::Task<PageTemplate> fetch(QString url, QHash<QString, QString> parameters, bool refresh) override;
    QCoro::Task<std::shared_ptr<pugi::xml_document>>
    fetchTemplate(QString url, bool refresh, QHash<QString, QString> parameters) override;
    PageTemplate fromDocument(const QString& name, std::shared_ptr<pugi::xml_document> document,
                              const QHash<QString, QString>& parameters = {}) override;
    /// The program's error page, titled "Error on Page", with the address and the reason below.
    PageTemplate failurePage(const QString& url, const QString& reason) override;
};

} // namespace vyn
