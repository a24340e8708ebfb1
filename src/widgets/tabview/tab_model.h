#pragma once

#include "widgets/box/box_model.h"
#include "widgets/widget/xml_element.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vyn {

class BooleanObservable;
class FrameworkModel;
class IntegerObservable;

/// The element TABVIEW: pages shown one at a time in one place, under an optional tab bar and tab-list
/// button. Its tabs are the TAB elements of the template (nested pages) and the pages opened on its page
/// or in its tabs, keyed by their address; `index` holds the position of the shown tab. Whenever it
/// changes, the tab view announces the shown tab with a `focusnode` event.
///
/// The tab view owns its tabs' pages: a page that leaves (closed, replaced by a refresh, or the tab view
/// going) is disposed once.
class TabModel final : public BoxModel {
public:
    using PagePtr = std::shared_ptr<FrameworkModel>;
    struct Tab {
        QString key;
        PagePtr page;
        /// The TAB element of a tab written in the page; none for a tab opened from an address.
        XmlElement written;
    };

    TabModel(WidgetModel* parent, const QString& id);
    ~TabModel() override;

    /// The tab view of `element`, or null after logging the failure under "tab.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    const std::vector<Tab>& tabs() const { return m_tabs; }
    int count() const { return int(m_tabs.size()); }
    /// The position of `page` among the tabs, or none.
    std::optional<int> positionOf(const FrameworkModel* page) const;
    /// The position of the tab keyed `key`, or none.
    std::optional<int> positionOf(const QString& key) const;
    /// The page of the shown tab, or null.
    FrameworkModel* shownPage() const;

    bool tabbar() const;
    bool tabbutton() const;

    /// The shown tab's position, or none.
    std::optional<int> index() const;
    /// Writes the position (a whole number; one outside the tabs gives none), announces the shown tab
    /// and tells the view.
    void setIndex(const Value& value);

    /// Shows the tab keyed `key`, making its page first when it has none (or anew when `refresh`; the
    /// page it replaces is disposed). `dependency` is the id of the model whose event opened it.
    void showPage(const QString& key, const std::optional<QString>& dependency, bool refresh = false);
    /// Removes the tab of `page` and disposes the page.
    void deleteTab(const FrameworkModel* page);
    /// Keeps only the tab at `position`; the other pages are disposed. The index stays as it is.
    void deleteAllIndexesExcept(int position);
    /// Moves to "previous", "next", "first" or "last"; false for another word.
    bool move(const QString& where);
    /// Shows the tab whose page holds `descendant`.
    void reveal(WidgetModel& descendant);

    /// What a key says of its tab: the query's TITLE (else the key) and whether it may be closed.
    static QString titleOf(const QString& key);
    static bool closeable(const QString& key);

private:
    void announce();

    std::vector<Tab> m_tabs;
    std::shared_ptr<IntegerObservable> m_index;
    std::shared_ptr<BooleanObservable> m_tabbar;
    std::shared_ptr<BooleanObservable> m_tabbutton;
};

} // namespace vyn
