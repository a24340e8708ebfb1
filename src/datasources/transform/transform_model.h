#pragma once

#include "widgets/widget/widget_model.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class BooleanObservable;
class ITransformHost;
class ListObservable;
class StringObservable;

/// Something that rewrites a result's rows in place.
class ITransform {
public:
    virtual ~ITransform() = default;
    /// Rewrites `rows` in place (the list object stays the same); completes when they are done.
    virtual QCoro::Task<> apply(Data rows) = 0;
};

/// The base of every transform: a non-visual child of a data source whose `apply` the source awaits
/// for each result, in document order, before it merges the rows into its list.
class TransformModel : public WidgetModel, public ITransform {
public:
    explicit TransformModel(WidgetModel* parent, const QString& id = {});

    /// The base reading, then `enabled` and `source` through their setters.
    void deserialize(const XmlElement& element) override;

    /// True unless the `enabled` observable holds false.
    bool enabled() const;
    virtual void setEnabled(const std::optional<QString>& text);
    /// The field path or file reference of the `source` attribute, or none.
    std::optional<QString> source() const;
    virtual void setSource(const std::optional<QString>& text);
    /// The row under test, or none.
    Value row() const;
    /// Sets the row under test; the observable is created on the first value that is not none.
    void setRow(const Value& row);

    /// The data source this transform belongs to, when it can re-run its transforms.
    ITransformHost* host() const;

    /// Awaits `apply` of every transform among `models` (a data source's children) in order, each on
    /// the rows the previous one left; with `from`, the transforms ahead of it are skipped. Stops when
    /// a transform is disposed while an earlier one waits. A transform's failure is not caught here.
    static QCoro::Task<> applyAll(std::vector<WidgetModel::Ptr> models, Data rows,
                                  const TransformModel* from = nullptr);

protected:
    /// How the `enabled` observable is made: it notifies the model's listeners unless a subclass
    /// listens to it itself.
    virtual AttributeSpec enabledSpec() { return {}; }
    const std::shared_ptr<BooleanObservable>& enabledObservable() const { return m_enabled; }
    const std::shared_ptr<ListObservable>& rowObservable() const { return m_row; }
    /// The owner's id as a binding names it, for "{this.x}" rewrites.
    QString rowKey() const { return attributeKey(QStringLiteral("row")); }

private:
    std::shared_ptr<BooleanObservable> m_enabled;
    std::shared_ptr<StringObservable> m_source;
    std::shared_ptr<ListObservable> m_row;
};

} // namespace vyn
