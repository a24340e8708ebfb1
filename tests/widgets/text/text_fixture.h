#pragma once

// A page for the text tests: a current application, a page model with its own scope that builds the
// children of a template's root through the element factory, with the text elements registered.

#include "support/page_markup.h"
#include "support/test_application.h"
#include "helper/log.h"
#include "observable/application_context.h"
#include "observable/scope.h"
#include "observable/scope_manager.h"
#include "widgets/text/text_elements.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/framework_model_interface.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/widget_model.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace vyn::test {

class TextLog final : public ILogSink {
public:
    void record(const QString& type, const QString& message, const QString& caller) override {
        entries.append(type + QStringLiteral(": ") + message + QStringLiteral(" [") + caller +
                       QLatin1Char(']'));
    }
    QStringList entries;
};

class TextModelTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        registerTextElements();
        registerNonVisualElements();
        m_previousSink = Log::setSink(log);
    }
    void TearDown() override { Log::setSink(m_previousSink); }

    static XmlElement parse(const QString& text) { return parseMarkup(text); }

    /// A page whose children are built from the root of `text`.
    std::shared_ptr<FakePageModel> page(const QString& text, const QStringList& bindingKeys = {}) {
        auto model = makePage(text, bindingKeys);
        m_pages.push_back(model);
        return model;
    }

    /// The first child of a page built from `<VYN>` + `body` + `</VYN>`, as `T` (null when it is not one).
    template <class T> T* first(const QString& body, const QStringList& bindingKeys = {}) {
        const auto p = page(QStringLiteral("<VYN>") + body + QStringLiteral("</VYN>"), bindingKeys);
        if (p->children().empty())
            return nullptr;
        return dynamic_cast<T*>(p->children().front().get());
    }

    TestApplication app;
    std::shared_ptr<TextLog> log = std::make_shared<TextLog>();
    std::vector<std::shared_ptr<FakePageModel>> m_pages;

private:
    std::shared_ptr<ILogSink> m_previousSink;
};

} // namespace vyn::test
