#pragma once

// Pages and elements from markup text, for the model tests.

#include "observable/scope.h"
#include "support/fake_page_model.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QByteArray>
#include <QString>

#include <memory>

namespace vyn::test {

/// The root element of the markup `text`; markup that does not parse fails the test.
inline XmlElement parseMarkup(const QString& text) {
    auto document = std::make_shared<pugi::xml_document>();
    const QByteArray utf8 = text.toUtf8();
    EXPECT_TRUE(document->load_buffer(utf8.constData(), size_t(utf8.size()))) << text.toStdString();
    return XmlElement::rootOf(document);
}

/// A page with a scope of its own, answering `bindingKeys`, whose children are built from the root of
/// `text`.
inline std::shared_ptr<FakePageModel> makePage(const QString& text, const QStringList& bindingKeys = {}) {
    auto model = std::make_shared<FakePageModel>(nullptr, QStringLiteral("page"),
                                                 Scope::create(QStringLiteral("page")));
    model->keys = bindingKeys;
    model->deserialize(parseMarkup(text));
    return model;
}

} // namespace vyn::test
