#pragma once

#include "store/records.h"
#include "widgets/box/box_model.h"
#include "widgets/field/form_field.h"

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class BooleanObservable;
class DataSourceModel;
class StringObservable;

/// How a form's save goes about it.
struct FormSaveOptions {
    /// With true, `validation` says whether the answers were found valid; else the form validates.
    bool previouslyValidated = false;
    bool validation = false;
    /// Leaves the form dirty (a completion cleans only once its answers were delivered).
    bool keepDirty = false;
    /// A draft kept while the user is still answering (autosave): answers the fields hold back (a
    /// drawing not yet saved) stay held back.
    bool draft = false;
};

/// The status of a form.
enum class StatusCodes { incomplete, complete };

/// A sub-form of a form (a table or a list whose rows or items hold fields): the form listens to its
/// dirty flag, cleans it with the form, and completes it before its own completion.
class IForm {
public:
    virtual ~IForm() = default;
    /// The sub-form's dirty flag, or null.
    virtual std::shared_ptr<BooleanObservable> dirtyObservable() const = 0;
    /// Marks the sub-form and every row or item it built clean.
    virtual void setClean() = 0;
    /// Posts the sub-form's dirty rows or items; false when one of them was not delivered.
    virtual QCoro::Task<bool> complete() = 0;
};

/// A view of a form that can bring a field into view (the form's view is one); validation asks it to
/// show the first field that failed.
class IFormFieldPresenter {
public:
    virtual ~IFormFieldPresenter() = default;
    virtual void show(IFormField& field) = 0;
};

/// The element FORM: a box whose descendants hold the fields of the form and its sub-forms. It fills
/// empty fields from its data source, restores the answers stored in its own element, tracks whether
/// anything changed, validates, saves its answers into the page template and the FORM table, and
/// posts them through its post data sources.
class FormModel : public BoxModel {
public:
    using Ptr = std::shared_ptr<FormModel>;
    using FieldPtr = std::shared_ptr<IFormField>;
    using FormPtr = std::shared_ptr<IForm>;

    using SaveOptions = FormSaveOptions;

    FormModel(WidgetModel* parent, const QString& id, const std::optional<QString>& showexception = {});
    ~FormModel() override;

    /// The model of `element`, or null after logging the failure under "form.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    /// The fields among `children` and their descendants, in document order; the rows of sub-forms are
    /// not entered.
    static std::vector<FieldPtr> getFields(const std::vector<WidgetModel::Ptr>& children);
    /// The sub-forms among `children` and their descendants (not entered).
    static std::vector<FormPtr> getForms(const std::vector<WidgetModel::Ptr>& children);

    /// The fields and sub-forms found when the form was built (those gone since are left out).
    std::vector<FieldPtr> fields() const;
    std::vector<FormPtr> forms() const;
    /// The ids of the post data sources, or none without a `post` attribute.
    const std::optional<QStringList>& postBrokers() const { return m_postBrokers; }

    StatusCodes status() const;
    /// A status member's name (exactly) or a status; anything else is "incomplete".
    void setStatus(const Value& value);
    void setStatus(StatusCodes status);
    bool completed() const { return status() == StatusCodes::complete; }
    bool dirty() const;
    bool autosave() const;
    void setAutosave(const Value& value);
    std::optional<bool> mandatory() const;
    void setMandatory(const Value& value);
    /// True on Android and iOS, false elsewhere, while unset.
    bool geocode() const;
    /// The field a failed validation asked to show while the form had no view, once (null when none).
    std::shared_ptr<WidgetModel> takeFieldToShow();
    void setGeocode(const Value& value);
    std::shared_ptr<StringObservable> oncomplete() const { return m_oncomplete; }
    void setOncomplete(const std::optional<QString>& text);

    /// Marks every field and sub-form clean.
    void clean();
    /// The listener on the fields' and sub-forms' dirty flags.
    void onDirtyListener(Observable& observable);
    /// Returns every field to its default (or the empty text) and cleans the form; true.
    QCoro::Task<bool> clear();

    /// The missing mandatory fields, else the alarming fields, else none.
    QCoro::Task<std::optional<std::vector<FieldPtr>>> validate();
    /// Writes the answers into the page template and the FORM record; the record, or none when the
    /// answers were not valid or the record could not be written. One save runs at a time: saves asked
    /// for meanwhile become one more save after it.
    QCoro::Task<std::optional<Form>> save(SaveOptions options = {});
    /// Completes the sub-forms, validates, saves and posts; true when everything was delivered and
    /// `oncomplete` answered true.
    QCoro::Task<bool> complete();
    /// Field id to the value's text (a list joined with ","), empty values and secret fields left out.
    ValueMap map() const;

    /// The document posted for `fields` under the root element `root` ("FORM" when empty), or none
    /// after logging the failure.
    static std::optional<QString> buildPostingBody(const std::vector<FieldPtr>& fields,
                                                   const std::optional<QString>& root);

    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;
    /// A delivery of the form's data source: fields whose answers it replaced are clean again.
    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) override;

private:
    struct PendingSave;
    enum class Delivery { noBrokers, failed, delivered };

    QCoro::Task<> fillEmptyFields();
    /// Fills the empty, untouched fields from `rows`.
    void fillFrom(const Data& rows);
    /// The source the `data` attribute names first, or null.
    std::shared_ptr<DataSourceModel> dataSource() const;
    void restoreAnswers(const XmlElement& element);
    void listenToDirtyFlags();
    void setDirtyFlag(bool dirty);
    QCoro::Task<std::optional<Form>> awaitSave(std::shared_ptr<PendingSave> pending);
    /// The pending save a request made during a save joins.
    std::shared_ptr<PendingSave> requestSave(const SaveOptions& options);
    /// One save, from validation to the record.
    QCoro::Task<std::optional<Form>> saveOnce(SaveOptions options);
    /// Rewrites the form element's ANSWER children from the fields.
    void writeAnswers();
    /// Inserts or updates the FORM record of the page; none when the page or the store failed.
    std::optional<Form> writeRecord();
    QCoro::Task<Delivery> post(QString key);
    /// Brings `field` into view: the pages and tabs that hold it show it, and the form's view (now, or
    /// the one built next when the form has none yet) scrolls it into sight.
    void showField(IFormField& field);
    /// Marks the FORM record under `key` complete and wakes the post queue.
    static void markRecordComplete(const QString& key);
    /// Whether `field` is mandatory here.
    bool isMandatory(const IFormField& field) const;

    std::vector<std::weak_ptr<WidgetModel>> m_fieldModels;
    std::vector<IFormField*> m_fieldRefs;
    std::vector<std::weak_ptr<WidgetModel>> m_formModels;
    std::vector<IForm*> m_formRefs;
    std::optional<QStringList> m_postBrokers;

    std::shared_ptr<StringObservable> m_status;
    std::shared_ptr<BooleanObservable> m_complete;
    std::shared_ptr<BooleanObservable> m_autosave;
    std::shared_ptr<BooleanObservable> m_mandatory;
    std::shared_ptr<BooleanObservable> m_dirty;
    std::shared_ptr<BooleanObservable> m_geocode;
    std::shared_ptr<StringObservable> m_oncomplete;
    std::shared_ptr<BooleanObservable> m_showexception;

    // The field a failed validation showed while the form had no view to scroll to it.
    std::weak_ptr<WidgetModel> m_fieldToShow;
    bool m_saving = false;
    bool m_completing = false;
    std::shared_ptr<PendingSave> m_nextSave;
};

} // namespace vyn
