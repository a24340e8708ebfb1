#pragma once

#include "datasources/transform/transform_model.h"

namespace vyn {

class HttpGetModel;

/// The subquery element, a child of a GET source: for each row of the outer result it fills the
/// address of an inner GET source from the row's fields, sends it, and writes the inner source's rows
/// into the row at `target`. The inner requests go one at a time, each awaited before the next row.
class Query final : public TransformModel {
public:
    Query(WidgetModel* parent, const QString& id, const std::optional<QString>& target);
    ~Query() override;

    /// Builds and deserialises the transform; a failure is logged under "subquery.Model" and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    /// The base reading, then the inner source from the first child element named `get`, built with
    /// the outer source as its parent and with autoexecute false, no autoquery, no caching and no
    /// background sending.
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    const std::optional<QString>& target() const { return m_target; }
    HttpGetModel* inner() const;

    QCoro::Task<> apply(Data rows) override;

    /// `url` with each "{field}" of the row's top-level fields (matched with its case) replaced by the
    /// field's text, percent-encoded so that a value cannot change the address's structure; a field
    /// without a value gives empty text.
    static QString fill(const QString& url, const Value& row);

private:
    std::optional<QString> m_target;
    std::shared_ptr<WidgetModel> m_inner;
    // The inner url as written in the markup, braces included.
    std::optional<QString> m_urlTemplate;
};

} // namespace vyn
