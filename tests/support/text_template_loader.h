#pragma once

// A template loader for page tests: a page loaded from script text gets that text as its template.

#include "widgets/framework/template_loader.h"

#include <pugixml.hpp>

#include <QByteArray>

#include <memory>

namespace vyn::test {

/// Installs itself for its lifetime; every address gives an empty page.
class TextTemplateLoader final : public ITemplateLoader {
public:
    TextTemplateLoader() { TemplateLoader::setInstance(this); }
    ~TextTemplateLoader() override { TemplateLoader::setInstance(nullptr); }
    TextTemplateLoader(const TextTemplateLoader&) = delete;
    TextTemplateLoader& operator=(const TextTemplateLoader&) = delete;

    QCoro::Task<PageTemplate> fetch(QString url, QHash<QString, QString>, bool) override {
        co_return PageTemplate{url, parse(QStringLiteral("<VYN/>"))};
    }
    QCoro::Task<std::shared_ptr<pugi::xml_document>>
    fetchTemplate(QString, bool, QHash<QString, QString> parameters) override {
        co_return parse(parameters.value(QStringLiteral("templ8")));
    }
    static std::shared_ptr<pugi::xml_document> parse(const QString& text) {
        auto document = std::make_shared<pugi::xml_document>();
        const QByteArray utf8 = text.toUtf8();
        document->load_buffer(utf8.constData(), size_t(utf8.size()));
        return document;
    }
};

} // namespace vyn::test
