#include "widgets/form/form_view.h"

#include "helper/log.h"
#include "observable/scope.h"
#include "phrase/phrases.h"
#include "store/records.h"
#include "views/render_view_host.h"
#include "views/view_factory.h"
#include "widgets/busy/busy_model.h"
#include "widgets/busy/busy_view.h"
#include "widgets/button/button_model.h"
#include "widgets/button/button_view.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/page_navigator.h"
#include "widgets/input/input_model.h"
#include "widgets/input/input_view.h"

#include <QPointer>

#include <exception>

namespace vyn {

namespace {

/// The first child takes the size the constraints allow it; every other child lies over it at that
/// size.
class RenderOverlay final : public RenderContainerBox {
protected:
    void performLayout() override {
        if (childCount() == 0) {
            setSize(constraints().smallest());
            return;
        }
        RenderBox& base = childAt(0);
        base.layout(constraints());
        const Size size = base.size();
        for (std::size_t i = 1; i < childCount(); ++i)
            childAt(i).layout(BoxConstraints::tight(size));
        setSize(size);
    }
    Size computeDryLayout(const BoxConstraints& c) override {
        return childCount() ? childAt(0).getDryLayout(c) : c.smallest();
    }
    double computeMinIntrinsicWidth(double h) override {
        return childCount() ? childAt(0).getMinIntrinsicWidth(h) : 0;
    }
    double computeMaxIntrinsicWidth(double h) override {
        return childCount() ? childAt(0).getMaxIntrinsicWidth(h) : 0;
    }
    double computeMinIntrinsicHeight(double w) override {
        return childCount() ? childAt(0).getMinIntrinsicHeight(w) : 0;
    }
    double computeMaxIntrinsicHeight(double w) override {
        return childCount() ? childAt(0).getMaxIntrinsicHeight(w) : 0;
    }
};

/// What the navigation's back guard calls: the view's question while the view exists.
QCoro::Task<bool> quitThrough(QPointer<FormView> view) {
    if (!view)
        co_return true;
    co_return co_await view->quit();
}

/// "Yes" and "No" in the phrase language.
Value dialogButtons() {
    ValueList buttons;
    buttons.push_back(Value(Phrases::instance().yes()));
    buttons.push_back(Value(Phrases::instance().no()));
    return Value::list(std::move(buttons));
}

} // namespace

FormView::FormView(std::shared_ptr<FormModel> model, QWidget* parent)
    : BoxView(model, parent)
    , m_form(std::move(model)) {
    if (const WidgetModel* page = m_form->framework())
        PageNavigator::instance().addBackGuard(
            this, page, [self = QPointer<FormView>(this)] { return quitThrough(self); });
}

FormView::~FormView() {
    PageNavigator::instance().removeBackGuard(this);
}

std::unique_ptr<RenderBox> FormView::build(const BoxConstraints& constraints) {
    std::unique_ptr<RenderBox> box = BoxView::build(constraints);
    if (!m_form->visible())
        return box;
    if (!m_busy) {
        BusyModel::Options options;
        options.visible = m_form->busy();
        if (const auto scope = m_form->scope())
            options.observable = scope->observable(m_form->attributeKey(QStringLiteral("busy")));
        m_busyModel = std::make_shared<BusyModel>(m_form.get(), options);
        m_busy = new BusyView(m_busyModel, this);
    }
    auto overlay = std::make_unique<RenderOverlay>();
    overlay->addChild(std::move(box));
    overlay->addChild(m_busy->mount());
    return overlay;
}

QCoro::Task<bool> FormView::quit() {
    const QPointer<FormView> self(this);
    const std::shared_ptr<FormModel> form = m_form;
    WidgetModel::unfocus();
    if (!form->dirty())
        co_return true;
    auto* page = dynamic_cast<FrameworkModel*>(form->framework());
    if (!page)
        co_return false;
    // Named: temporaries inside a co_await expression are not safe with this compiler.
    const std::optional<QString> title = Phrases::instance().saveBeforeExit();
    const QString kind = QStringLiteral("info");
    const std::optional<QString> description;
    const Value buttons = dialogButtons();
    const std::optional<int> answer = co_await page->show(title, kind, description, buttons);
    if (!answer)
        co_return false;
    if (*answer == 1)
        co_return true;
    if (*answer != 0 || form->isDisposed())
        co_return false;
    // "Yes": the answers are saved, and the page closes once they are.
    co_return (co_await form->save()).has_value();
}

void FormView::show(IFormField& field) {
    bool found = false;
    for (const FormModel::FieldPtr& own : m_form->fields())
        if (own.get() == &field) {
            found = true;
            break;
        }
    if (!found) {
        Log::debug(QStringLiteral("Unable to find field"));
        return;
    }
    try {
        std::vector<IRevealable*> containers;
        for (WidgetModel* ancestor = field.fieldModel().parent(); ancestor; ancestor = ancestor->parent())
            if (auto* revealable = dynamic_cast<IRevealable*>(ancestor))
                containers.push_back(revealable);
        Log::debug(QStringLiteral("Revealing field in ") + QString::number(containers.size()) +
                   QStringLiteral(" pages"));
        for (IRevealable* container : containers)
            container->reveal();
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Error scrolling to form field. eror is ") + QString::fromUtf8(e.what()));
    }
}

void FormView::onGpsData(const std::optional<Location>& location) {
    if (!location)
        return;
    if (System* system = System::existing())
        system->setLastLocation(location);
}

void registerFormViews() {
    ViewFactory::registerView<FormModel, FormView>();
    ViewFactory::registerView<InputModel, InputView>();
    ViewFactory::registerView<ButtonModel, ButtonView>();
    ViewFactory::registerView<ButtonContentModel, BoxView>();
}

} // namespace vyn
