#pragma once

#include "widgets/box/box_model.h"
#include "widgets/widget/event_manager_interface.h"
#include "widgets/widget/framework_model_interface.h"
#include "widgets/widget/model_listener.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace vyn {

class BooleanObservable;
class FooterModel;
class HeaderModel;
class IntegerObservable;
class StringObservable;

/// The model of one page: loads its template, applies the page's access rule, builds the tree of models
/// from the root element, takes out the header, footer and drawers, and holds the page-level values
/// (title, key, index, ...) in the page's own scope. It is the nearest event manager of every model in
/// it and listens to its header and footer.
class FrameworkModel : public BoxModel, public IFrameworkModel, public IModelListener, public IEventManager {
public:
    using Ptr = std::shared_ptr<FrameworkModel>;
    /// Makes the event manager of a page (the runtime installs it; the manager's owner is the page).
    using EventManagerFactory = std::function<std::unique_ptr<IEventManager>(FrameworkModel& page)>;
    /// Builds the one drawer model of a page from its drawer elements (the panels install it).
    using DrawerBuilder =
        std::function<WidgetModel::Ptr(FrameworkModel& page, const std::vector<XmlElement>& elements)>;

    /// `id` none: generated ids for the model and its scope.
    FrameworkModel(WidgetModel* parent, const QString& id = {},
                   const std::optional<QString>& dependency = {});
    ~FrameworkModel() override;

    /// A page for `url`: returned at once, while its template loads.
    static Ptr fromUrl(WidgetModel* parent, const QString& url, const std::optional<QString>& dependency = {},
                       bool refresh = false);
    /// A page nested in a template (the window element), or null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    /// A page built from template text (scope "js2vyn"), child of `application`.
    static Ptr fromJs(WidgetModel* application, const QString& text);

    static void setEventManagerFactory(EventManagerFactory factory);
    static void setDrawerBuilder(DrawerBuilder builder);

    /// Loads the page at `url` (template, access rule, scope alias, models, data sources). Answers false
    /// after logging "Error building model from template <url>"; the page then shows the loader's
    /// failure page with the reason instead of waiting for ever.
    QCoro::Task<bool> load(QString url, bool refresh);
    /// The same from template text.
    QCoro::Task<bool> loadJs(QString text);

    void deserialize(const XmlElement& element) override;
    void setElement(const XmlElement& element) override;

    // Bindable values.
    std::optional<QString> templateText() const;
    std::optional<QString> key() const;
    void setKey(const std::optional<QString>& key);
    bool initialized() const;
    void setInitialized(bool value);
    qint64 index() const;
    void setIndex(const std::optional<qint64>& index);
    std::optional<QString> dependency() const;
    void setDependency(const std::optional<QString>& dependency);
    std::optional<QString> title() const;
    void setTitle(const std::optional<QString>& title);
    std::optional<QString> version() const;
    void setVersion(const std::optional<QString>& version);
    std::optional<QString> onstart() const;
    void setOnstart(const std::optional<QString>& onstart);
    std::optional<QString> orientation() const;
    void setOrientation(const std::optional<QString>& orientation);
    std::optional<QString> onreturn() const;
    void setOnreturn(const std::optional<QString>& onreturn);
    std::optional<QString> url() const;
    void setUrl(const std::optional<QString>& url);
    /// The address the page was loaded from ("js2vyn" for template text).
    const QString& templateAddress() const { return m_templateAddress; }

    HeaderModel* header() const { return m_header.get(); }
    FooterModel* footer() const { return m_footer.get(); }
    const WidgetModel::Ptr& drawers() const { return m_drawers; }
    bool disposed() const { return m_pageDisposed; }

    /// Publishes the title: the application's when this is the top page, the stack page's when a build
    /// context is given.
    void onTitleChange(QObject* context);
    /// A dialog over the page: the pressed button's index, or none without a build context.
    QCoro::Task<std::optional<int>> show(std::optional<QString> title, QString type,
                                         std::optional<QString> description = {}, Value buttons = {});
    /// Saves the template as a file.
    void showTemplate();

    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;
    /// Runs one event text for this page.
    QCoro::Task<bool> executeEvent(QString text);
    /// After the page's first complete frame: the pending start page, then onstart.
    QCoro::Task<bool> onStart();
    /// The values a page closed above this one returned; then onreturn (not awaited).
    QCoro::Task<bool> onPush(ValueMap parameters);
    /// What this page returns when it is closed: the return names of its variables and their values.
    ValueMap parameters() const;

    void dispose() override;

    // IFrameworkModel.
    const QStringList& bindingKeys() const override { return m_bindingKeys; }
    bool bindsKey(const QString& key) const override { return m_bindingKeySet.contains(key); }
    // IModelListener: the header and footer report here.
    void onModelChange(const QString& property, const Value& value) override;
    // IEventManager.
    void registerEventListener(EventTypes type, const EventListenerKey& key, EventListener listener,
                               std::optional<int> priority = std::nullopt) override;
    void removeEventListener(EventTypes type, const EventListenerKey& key) override;
    void broadcastEvent(const EventPtr& event) override;

private:
    /// The access rule: the root to build, or none when the page is refused and no page is configured
    /// for the case.
    QCoro::Task<std::optional<XmlElement>> applyRights(XmlElement root, bool refresh);
    void fileScopeAlias(const XmlElement& root);
    /// Stores the element and `text`, the element written out.
    void setElement(const XmlElement& element, const std::optional<QString>& text);
    /// Builds the failure page for `url` in place of a page that could not be loaded.
    void showFailure(const QString& url, const QString& reason);
    /// `deserialize` with the children built in steps that leave the event loop turns between them (a
    /// large page keeps the window painting); false when the page was disposed meanwhile.
    QCoro::Task<bool> deserializeInSteps(XmlElement element);
    /// The reading of the page's element up to its children, and what follows once they are built.
    void readPage(const XmlElement& element);
    void finishPage(const XmlElement& element);
    void setText(std::shared_ptr<StringObservable>& slot, const QString& key,
                 const std::optional<QString>& value, const AttributeSpec& spec = {});
    static std::optional<QString> textOf(const std::shared_ptr<StringObservable>& slot);

    std::unique_ptr<IEventManager> m_events;
    std::shared_ptr<HeaderModel> m_header;
    std::shared_ptr<FooterModel> m_footer;
    WidgetModel::Ptr m_drawers;
    QStringList m_bindingKeys;
    QSet<QString> m_bindingKeySet;
    bool m_pageDisposed = false;
    std::shared_ptr<StringObservable> m_template;
    std::shared_ptr<StringObservable> m_key;
    std::shared_ptr<BooleanObservable> m_initialized;
    std::shared_ptr<IntegerObservable> m_index;
    std::shared_ptr<StringObservable> m_dependency;
    std::shared_ptr<StringObservable> m_title;
    std::shared_ptr<StringObservable> m_version;
    std::shared_ptr<StringObservable> m_onstart;
    std::shared_ptr<StringObservable> m_orientation;
    std::shared_ptr<StringObservable> m_onreturn;
    QString m_templateAddress;
    std::shared_ptr<StringObservable> m_url;
};

} // namespace vyn
