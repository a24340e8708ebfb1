#pragma once

#include "widgets/box/box_model.h"
#include "widgets/widget/paced_rows.h"
#include "widgets/widget/xml_element.h"

#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class BooleanObservable;
class IntegerObservable;
class PageModel;

/// What a pager's view offers its model: moving to a page, and the page it shows.
class IPagerControl {
public:
    virtual ~IPagerControl() = default;
    /// Moves to `target` (a page number from 1, or "previous", "next", "first", "last").
    virtual void page(const Value& target) = 0;
    /// The page shown, from 0 (none before the view's first layout).
    virtual std::optional<double> currentPosition() const = 0;
    /// Shows the page at `position` (from 0) at once, without animation.
    virtual void jumpToPage(int position) = 0;
};

/// The element PAGER: pages shown one at a time, swiped or picked by the dots below them. Its pages are
/// the PAGE elements of the template or, with a data source, one page per row built from the first
/// PAGE (the prototype). `currentpage` follows the page shown.
class PagerModel final : public BoxModel {
public:
    PagerModel(WidgetModel* parent, const QString& id);
    ~PagerModel() override;

    /// The pager of `element`, or null after logging the failure under "pager.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    LayoutType layoutType() const override { return LayoutType::stack; }
    const std::vector<std::shared_ptr<PageModel>>& pages() const { return m_pages; }
    const XmlElement& prototype() const { return m_prototype; }
    /// Whether the dots are shown (true when unset).
    bool pager() const;
    /// The page shown, from 1 (1 when unset).
    qint64 currentpage() const;
    void setCurrentpage(const Value& value);
    /// The position the view starts at, from 0.
    int initialPosition() const { return m_initialPosition; }
    /// Where a view not laid out yet starts (a page revealed before the pager was first shown).
    void setInitialPosition(int position) { m_initialPosition = position; }

    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

    /// The view that moves the pager, when one is shown.
    IPagerControl* control() const;
    /// The pages that say a page is missing, while there is no page.
    static QString missingPageText() { return QStringLiteral("Missing <Page /> Element"); }

private:
    void buildPlaceholder();

    std::vector<std::shared_ptr<PageModel>> m_pages;
    XmlElement m_prototype;
    PacedRows m_rowBuild;
    std::shared_ptr<BooleanObservable> m_pager;
    std::shared_ptr<IntegerObservable> m_currentpage;
    int m_initialPosition = 0;
};

} // namespace vyn
