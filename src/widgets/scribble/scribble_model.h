#pragma once

#include "widgets/field/form_field_model.h"

#include <QSizeF>

#include <functional>

namespace vyn {

class DoubleObservable;

/// The element SCRIBBLE: a pad the user draws on (a signature); saved, the drawing becomes the value as
/// the Base64 text of a PNG file, "" after Clear.
class ScribbleModel final : public FormFieldModel {
public:
    ScribbleModel(WidgetModel* parent, const QString& id);
    ~ScribbleModel() override;

    /// The model of `element`, or null after logging the failure under "scribble.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The Base64 text of the saved drawing, or none; no default stands in for it.
    Value value() const override;
    void setValue(const Value& value) override;

    /// The size of the drawing: `width` (else the maximum, else the minimum width, else 300) by `height`
    /// (likewise, else 200).
    QSizeF drawingSize() const;

    /// What the pad's view gives to save a drawing the user has not saved yet; the form calls it
    /// before it validates or saves, so a drawing is never lost for want of a press on Save.
    void setCommitter(std::function<void()> committer) { m_committer = std::move(committer); }
    void commitPending() override;
    /// What the pad's view gives to drop a drawing it has not saved yet, run whenever the value is set: a
    /// value set from outside (the form cleared, filled or restored) is the answer now, and a drawing left
    /// open on the pad would replace it at the form's next save.
    void setDiscarder(std::function<void()> discarder) { m_discarder = std::move(discarder); }

private:
    std::shared_ptr<StringObservable> m_value;
    std::shared_ptr<StringObservable> m_hint;
    std::shared_ptr<DoubleObservable> m_size;
    std::shared_ptr<StringObservable> m_weight;
    std::shared_ptr<StringObservable> m_style;
    std::function<void()> m_committer;
    std::function<void()> m_discarder;
};

} // namespace vyn
