#pragma once

#include "widgets/field/form_field.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>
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

/// Posts `fields` as a posting document through each data source `brokers` names, looked up from
/// `owner`'s scope, one after the other, each awaited: a source without a body of its own gets the
/// document as its body. An id without a source is skipped; the first start that does not answer true
/// ends the posting with false. False without brokers or when `owner` goes meanwhile.
QCoro::Task<bool> post(WidgetModel& owner, std::vector<FieldPtr> fields, std::optional<QStringList> brokers);

} // namespace subform

} // namespace vyn
