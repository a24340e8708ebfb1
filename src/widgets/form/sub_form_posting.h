#pragma once

#include "widgets/field/form_field.h"

#include "data/data.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pugi {
class xml_node;
}

namespace vyn {

class WidgetModel;

/// What a table row or a list item does as a small form of its own: it reads the data sources it posts
/// through, knows whether any of its fields changed, and posts its fields through those sources.
namespace subform {

using FieldPtr = std::shared_ptr<IFormField>;

/// The ids of the POSTBROKER attribute, split at commas, trimmed, empty parts dropped; none without it.
std::optional<QStringList> postbrokers(const pugi::xml_node& node);

/// Whether any of `fields` is dirty.
bool anyDirty(const std::vector<FieldPtr>& fields);

/// The values of `fields`, in order: what a post of them carries.
std::vector<Value> valuesOf(const std::vector<FieldPtr>& fields);

/// Marks clean the `fields` that still hold the `sent` values (from `valuesOf`): an answer given while
/// the post was on its way was not sent, so its field stays dirty.
void cleanSent(const std::vector<FieldPtr>& fields, const std::vector<Value>& sent);

/// Posts `fields` as a posting document through each data source `brokers` names, looked up from
/// `owner`'s scope, one after the other, each awaited: a source without a body of its own gets the
/// document as its body. An id without a source is skipped; the first start that does not answer true
/// ends the posting with false. False without brokers or when `owner` goes meanwhile.
QCoro::Task<bool> post(WidgetModel& owner, std::vector<FieldPtr> fields, std::optional<QStringList> brokers);

/// Completes `owner` (a row or an item) as a small form, under its busy flag: posts `fields` through
/// `brokers` when any is dirty and, once posted, keeps the answers in its record and marks clean the fields
/// that still hold what was sent (an answer given while the post was on its way goes with the next
/// completion). The posting answer; true when nothing was to post.
QCoro::Task<bool> complete(WidgetModel& owner, std::vector<FieldPtr> fields,
                           std::optional<QStringList> brokers);

/// The completion of a row or an item, one at a time: a completion asked for while one is under way (the
/// rows delivered again while the server still holds the post) waits for that one and takes its answer, so
/// the same answers are not posted twice.
class Completion {
public:
    /// Completes `owner`, the row or item holding this, as `complete` does, or waits for its completion
    /// under way.
    QCoro::Task<bool> run(WidgetModel& owner, std::vector<FieldPtr> fields,
                          std::optional<QStringList> brokers);

private:
    std::shared_ptr<QCoro::Task<bool>> m_running;
};

/// The record `owner` (a row or an item) shows, or none.
Value recordOf(const WidgetModel& owner);
/// The path into `owner`'s record that `field`'s value reads (its value is the one binding
/// `{<owner id>.data.<path>}`), or none.
std::optional<QString> recordPath(const IFormField& field, const WidgetModel& owner);
/// Writes the answers of `fields` into the places of `owner`'s record their values read, so that a row or
/// an item built again for the record shows them.
void keepAnswersInRecord(const WidgetModel& owner, const std::vector<FieldPtr>& fields);
/// Whether a field of `fields` holds an answer given by the user that no place of `owner`'s record keeps
/// (the row or the item would lose it when built again).
bool holdsAnswersOutsideRecord(const WidgetModel& owner, const std::vector<FieldPtr>& fields);

/// What a row or an item held that it could not post before new rows replaced it: its record and the
/// answers of its dirty fields, by field id, with the path of the record each reads (none: a field that
/// reads no field of the record).
struct UnpostedAnswers {
    Value record;
    int index = -1;
    struct Answer {
        QString field;
        Value value;
        std::optional<QString> path;
    };
    std::vector<Answer> answers;
};
UnpostedAnswers unpostedAnswers(const WidgetModel& owner, int index, const std::vector<FieldPtr>& fields);
/// Gives each of `unposted` the record of `rows` that takes it over (`recordTakingOver`, no record twice)
/// and writes the answers into it; answers that find none (the rows are fewer, or they belonged to no
/// record) are logged under `caller` as answers of `what` ("table row"). Answers, by the index of their
/// record, for the rows or items built there to take up (`restoreAnswers`).
std::vector<std::pair<int, const UnpostedAnswers*>> placeUnposted(const Data& rows,
                                                                  const std::vector<UnpostedAnswers>& unposted,
                                                                  const QString& what, const QString& caller);
/// The record of `rows` that takes `unposted` over: the one that holds what the old record held (but
/// the answered places), the one at the same index first; else the record at the same index; none when
/// the rows are shorter. `taken` are records already given answers, passed over.
std::optional<int> recordTakingOver(const Data& rows, const UnpostedAnswers& unposted,
                                    const std::vector<int>& taken);
/// Writes `unposted` into `record` (the places the answers read).
void writeAnswers(const Value& record, const UnpostedAnswers& unposted);
/// Gives the fields of `fields` the unposted answers and makes them dirty again, so they are posted with
/// the next completion.
void restoreAnswers(const std::vector<FieldPtr>& fields, const UnpostedAnswers& unposted);

} // namespace subform

} // namespace vyn
