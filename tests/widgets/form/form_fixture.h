#pragma once

// Forms on real pages: page models built from template text through the element factory, with the
// store in a fresh root, the toasts and event runs recorded, and a local HTTP server for the sources
// the forms post through.

#include "datasources/served_source_fixture.h"

#include "helper/xml.h"
#include "store/records.h"
#include "system/system.h"
#include "widgets/field/field_model.h"
#include "widgets/form/form_elements.h"
#include "widgets/form/form_model.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/template_loader.h"
#include "widgets/input/input_model.h"
#include "widgets/text/text_elements.h"

#include <QElapsedTimer>

#include "support/text_printer.h"

namespace vyn::test {

/// Gives the ".js" template text back as a document, as the template cache does.
class MarkupLoader final : public ITemplateLoader {
public:
    MarkupLoader() { TemplateLoader::setInstance(this); }
    ~MarkupLoader() override { TemplateLoader::setInstance(nullptr); }
    QCoro::Task<PageTemplate> fetch(QString url, QHash<QString, QString>, bool) override {
        co_return PageTemplate{url, Xml::tryParse(QStringLiteral("<VYN/>"))};
    }
    QCoro::Task<std::shared_ptr<pugi::xml_document>>
    fetchTemplate(QString, bool, QHash<QString, QString> parameters) override {
        co_return Xml::tryParse(parameters.value(QStringLiteral("templ8")));
    }
};

/// A field holding several texts, in the place of the checkbox group.
class ListField final : public FormFieldModel {
public:
    using FormFieldModel::FormFieldModel;
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element) {
        return ElementFactory::built<ListField>(QStringLiteral("checkbox.Model"), parent, element);
    }
    Value value() const override { return m_values; }
    void setValue(const Value& value) override {
        if (value.isList())
            m_values = value;
        else if (value.isNone())
            m_values = Value::list();
        else
            m_values = Value::list({value});
    }
    std::optional<QStringList> values() const override {
        QStringList out;
        for (const Value& v : m_values.asList())
            out.append(S::toStr(v).value_or(QString()));
        return out.isEmpty() ? std::nullopt : std::optional(out);
    }

private:
    Value m_values = Value::list();
};

class FormTest : public ServedSourceTest {
protected:
    void SetUp() override {
        ServedSourceTest::SetUp();
        registerFrameworkElements();
        registerTextElements();
        registerFormElements();
        System::setToaster([this](const QString& text, int) { toasts.append(text); });
    }
    void TearDown() override {
        for (const auto& p : m_framePages)
            p->dispose();
        m_framePages.clear();
        System::setToaster({});
        ServedSourceTest::TearDown();
    }

    /// A page model built from the template `markup`.
    std::shared_ptr<FrameworkModel> framePage(const QString& markup) {
        auto model = std::make_shared<FrameworkModel>(nullptr);
        EXPECT_TRUE(run(model->loadJs(markup))) << markup.toStdString();
        m_framePages.push_back(model);
        return model;
    }

    /// The model with `id` in the tree of `root`.
    template <class T = WidgetModel> static T* find(WidgetModel* root, const QString& id) {
        std::vector<WidgetModel*> stack{root};
        while (!stack.empty()) {
            WidgetModel* model = stack.back();
            stack.pop_back();
            if (model->id() == id)
                return dynamic_cast<T*>(model);
            for (const auto& child : model->children())
                stack.push_back(child.get());
        }
        return nullptr;
    }

    /// The form of `page` with `id` ("form" unless given).
    static FormModel* formOf(const std::shared_ptr<FrameworkModel>& page,
                             const QString& id = QStringLiteral("form")) {
        return find<FormModel>(page.get(), id);
    }

    template <class T = FormFieldModel>
    static T* fieldOf(const std::shared_ptr<FrameworkModel>& page, const QString& id) {
        return find<T>(page.get(), id);
    }

    /// Runs the event loop until `done`, for work that waits on the server.
    static bool waitFor(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    /// Answers `field` as a user would.
    static void answer(FormFieldModel* field, const QString& text) { run(field->answer(Value(text))); }

    /// The stored record of `page`.
    static std::optional<Form> recordOf(const std::shared_ptr<FrameworkModel>& page) {
        return Form::find(page->key().value_or(QString()));
    }

    QStringList toasts;
    MarkupLoader loader;

private:
    std::vector<std::shared_ptr<FrameworkModel>> m_framePages;
};

} // namespace vyn::test
