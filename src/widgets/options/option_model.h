#pragma once

#include "data/data.h"
#include "widgets/viewable/viewable_widget_model.h"

#include <functional>

namespace vyn {

class StringObservable;

/// One choice of a select, typeahead, checkbox group or radio group: what it shows (a text or a row of
/// widgets), its value and its search tags. It is never drawn itself; the field draws its label. Each
/// option owns a child scope of its field's scope, so options made from one prototype share an id and
/// each one's bindings to its `data` read its own row.
class OptionModel final : public ViewableWidgetModel {
public:
    struct Options {
        Value data;
        std::shared_ptr<ViewableWidgetModel> label;
        std::optional<QString> value;
    };

    OptionModel(WidgetModel* parent, const QString& id, const Options& options = {});
    ~OptionModel() override;

    /// The option of `element` carrying `data`, or null after logging the failure under "option.Model".
    static std::shared_ptr<OptionModel> fromXml(WidgetModel* parent, const XmlElement& element,
                                                const Value& data = {});
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    /// What the option shows: a text or a row model; null when it has none.
    const std::shared_ptr<ViewableWidgetModel>& label() const { return m_label; }
    /// The label as the markup writes it (none for a label element).
    const std::optional<QString>& labelText() const { return m_labelText; }
    /// The text the label shows: the text's value, or the texts of a row joined by blanks.
    QString displayText() const;
    std::optional<QString> value() const;
    /// Whether the option's value is `value` (no value matches none), read without a copy.
    bool hasValue(const std::optional<QString>& value) const;
    /// Asks the processor early for what `hasValue` reads of the options some places past `at`: a scan
    /// of thousands of options then waits for several of them at once, not for one after another.
    /// Only a hint: nothing is read that could fail.
    static void prefetchValues(const std::vector<std::shared_ptr<OptionModel>>& options, std::size_t at);
    void setValue(const Value& value);
    std::optional<QString> tags() const;

private:
    void adoptLabel(std::shared_ptr<ViewableWidgetModel> label);

    std::shared_ptr<ViewableWidgetModel> m_label;
    /// The label when it is a text: the text the option shows is read without a search.
    class TextModel* m_textLabel = nullptr;
    std::optional<QString> m_labelText;
    std::shared_ptr<StringObservable> m_value;
    std::shared_ptr<StringObservable> m_tags;
};

/// The options of a choice field: the static ones read from its children, or, for a field with a `data`
/// attribute, one per row of its source made from the first option as prototype.
class OptionList {
public:
    OptionList() = default;
    ~OptionList();
    OptionList(const OptionList&) = delete;
    OptionList& operator=(const OptionList&) = delete;

    const std::vector<std::shared_ptr<OptionModel>>& options() const { return m_options; }
    bool empty() const { return m_options.empty(); }
    bool hasPrototype() const { return !m_prototype.isNull(); }

    /// Takes the field's option children, in order; with a `data` attribute the first one becomes the
    /// prototype and is left out.
    void readStatic(WidgetModel& field);
    /// Replaces the options with `emptyId`'s empty option (when given) and one option per row. The
    /// options the last rebuild made from rows are handed the new rows in order rather than made
    /// again; those left over are disposed. A failure is logged as "Error building list. Error is ..."
    /// under `caller`; what was built stays.
    void rebuild(WidgetModel& field, const Data* rows, const std::optional<QString>& emptyId,
                 const QString& caller);
    /// The first option whose value is `value`, or null.
    OptionModel* find(const std::optional<QString>& value) const;
    /// Whether some option carries `value`.
    bool contains(const std::optional<QString>& value) const { return find(value) != nullptr; }
    /// Disposes every option (the child tree owns the static ones; disposing twice does nothing).
    void clear();

private:
    std::vector<std::shared_ptr<OptionModel>> m_options;
    /// The options made from rows and the empty option of the last rebuild, kept for the next one.
    std::vector<std::shared_ptr<OptionModel>> m_fromRows;
    std::shared_ptr<OptionModel> m_empty;
    XmlElement m_prototype;
};

} // namespace vyn
