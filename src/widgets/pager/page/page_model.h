#pragma once

#include "widgets/box/box_model.h"
#include "widgets/widget/revealable.h"

namespace vyn {

class StringObservable;

/// A page of a pager (element PAGE under a PAGER): a column of content with a scope of its own, whose
/// data is the row it was built for (none for a page written in the template). Revealing a descendant
/// makes its pager show this page.
class PageModel final : public BoxModel, public IRevealable {
public:
    PageModel(WidgetModel* parent, const QString& id, const Value& data);
    ~PageModel() override;

    /// The page of `element` with `data`; null after logging the failure under "pager.page.Model". A
    /// null element gives an empty page.
    static std::shared_ptr<PageModel> fromXml(WidgetModel* parent, const XmlElement& element,
                                              const Value& data = {});
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    LayoutType layoutType() const override { return LayoutType::column; }
    std::optional<QString> url() const;
    /// Moves the pager to this page at once (nothing when the pager is not shown or lacks the page).
    void reveal(WidgetModel& descendant) override;

private:
    std::shared_ptr<Scope> m_ownScope;
    std::shared_ptr<StringObservable> m_url;
};

} // namespace vyn
