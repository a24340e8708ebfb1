#pragma once

// Pages of the benchmarks built from template text: the loader hands the text back as the document,
// as the template cache does.

#include "helper/xml.h"
#include "widgets/framework/template_loader.h"

#include <QCoroTask>

#include <memory>

namespace vyn::bench {

class MarkupLoader final : public ITemplateLoader {
public:
    QCoro::Task<PageTemplate> fetch(QString url, QHash<QString, QString>, bool) override {
        co_return PageTemplate{url, Xml::tryParse(QStringLiteral("<VYN/>"))};
    }
    QCoro::Task<std::shared_ptr<pugi::xml_document>>
    fetchTemplate(QString, bool, QHash<QString, QString> parameters) override {
        co_return Xml::tryParse(parameters.value(QStringLiteral("templ8")));
    }
};

} // namespace vyn::bench
