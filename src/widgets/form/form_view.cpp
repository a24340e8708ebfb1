#include "widgets/form/form_view.h"

#include "helper/log.h"
#include "phrase/phrases.h"
#include "store/records.h"
#include "views/frame_scheduler.h"
#include "views/render_view_host.h"
#include "views/scroll_controller.h"
#include "views/scroll_view.h"
#include "views/view_factory.h"
#include "widgets/busy/busy_model.h"
#include "widgets/busy/busy_view.h"
#include "widgets/button/button_model.h"
#include "widgets/button/button_view.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/page_navigator.h"
#include "widgets/input/input_model.h"
#include "widgets/input/input_view.h"
#include "widgets/checkbox/checkbox_model.h"
#include "widgets/checkbox/checkbox_view.h"
#include "widgets/datepicker/datepicker_model.h"
#include "widgets/datepicker/datepicker_view.h"
#include "widgets/editor/editor_model.h"
#include "widgets/editor/editor_view.h"
#include "widgets/radio/radio_model.h"
#include "widgets/radio/radio_view.h"
#include "widgets/scribble/scribble_model.h"
#include "widgets/scribble/scribble_view.h"
#include "widgets/select/select_model.h"
#include "widgets/select/select_view.h"
#include "widgets/slider/slider_model.h"
#include "widgets/slider/slider_view.h"
#include "widgets/switch/switch_model.h"
#include "widgets/switch/switch_view.h"
#include "widgets/typeahead/typeahead_model.h"
#include "widgets/typeahead/typeahead_view.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace vyn {

namespace {

/// Where a field shown after a failed validation comes to rest in a scrolled area, and how fast.
constexpr double kRevealAlignment = 0.2;
constexpr int kRevealMs = 300;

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

/// The forms whose question the answer for another form of their page settled ("No" to leaving them
/// unsaved); each is let go once, by its own guard.
std::vector<std::weak_ptr<FormModel>>& answeredForms() {
    static std::vector<std::weak_ptr<FormModel>> forms;
    return forms;
}

bool takeAnswered(const FormModel& form) {
    auto& forms = answeredForms();
    std::erase_if(forms, [](const std::weak_ptr<FormModel>& gone) { return gone.expired(); });
    const auto found = std::find_if(forms.begin(), forms.end(), [&](const std::weak_ptr<FormModel>& answered) {
        return answered.lock().get() == &form;
    });
    if (found == forms.end())
        return false;
    forms.erase(found);
    return true;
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
    // A page shown in a tab leaves with the page that holds the tab view: that page asks for its forms.
    const WidgetModel* page = m_form->framework();
    while (page && page->framework())
        page = page->framework();
    if (page)
        PageNavigator::instance().addBackGuard(
            this, page, [self = QPointer<FormView>(this)] { return quitThrough(self); });
    // Decided once, as the view comes: a later change of `geocode` waits for a new view.
    if (m_form->geocode())
        getReceiver().registerListener(this);
    // A field a failed validation showed before the form had a view (on a tab shown only then).
    if (const std::shared_ptr<WidgetModel> waiting = m_form->takeFieldToShow())
        scrollIntoSight(*waiting);
}

FormView::~FormView() {
    PageNavigator::instance().removeBackGuard(this);
    if (Receiver* receiver = Receiver::existing())
        receiver->removeListener(this);
}

std::unique_ptr<RenderBox> FormView::build(const BoxConstraints& constraints) {
    std::unique_ptr<RenderBox> box = BoxView::build(constraints);
    if (!m_form->visible())
        return box;
    if (!m_busy) {
        BusyModel::Options options = BusyModel::overlayOf(*m_form);
        // While the form fills, clears or sends, a second press of its buttons must not start again.
        options.blocking = true;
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
    if (takeAnswered(*form))
        co_return true;
    auto* page = dynamic_cast<FrameworkModel*>(form->framework());
    if (!page)
        co_return false;
    // One question for the page: it answers for every form on it with unsaved answers.
    std::vector<std::shared_ptr<FormModel>> unsaved;
    for (WidgetModel* model : page->findDescendantsOfExactType(&typeid(FormModel)).value_or(
             std::vector<WidgetModel*>{}))
        if (auto* other = static_cast<FormModel*>(model); other->dirty() && !other->isDisposed())
            unsaved.push_back(std::static_pointer_cast<FormModel>(other->shared_from_this()));
    const WidgetModel::Ptr keepPage = page->shared_from_this();
    // Named: temporaries inside a co_await expression are not safe with this compiler.
    const std::optional<QString> title = Phrases::instance().saveBeforeExit();
    const QString kind = QStringLiteral("info");
    const std::optional<QString> description;
    const Value buttons = dialogButtons();
    const std::optional<int> answer = co_await page->show(title, kind, description, buttons);
    if (!answer)
        co_return false;
    if (*answer == 1) {
        // "No": the answers are left unsaved, and the other forms of the page do not ask again.
        for (const std::shared_ptr<FormModel>& other : unsaved)
            if (other != form)
                answeredForms().push_back(other);
        co_return true;
    }
    if (*answer != 0)
        co_return false;
    // "Yes": the answers are saved, and the page closes once all of them are.
    for (const std::shared_ptr<FormModel>& other : unsaved) {
        if (other->isDisposed())
            co_return false;
        if (!(co_await other->save()).has_value())
            co_return false;
    }
    co_return true;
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
        scrollIntoSight(field.fieldModel());
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Error scrolling to form field. eror is ") + QString::fromUtf8(e.what()));
    }
}

void FormView::scrollIntoSight(WidgetModel& model) {
    // Once the pages shown build the field's view, the scrolled areas around it bring it into sight.
    const std::weak_ptr<WidgetModel> target = model.weak_from_this();
    FrameScheduler::instance().addPostFrameCallback([target] {
        const std::shared_ptr<WidgetModel> shown = target.lock();
        auto* view = shown ? qobject_cast<QWidget*>(shown->context()) : nullptr;
        if (view)
            ScrollView::reveal(view, kRevealAlignment, kRevealMs, ScrollController::standardEase());
    });
    FrameScheduler::instance().scheduleFrame();
}

void FormView::onGpsData(const std::optional<Payload>& fix) {
    if (!fix)
        return;
    if (System* system = System::existing())
        system->setLastLocation(Location{fix->latitude, fix->longitude, fix->altitude});
}

void registerFormViews() {
    ViewFactory::registerView<FormModel, FormView>();
    ViewFactory::registerView<InputModel, InputView>();
    ViewFactory::registerView<ButtonModel, ButtonView>();
    ViewFactory::registerView<ButtonContentModel, BoxView>();
    ViewFactory::registerView<SwitchModel, SwitchView>();
    ViewFactory::registerView<RadioModel, RadioView>();
    ViewFactory::registerView<CheckboxModel, CheckboxView>();
    ViewFactory::registerView<SelectModel, SelectView>();
    ViewFactory::registerView<SliderModel, SliderView>();
    ViewFactory::registerView<DatepickerModel, DatepickerView>();
    ViewFactory::registerView<TypeaheadModel, TypeaheadView>();
    ViewFactory::registerView<EditorModel, EditorView>();
    ViewFactory::registerView<ScribbleModel, ScribbleView>();
}

} // namespace vyn
