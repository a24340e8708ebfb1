#pragma once

#include "widgets/box/box_model.h"

namespace vyn {

/// A box that shrinks to its content by default, with a shadow of elevation 1, corners of radius 4 and
/// its content at the top unless told otherwise.
class CardModel : public BoxModel {
public:
    explicit CardModel(WidgetModel* parent, const QString& id = {}, std::shared_ptr<Scope> scope = {})
        : BoxModel(parent, id, false, std::move(scope)) {}
    static std::shared_ptr<CardModel> fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;
    std::optional<double> elevation() const override;
    std::optional<QString> radius() const override;
    std::optional<QString> valign() const override;
};

} // namespace vyn
