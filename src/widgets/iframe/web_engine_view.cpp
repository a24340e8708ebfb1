// The web engine library: inline frames' pages in the system's web engine. The program loads it when a
// page first shows an inline frame, so that a program whose pages have none never maps the engine.

#include "widgets/iframe/web_view.h"

#include <QFile>
#include <QPointer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace vyn {

namespace {

/// The host side of a page's message channel. Only a page at an address the frame may host is heard:
/// the channel's script is in every document of the view, so a page that got elsewhere must not reach
/// the model through it.
class MessageBridge final : public QObject {
    Q_OBJECT
public:
    MessageBridge(QWebEnginePage* page, std::function<void(const QString&)> onMessage, QObject* parent)
        : QObject(parent)
        , m_page(page)
        , m_onMessage(std::move(onMessage)) {}

    Q_INVOKABLE void postMessage(const QString& message) {
        if (m_page && WebViews::mayHost(m_page->url()))
            m_onMessage(message);
    }

private:
    QPointer<QWebEnginePage> m_page;
    std::function<void(const QString&)> m_onMessage;
};

/// A page that goes only where a frame may: whatever asks (the program, a link, a script, a redirect),
/// the main document never moves to a local file, a script address or the engine's own pages, and no
/// inner document to a local file.
class FramePage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame)
            return WebViews::mayHost(url);
        const QString scheme = url.scheme().toLower();
        return scheme != QLatin1String("file") && scheme != QLatin1String("qrc");
    }
};

/// The script every page gets before its own: the channel object `name` whose postMessage reaches the
/// host, keeping what the page posts before the channel is connected.
QString channelScript(const QString& name) {
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    library.open(QIODevice::ReadOnly);
    return QString::fromUtf8(library.readAll()) + QStringLiteral(R"(
(function () {
    var waiting = [];
    var channel = { postMessage: function (message) { waiting.push(String(message)); } };
    window[%1] = channel;
    new QWebChannel(qt.webChannelTransport, function (connection) {
        var host = connection.objects[%1];
        channel.postMessage = function (message) { host.postMessage(String(message)); };
        waiting.forEach(function (message) { host.postMessage(message); });
        waiting = [];
    });
})();
)")
                                                      .arg(QLatin1Char('"') + name + QLatin1Char('"'));
}

class EngineWebView final : public IWebView {
public:
    explicit EngineWebView(QWidget* parent)
        : m_view(new QWebEngineView(parent)) {
        m_view->setPage(new FramePage(m_view));
        // A hosted page reads nothing from the user's disk, and what it shows stays in its frame.
        QWebEngineSettings* settings = m_view->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    }
    ~EngineWebView() override { delete m_view.data(); }

    QWidget* widget() const override { return m_view; }

    void setJavaScriptEnabled(bool enabled) override {
        if (m_view)
            m_view->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
    }

    void load(const QUrl& url) override {
        if (m_view && WebViews::mayHost(url))
            m_view->load(url);
    }

    void addMessageChannel(const QString& name, std::function<void(const QString&)> onMessage) override {
        if (!m_view)
            return;
        QWebEnginePage* page = m_view->page();
        auto* channel = new QWebChannel(page);
        channel->registerObject(name, new MessageBridge(page, std::move(onMessage), channel));
        page->setWebChannel(channel, QWebEngineScript::MainWorld);
        QWebEngineScript script;
        script.setName(QStringLiteral("channel-") + name);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(channelScript(name));
        page->scripts().insert(script);
    }

private:
    QPointer<QWebEngineView> m_view;
};

} // namespace

class WebEnginePlugin final : public QObject, public IWebEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VYN_WEB_ENGINE_IID)
    Q_INTERFACES(vyn::IWebEngine)
public:
    std::unique_ptr<IWebView> createView(QWidget* parent) override {
        return std::make_unique<EngineWebView>(parent);
    }
};

} // namespace vyn

#include "web_engine_view.moc"
