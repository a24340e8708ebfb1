#pragma once

#include "data/value.h"
#include "widgets/field/answer_stamp.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vyn {

class BooleanObservable;
class WidgetModel;

/// A field as a form, a table row or a list item sees it: its answer, whether it is answered, posted
/// and dirty, its mandatory and alarm state, and the stamp of its last answer.
class IFormField {
public:
    virtual ~IFormField() = default;

    /// The model of the field (its id, element name, place in the tree).
    virtual WidgetModel& fieldModel() = 0;
    const WidgetModel& fieldModel() const { return const_cast<IFormField*>(this)->fieldModel(); }

    /// The answer: a text for most fields, a list of texts for a field holding several.
    virtual Value value() const = 0;
    virtual void setValue(const Value& value) = 0;
    /// The answer as the texts to store and post; none when there is nothing to store.
    virtual std::optional<QStringList> values() const = 0;
    virtual std::optional<QString> defaultValue() const = 0;

    virtual bool touched() const = 0;
    virtual void setTouched(bool touched) = 0;
    virtual bool answered() const = 0;
    virtual bool postable() const = 0;
    /// Posted only, never kept in the clear in the local store (a password or an obscured input).
    virtual bool secret() const { return false; }
    /// The value is an XML fragment that the posting document carries as markup.
    virtual bool postsXml() const { return false; }

    virtual bool dirty() const = 0;
    virtual void setDirty(bool dirty) = 0;
    virtual const std::shared_ptr<BooleanObservable>& dirtyObservable() const = 0;
    /// Whether the answer given last through `answer` still stands (a binding or a delivery may have
    /// replaced it since).
    virtual bool holdsLastAnswer() const = 0;

    virtual std::optional<bool> mandatory() const = 0;
    virtual bool alarming() const = 0;
    virtual void setValidationHasHit(bool hit) = 0;
    virtual bool hasDefaulted() const = 0;
    virtual void setSystemerrortext(const std::optional<QString>& text) = 0;
    virtual void setError(const Value& error) = 0;

    virtual const std::optional<AnswerStamp>& answerStamp() const = 0;
    virtual void setAnswerStamp(const std::optional<AnswerStamp>& stamp) = 0;
    virtual std::optional<QString> meta() const = 0;
    virtual std::optional<QString> field() const = 0;
};

} // namespace vyn
