// Validation, saving and completion of a form.
#include "widgets/form/form_model.h"

#include "datasources/datasource/data_source_model.h"
#include "datasources/datasource/data_source_services.h"
#include "helper/clock.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "helper/xml_writer.h"
#include "observable/scope.h"
#include "phrase/phrases.h"
#include "store/records.h"
#include "system/system.h"
#include "widgets/form/posting_document.h"
#include "widgets/form/sub_form_posting.h"
#include "widgets/framework/framework_model.h"
#include "widgets/tabview/tab_model.h"
#include "widgets/widget/revealable.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/widget_runtime.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <utility>

namespace vyn {

namespace {

const QString kFormCaller = QStringLiteral("form.Model");

void appendAttribute(pugi::xml_node element, const char* name, const QString& value) {
    element.append_attribute(name).set_value(value.toUtf8().constData());
}

/// The forms on `page` itself, not on the pages inside it (those of its tabs).
std::vector<FormModel*> formsOnPage(FrameworkModel& page) {
    std::vector<FormModel*> forms;
    for (WidgetModel* model :
         page.findDescendantsOfExactType(&typeid(FormModel)).value_or(std::vector<WidgetModel*>{}))
        if (model->framework() == &page)
            forms.push_back(static_cast<FormModel*>(model));
    return forms;
}

/// The name of `form`'s own record among the records of the `forms` of its page: its id, or for a
/// form without one its place among them. A generated id is new each time the page opens, so a record
/// named after it was never found again and the page reopened without that form's latest answers.
QString recordName(const FormModel& form, const std::vector<FormModel*>& forms) {
    if (!form.hasGeneratedId())
        return form.id();
    const auto at = std::find(forms.begin(), forms.end(), &form);
    return QLatin1Char('#') + QString::number(std::distance(forms.begin(), at) + 1);
}

/// Hands the posts still waiting under the record `key` to the form that encloses it (`parent`, none at
/// the top), which they go on waiting for. The completion that queued them is over: a draft saved later
/// under the same key holds none of them back.
void releaseQueuedPosts(const QString& key, const std::optional<QString>& parent) {
    for (const Post& post : Post::ofForm(key)) {
        if (post.status() != Post::Pending)
            continue;
        Value record = post.record().deepCopy();
        record.asMap().insert(Post::fieldName(Post::Fields::formKey), parent ? Value(*parent) : Value());
        const std::optional<Post> released = Post::fromRecord(record);
        if (!released || !released->insert())
            Log::error(QStringLiteral("Unable to release post ") + post.key() + QStringLiteral(" of form ") +
                           key,
                       kFormCaller);
    }
}

/// Hands on the posts a completion let go, as `releaseQueuedPosts` does: those under the `waitedOn`
/// keys and those of the complete forms of the pages opened from them (and from those), which waited
/// for it too; they would otherwise wait for a completion that is over.
void handOnQueuedPosts(const QStringList& waitedOn, const std::optional<QString>& parent) {
    QSet<QString> seen;
    QStringList keys = waitedOn;
    while (!keys.isEmpty()) {
        const QString next = keys.takeFirst();
        if (seen.contains(next))
            continue;
        seen.insert(next);
        releaseQueuedPosts(next, parent);
        for (const Form& child : Form::childrenOf(next))
            if (child.complete())
                keys.append(child.key());
    }
}

QString countedWarning(const QString& phrase, size_t count) {
    QString text = phrase;
    text.replace(QStringLiteral("{#}"), QString::number(count));
    return Phrases::instance().warning() + QLatin1Char(' ') + text;
}

} // namespace

/// Saves asked for while one runs: they share one more save after it.
struct FormModel::PendingSave {
    SaveOptions options;
    std::vector<std::coroutine_handle<>> waiters;
    std::optional<Form> result;
    bool done = false;

    /// The record of the save, as a copy for each request.
    std::optional<Form> record() const { return result; }
    /// Keeps the outcome and lets every request that waited for it go on.
    void finish(const std::optional<Form>& outcome) {
        result = outcome;
        done = true;
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(waiters, {});
        for (const std::coroutine_handle<> waiter : waiting)
            waiter.resume();
    }

    struct Awaiter {
        PendingSave* pending;
        bool await_ready() const noexcept { return pending->done; }
        void await_suspend(std::coroutine_handle<> handle) { pending->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
};

bool FormModel::isMandatory(const IFormField& field) const {
    if (const std::optional<bool> own = field.mandatory())
        return *own;
    return mandatory().value_or(false);
}

QCoro::Task<std::optional<std::vector<FormModel::FieldPtr>>> FormModel::validate() {
    const auto self = shared_from_this();
    // A text field being edited commits its text when it loses the focus.
    WidgetModel::unfocus();
    const std::vector<FieldPtr> all = fields();
    for (const FieldPtr& field : all)
        field->commitPending();
    std::vector<FieldPtr> failed;
    for (const FieldPtr& field : all)
        if (isMandatory(*field) && !field->answered()) {
            field->setSystemerrortext(QStringLiteral("This Field is Mandatory"));
            field->setError(Value(true));
            failed.push_back(field);
        }
    QString phrase = Phrases::instance().warningMandatory();
    if (failed.empty()) {
        for (const FieldPtr& field : all)
            if (field->alarming()) {
                field->setValidationHasHit(true);
                failed.push_back(field);
            }
        phrase = Phrases::instance().warningAlarms();
    }
    if (failed.empty())
        co_return std::nullopt;
    System::toast(countedWarning(phrase, failed.size()));
    showField(*failed.front());
    co_return failed;
}

void FormModel::showField(IFormField& field) {
    // The pages and tabs around the field show it at once, nearest first, also while the form has no
    // view (on a tab not shown yet).
    WidgetModel& model = field.fieldModel();
    for (WidgetModel* ancestor = model.parent(); ancestor; ancestor = ancestor->parent()) {
        if (auto* tabs = dynamic_cast<TabModel*>(ancestor))
            tabs->reveal(model);
        else if (auto* revealable = dynamic_cast<IRevealable*>(ancestor))
            revealable->reveal(model);
    }
    m_fieldToShow = std::static_pointer_cast<WidgetModel>(model.shared_from_this());
    for (IModelListener* listener : listeners())
        if (auto* presenter = dynamic_cast<IFormFieldPresenter*>(listener)) {
            m_fieldToShow.reset();
            presenter->show(field);
            break;
        }
}

std::shared_ptr<WidgetModel> FormModel::takeFieldToShow() {
    return std::exchange(m_fieldToShow, {}).lock();
}

/// Waits for the save `pending` stands for and gives its record.
QCoro::Task<std::optional<Form>> FormModel::awaitSave(std::shared_ptr<PendingSave> pending) {
    // Named: temporaries inside a co_await expression are not safe with this compiler.
    PendingSave::Awaiter waiter{pending.get()};
    co_await waiter;
    co_return pending->record();
}

std::shared_ptr<FormModel::PendingSave> FormModel::requestSave(const SaveOptions& options) {
    if (!m_nextSave) {
        m_nextSave = std::make_shared<PendingSave>();
        m_nextSave->options = options;
        return m_nextSave;
    }
    // One save serves every request: it validates when any of them asked for it and cleans unless all of
    // them keep the form dirty.
    SaveOptions& merged = m_nextSave->options;
    if (!options.previouslyValidated)
        merged.previouslyValidated = false;
    else if (merged.previouslyValidated)
        merged.validation = merged.validation && options.validation;
    merged.keepDirty = merged.keepDirty && options.keepDirty;
    merged.draft = merged.draft && options.draft;
    return m_nextSave;
}

QCoro::Task<std::optional<Form>> FormModel::save(SaveOptions options) {
    const auto self = shared_from_this();
    if (m_saving) {
        const std::shared_ptr<PendingSave> pending = requestSave(options);
        co_return co_await awaitSave(pending);
    }
    m_saving = true;
    std::optional<Form> result = co_await saveOnce(options);
    while (m_nextSave) {
        const std::shared_ptr<PendingSave> next = std::exchange(m_nextSave, {});
        const std::optional<Form> outcome = co_await saveOnce(next->options);
        next->finish(outcome);
    }
    m_saving = false;
    co_return result;
}

QCoro::Task<std::optional<Form>> FormModel::saveOnce(SaveOptions options) {
    bool valid = options.validation;
    if (!options.previouslyValidated)
        valid = !(co_await validate()).has_value();
    if (!valid)
        co_return std::nullopt;
    if (isDisposed())
        co_return std::nullopt;
    // Validation commits held-back answers; a save that skipped it still must not lose them. A draft
    // leaves them to the user: a drawing is not saved (and locked) while it is still being drawn.
    if (!options.draft)
        for (const FieldPtr& field : fields())
            field->commitPending();
    writeAnswers();
    std::optional<Form> record = writeRecord();
    if (!record)
        co_return std::nullopt;
    // A save keeps the answers of the fields; the rows of sub-forms are posted, not saved, so they
    // stay dirty until they are completed.
    if (!options.keepDirty)
        for (const FieldPtr& field : fields())
            field->setDirty(false);
    co_return record;
}

void FormModel::writeAnswers() {
    pugi::xml_node node = element().node();
    if (!node)
        return;
    std::vector<pugi::xml_node> stale;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && std::strcmp(child.name(), "ANSWER") == 0)
            stale.push_back(child);
    for (const pugi::xml_node& child : stale)
        node.remove_child(child);
    for (const FieldPtr& field : fields()) {
        // Secret answers are posted only: the store never holds them in the clear.
        if (!field->postable() || field->secret())
            continue;
        std::optional<QStringList> values = field->values();
        // A text the user emptied is stored as an empty answer, so that reopening the form does not
        // bring back the default or the written value in its place.
        if (!values && field->touched() && !field->holdsList() && field->value().isText())
            values = QStringList{QString()};
        if (!values)
            continue;
        const WidgetModel& model = field->fieldModel();
        for (const QString& value : *values) {
            pugi::xml_node answer = node.append_child("ANSWER");
            if (!answer) {
                Log::error(QStringLiteral("Error serializing answers"));
                Log::exception(QStringLiteral("The answer of ") + model.id() +
                                   QStringLiteral(" was not written"),
                               kFormCaller);
                break;
            }
            appendAttribute(answer, "id", model.id());
            if (const auto name = field->field(); name && !S::isNullOrEmpty(Value(*name)))
                appendAttribute(answer, "field", *name);
            if (const QString type = model.elementName(); !S::isNullOrEmpty(Value(type)))
                appendAttribute(answer, "type", type);
            if (const auto meta = field->meta(); meta && !S::isNullOrEmpty(Value(*meta)))
                appendAttribute(answer, "meta", *meta);
            if (const auto& stamp = field->answerStamp())
                stamp->serialize(answer);
            if (!value.isEmpty())
                AnswerMarkup::appendValue(answer, value);
        }
    }
}

std::optional<Form> FormModel::writeRecord() {
    auto* page = dynamic_cast<FrameworkModel*>(framework());
    const std::optional<QString> pageKey = page ? page->key() : std::nullopt;
    if (!pageKey || pageKey->isEmpty()) {
        Log::error(QStringLiteral("Unable to save form ") + id() + QStringLiteral(": it lies on no page"),
                   kFormCaller);
        return std::nullopt;
    }
    // Forms that share a page keep a record each: in one record the last form saved took the answers
    // and the completion of the others, and their queued posts waited on it.
    const std::vector<FormModel*> forms = formsOnPage(*page);
    const bool shared = forms.size() > 1;
    const QString key = shared ? Form::keyOf(*pageKey, recordName(*this, forms)) : *pageKey;
    const QString text = XmlWriter::toText(page->element().node());
    const Value data(std::make_shared<ValueMap>(map()));
    std::optional<Form> record = Form::find(key);
    bool written = false;
    if (!record) {
        Log::info(QStringLiteral("Inserting New form"));
        record.emplace(completed(), data, key, page->dependency(), text);
        written = record->insert();
    } else {
        Log::info(QStringLiteral("Updating Form"));
        // A completion ended before this save: another opening of the page under the same key, or
        // the saved form opened again.
        const bool completedBefore = record->complete() && !completed();
        record->setComplete(completed());
        record->setUpdated(Clock::instance().nowMillis());
        record->setTemplate(text);
        record->setData(data);
        written = record->update();
        if (written && completedBefore) {
            QStringList waitedOn{key};
            // The pages opened from a page of several forms name the page and wait for all of its
            // forms: with the others complete, this one's completion had let them go.
            const std::vector<Form> pageForms = shared ? Form::ofPage(*pageKey) : std::vector<Form>{};
            if (shared && std::all_of(pageForms.begin(), pageForms.end(),
                                      [&](const Form& form) { return form.key() == key || form.complete(); }))
                waitedOn.append(*pageKey);
            handOnQueuedPosts(waitedOn, record->parent());
        }
    }
    if (!written) {
        // The answers are not safe: the form stays dirty and the user is told.
        Log::error(QStringLiteral("Unable to save form ") + key, kFormCaller);
        System::toast(QStringLiteral("Unable to save the form"));
        return std::nullopt;
    }
    // The template is the page's, with every form's answers: the other forms' records take it too, so
    // that the page reopens whole from whichever of them it is read.
    if (shared)
        for (const FormModel* other : forms) {
            const QString otherKey = Form::keyOf(*pageKey, recordName(*other, forms));
            if (otherKey == key)
                continue;
            std::optional<Form> theirs = Form::find(otherKey);
            if (!theirs || theirs->templateText() == text)
                continue;
            theirs->setTemplate(text);
            if (!theirs->update())
                Log::error(QStringLiteral("Unable to save form ") + otherKey, kFormCaller);
        }
    return record;
}

ValueMap FormModel::map() const {
    ValueMap out;
    for (const FieldPtr& field : fields()) {
        if (field->secret())
            continue;
        const Value value = field->value();
        if (S::isNullOrEmpty(value))
            continue;
        QString text;
        if (value.isList()) {
            QStringList entries;
            for (const Value& entry : value.asList())
                entries.append(S::toStr(entry).value_or(QString()));
            text = entries.join(QLatin1Char(','));
        } else {
            text = S::toStr(value).value_or(QString());
        }
        out.insert(field->fieldModel().id(), Value(text));
    }
    return out;
}

QCoro::Task<FormModel::Delivery> FormModel::post(QString key) {
    if (!scope() || !m_postBrokers)
        co_return Delivery::noBrokers;
    const auto self = shared_from_this();
    // Every id must name a source before anything is sent: a misspelt id would otherwise lose the
    // answers it stands for while the form reports them sent.
    std::vector<std::shared_ptr<DataSourceModel>> sources;
    for (const QString& brokerId : *m_postBrokers) {
        auto* broker = dynamic_cast<DataSourceModel*>(scope()->getDataSource(brokerId));
        if (!broker) {
            Log::error(QStringLiteral("Unable to post form ") + id() + QStringLiteral(": no data source ") +
                           brokerId,
                       kFormCaller);
            co_return Delivery::failed;
        }
        sources.push_back(std::static_pointer_cast<DataSourceModel>(broker->shared_from_this()));
    }
    for (const std::shared_ptr<DataSourceModel>& source : sources) {
        if (isDisposed() || source->isDisposed())
            co_return Delivery::failed;
        if (!source->custombody())
            source->setBody(buildPostingBody(fields(), source->root()));
        DataSourceModel::StartArgs args;
        args.key = key;
        if (!co_await source->start(args))
            co_return Delivery::failed;
    }
    co_return Delivery::delivered;
}

void FormModel::markRecordComplete(const QString& key) {
    std::optional<Form> record = Form::find(key);
    if (!record)
        return;
    record->setComplete(true);
    record->setUpdated(Clock::instance().nowMillis());
    if (!record->update()) {
        Log::error(QStringLiteral("Unable to mark form ") + key + QStringLiteral(" complete"), kFormCaller);
        return;
    }
    DataSourceServices::instance().startPostQueue();
}

QCoro::Task<bool> FormModel::complete() {
    const auto self = shared_from_this();
    // One completion at a time: a second Send while the first one's post is under way would send the
    // same answers again.
    if (m_completing) {
        Log::info(QStringLiteral("Form ") + id() + QStringLiteral(" is completing already"));
        co_return false;
    }
    m_completing = true;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{m_completing};
    setBusy(true);
    bool outcome = true;
    // Whether everything that was handed on was delivered: only then is the form complete.
    bool delivered = true;
    for (const FormPtr& form : forms()) {
        outcome = co_await form->complete();
        if (!outcome) {
            delivered = false;
            break;
        }
    }
    if (isDisposed())
        co_return false;
    const bool valid = !(co_await validate()).has_value();
    SaveOptions options;
    options.previouslyValidated = true;
    options.validation = valid;
    options.keepDirty = true;
    const std::optional<Form> record = co_await save(options);
    if (!valid || !record || isDisposed()) {
        if (!isDisposed())
            setBusy(false);
        co_return false;
    }
    const QString key = record->key();
    // What the post carries: an answer typed while it is on its way stays dirty, so the page asks
    // before it is left.
    const std::vector<Value> sent = subform::valuesOf(fields());
    if (outcome) {
        const Delivery delivery = co_await post(key);
        outcome = delivery == Delivery::delivered;
        if (delivery == Delivery::failed)
            delivered = false;
    }
    // The record is complete before anything that may leave the page runs (`oncomplete`, a back, the
    // program closing): the posts it queued wait for exactly that.
    if (delivered)
        markRecordComplete(key);
    if (isDisposed())
        co_return outcome && delivered;
    if (delivered)
        setStatus(StatusCodes::complete);
    // The sub-forms cleaned what they posted when they completed; a row changed since then goes with the
    // next completion.
    if (outcome)
        subform::cleanSent(fields(), sent);
    if (outcome && m_oncomplete) {
        const std::shared_ptr<Observable> event = m_oncomplete;
        outcome = co_await WidgetRuntime::instance().executeEvent(*this, event);
    }
    if (!isDisposed())
        setBusy(false);
    co_return outcome && delivered;
}

} // namespace vyn
