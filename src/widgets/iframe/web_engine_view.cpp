#include "widgets/iframe/web_engine_view.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace vyn {

namespace {

/// The host side of a page's message channel.
class MessageBridge final : public QObject {
    Q_OBJECT
public:
    explicit MessageBridge(std::function<void(const QString&)> onMessage, QObject* parent)
        : QObject(parent)
        , m_onMessage(std::move(onMessage)) {}

    Q_INVOKABLE void postMessage(const QString& message) { m_onMessage(message); }

private:
    std::function<void(const QString&)> m_onMessage;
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
        : m_view(new QWebEngineView(parent)) {}
    ~EngineWebView() override { delete m_view.data(); }

    QWidget* widget() const override { return m_view; }

    void setJavaScriptEnabled(bool enabled) override {
        if (m_view)
            m_view->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
    }

    void load(const QUrl& url) override {
        if (m_view)
            m_view->load(url);
    }

    void addMessageChannel(const QString& name, std::function<void(const QString&)> onMessage) override {
        if (!m_view)
            return;
        QWebEnginePage* page = m_view->page();
        auto* channel = new QWebChannel(page);
        channel->registerObject(name, new MessageBridge(std::move(onMessage), channel));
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

void WebEngineViews::prepareApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

WebViews::Factory WebEngineViews::factory() {
    return
        [](QWidget* parent) -> std::unique_ptr<IWebView> { return std::make_unique<EngineWebView>(parent); };
}

} // namespace vyn

#include "web_engine_view.moc"
