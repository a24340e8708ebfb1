/*
 * Lets a row or an item post its fields by itself, and carries answers over when new rows replace
 * it before they were posted. Completion::run shares one running `complete`, which notes the
 * values, awaits `post`, writes the answers into the record and cleans the fields. For a
 * replacement the order is fixed: `unpostedAnswers` captures the old owner, `placeUnposted`
 * matches the captures to new records and writes into them, and `restoreAnswers` then fills the
 * fields built there. Both ways rely on `recordPath` to tell which place of the record a field
 * reads.
 */
#include "widgets/form/sub_form_posting.h"

#include "datasources/datasource/data_source_model.h"
#include "helper/log.h"
#include "helper/xml.h"
#include "observable/binding.h"
#include "observable/observable.h"
#include "observable/scope.h"
#include "widgets/form/form_model.h"
#include "widgets/widget/widget_model.h"

#include <QSet>

#include <algorithm>

namespace vyn::subform {

std::optional<QStringList> postbrokers(const pugi::xml_node& node) {
    const auto brokers = Xml::attribute(node, QStringLiteral("postbroker"));
    if (!brokers)
        return std::nullopt;
    // " a, ,b" gives "a" and "b". An attribute holding only blanks and commas gives an empty list,
    // not none: `post` then has nothing to start and answers true, whereas none makes it answer
    // false.
    QStringList ids;
    for (const QString& part : brokers->split(QLatin1Char(',')))
        if (!part.trimmed().isEmpty())
            ids.append(part.trimmed());
    return ids;
}

bool anyDirty(const std::vector<FieldPtr>& fields) {
    for (const auto& field : fields)
        if (field->dirty())
            return true;
    return false;
}

std::vector<Value> valuesOf(const std::vector<FieldPtr>& fields) {
    std::vector<Value> values;
    values.reserve(fields.size());
    for (const auto& field : fields)
        values.push_back(field->value());
    return values;
}

// The two lists are paired by index, so `sent` must come from the same `fields` in the same order.
// If "5" was sent and the field now holds "7", it stays dirty.
void cleanSent(const std::vector<FieldPtr>& fields, const std::vector<Value>& sent) {
    for (size_t i = 0; i < fields.size() && i < sent.size(); ++i)
        if (fields[i]->value().deepEquals(sent[i]))
            fields[i]->setDirty(false);
}

// `fields` and `brokers` are taken by value because the coroutine outlives the call expression
// once it suspends; references to a caller's temporaries would dangle.
QCoro::Task<bool> post(WidgetModel& owner, std::vector<FieldPtr> fields, std::optional<QStringList> brokers) {
    if (!brokers)
        co_return false;
    const auto keep = owner.shared_from_this();
    for (const QString& id : *brokers) {
        // Checked again for each id, since the owner may have been disposed during the previous
        // wait. Its scope is needed for the next lookup.
        if (owner.isDisposed() || !owner.scope())
            co_return false;
        auto* broker = dynamic_cast<DataSourceModel*>(owner.scope()->getDataSource(id));
        if (!broker)
            continue;
        // Holds the source across the wait below, even if its scope lets go of it meanwhile.
        const auto source = std::static_pointer_cast<DataSourceModel>(broker->shared_from_this());
        // The document is built anew for each source, as each may name its own root element.
        if (!source->custombody())
            source->setBody(FormModel::buildPostingBody(fields, source->root()));
        // Sources after a failed one are not started, while those before it have already run. The
        // fields then stay dirty, so the next completion starts again from the first source.
        if (!co_await source->start(DataSourceModel::StartArgs{}))
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> complete(WidgetModel& owner, std::vector<FieldPtr> fields,
                           std::optional<QStringList> brokers) {
    const auto keep = owner.shared_from_this();
    owner.setBusy(true);
    // Both are read before the wait, because the user may change the fields while the post is
    // under way. `sent` is what `cleanSent` later compares with.
    const bool dirty = anyDirty(fields);
    const std::vector<Value> sent = valuesOf(fields);
    bool posted = true;
    if (dirty)
        posted = co_await post(owner, fields, brokers);
    // A disposed owner is not touched any more: its record, its fields and its busy flag are left
    // as they are.
    if (owner.isDisposed())
        co_return posted;
    if (posted) {
        // What was posted is what the record holds now: a row or an item built again shows the answers.
        if (dirty)
            keepAnswersInRecord(owner, fields);
        cleanSent(fields, sent);
    }
    owner.setBusy(false);
    co_return posted;
}

QCoro::Task<bool> Completion::run(WidgetModel& owner, std::vector<FieldPtr> fields,
                                  std::optional<QStringList> brokers) {
    // The owner holds this completion: keeping the owner keeps `this` for after the wait.
    const auto keep = owner.shared_from_this();
    // Each caller keeps the completion it waits for, whose frame holds the answer, until it has read it:
    // the owner lets go of it as soon as the first caller goes on.
    std::shared_ptr<QCoro::Task<bool>> running = m_running;
    // A caller that finds a completion under way only waits: its own `fields` and `brokers` are
    // not used.
    if (!running) {
        running = std::make_shared<QCoro::Task<bool>>(complete(owner, std::move(fields), std::move(brokers)));
        m_running = running;
    }
    const bool outcome = co_await *running;
    // Only the completion awaited here is cleared. If two callers wait and the first goes on to
    // start a new one, the second finds another task in `m_running` and must leave it there.
    if (m_running == running)
        m_running.reset();
    co_return outcome;
}

// Data that is a list stands for its first entry, and an empty list gives no record; any other
// data is the record itself.
Value recordOf(const WidgetModel& owner) {
    const Value data = owner.data();
    if (data.isList())
        return data.asList().empty() ? Value() : data.asList().front();
    return data;
}

std::optional<QString> recordPath(const IFormField& field, const WidgetModel& owner) {
    const WidgetModel& model = field.fieldModel();
    const auto scope = model.scope();
    const Observable::Ptr value =
        scope ? scope->observable(model.attributeKey(QStringLiteral("value"))) : nullptr;
    // An evaluated value, or one put together from several bindings, has no single place in the
    // record to write back to.
    if (!value || value->isEval() || value->bindings().size() != 1)
        return std::nullopt;
    const Binding& binding = value->bindings().front();
    // Only a value that is the binding alone reads the record as it is.
    if (value->signature().trimmed() != binding.signature())
        return std::nullopt;
    // The binding must read this owner's own `data`, without an offset and with a path: a binding
    // to the whole record names no place in it. Owner id and property are compared without regard
    // to case.
    if (binding.source().compare(owner.id(), Qt::CaseInsensitive) != 0 ||
        binding.property().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0 ||
        binding.offset().value_or(0) != 0 || binding.path().isEmpty())
        return std::nullopt;
    return binding.path();
}

void keepAnswersInRecord(const WidgetModel& owner, const std::vector<FieldPtr>& fields) {
    const Value record = recordOf(owner);
    if (!record.isMap())
        return;
    for (const auto& field : fields)
        if (const auto path = recordPath(*field, owner))
            Data::writeValue(record, *path, field->value());
}

// Asks `touched`, not `dirty`: whether an answer was already posted makes no difference here.
bool holdsAnswersOutsideRecord(const WidgetModel& owner, const std::vector<FieldPtr>& fields) {
    for (const auto& field : fields)
        if (field->touched() && !recordPath(*field, owner))
            return true;
    return false;
}

UnpostedAnswers unpostedAnswers(const WidgetModel& owner, int index, const std::vector<FieldPtr>& fields) {
    UnpostedAnswers unposted;
    unposted.record = recordOf(owner);
    unposted.index = index;
    // The path is worked out now, while the old field and its binding still exist; later steps
    // have only this copy to go by.
    for (const auto& field : fields)
        if (field->dirty())
            unposted.answers.push_back({field->fieldModel().id(), field->value(), recordPath(*field, owner)});
    return unposted;
}

namespace {

/// Whether `candidate` holds what `old` held, leaving out the first segment of each answered path.
bool holdsTheSame(const Value& candidate, const Value& old, const UnpostedAnswers& unposted) {
    if (!candidate.isMap() || !old.isMap())
        return false;
    QSet<QString> answered;
    // The new record may differ where the user answered. Leaving out the first segment means that
    // an answer at "address.city" exempts the whole "address" entry.
    for (const auto& answer : unposted.answers)
        if (answer.path)
            answered.insert(answer.path->section(QLatin1Char('.'), 0, 0));
    const ValueMap& a = candidate.asMap();
    const ValueMap& b = old.asMap();
    // The loop below walks the old record's keys only, so an extra key in the candidate has to be
    // caught here: {id, qty} does not match {id, qty, note}.
    if (a.size() != b.size())
        return false;
    for (const QString& key : b.keys()) {
        if (answered.contains(key))
            continue;
        const Value* mine = a.find(key);
        const Value* theirs = b.find(key);
        if (!mine || !theirs || !(*mine == *theirs))
            return false;
    }
    return true;
}

} // namespace

// Tries the old index by content, then the other records by content, then the old index regardless
// of content. If a row is inserted above old row 2, the record at 2 no longer matches and the
// search finds it at 3. If instead the data of row 2 itself changed and no record matches, row 2
// still takes the answers.
std::optional<int> recordTakingOver(const Data& rows, const UnpostedAnswers& unposted,
                                    const std::vector<int>& taken) {
    const auto free = [&](qsizetype i) {
        return std::find(taken.begin(), taken.end(), int(i)) == taken.end();
    };
    const qsizetype same = unposted.index;
    if (same >= 0 && same < rows.length() && free(same) &&
        holdsTheSame(rows.at(same), unposted.record, unposted))
        return int(same);
    for (qsizetype i = 0; i < rows.length(); ++i)
        if (free(i) && holdsTheSame(rows.at(i), unposted.record, unposted))
            return int(i);
    if (same >= 0 && same < rows.length() && free(same))
        return int(same);
    return std::nullopt;
}

std::vector<std::pair<int, const UnpostedAnswers*>> placeUnposted(const Data& rows,
                                                                  const std::vector<UnpostedAnswers>& unposted,
                                                                  const QString& what, const QString& caller) {
    std::vector<std::pair<int, const UnpostedAnswers*>> placed;
    std::vector<int> taken;
    for (const UnpostedAnswers& answers : unposted) {
        // Answers without a record are held back here, as `recordTakingOver` would otherwise give
        // them the row at their old index.
        const std::optional<int> index =
            answers.record.isNone() ? std::nullopt : recordTakingOver(rows, answers, taken);
        if (!index) {
            Log::warning(QStringLiteral("The unposted answers of %1 %2 have no row in the new data")
                             .arg(what)
                             .arg(answers.index),
                         caller);
            continue;
        }
        // Marks the record as used, so that of two identical records the next entry gets the other
        // one.
        taken.push_back(*index);
        writeAnswers(rows.at(*index), answers);
        // The pointer refers to an element of the caller's `unposted`, which must stay alive and
        // unmoved while the result is in use.
        placed.emplace_back(*index, &answers);
    }
    return placed;
}

void writeAnswers(const Value& record, const UnpostedAnswers& unposted) {
    if (!record.isMap())
        return;
    // Answers without a path are not written; they come back only through `restoreAnswers`.
    for (const auto& answer : unposted.answers)
        if (answer.path)
            Data::writeValue(record, *answer.path, answer.value);
}

void restoreAnswers(const std::vector<FieldPtr>& fields, const UnpostedAnswers& unposted) {
    for (const auto& answer : unposted.answers)
        for (const auto& field : fields)
            if (field->fieldModel().id() == answer.field) {
                // A field that reads the record may already show the answer written there, so it
                // is set only when it differs. It is made dirty either way, as `complete` posts
                // nothing when all fields are clean.
                if (!(field->value() == answer.value))
                    field->setValue(answer.value);
                field->setDirty(true);
                break;
            }
}

} // namespace vyn::subform
