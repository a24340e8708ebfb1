#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

namespace vyn {

/// A web page host: a widget that loads an address with scripts enabled or not, and hands the texts the
/// page posts on a named channel to a callback. The program installs the real one at start-up; tests
/// install their own.
class IWebView {
public:
    virtual ~IWebView() = default;
    /// The widget that shows the page (owned by the web view).
    virtual QWidget* widget() const = 0;
    virtual void setJavaScriptEnabled(bool enabled) = 0;
    virtual void load(const QUrl& url) = 0;
    /// The page reaches `onMessage` by calling `name.postMessage(text)`.
    virtual void addMessageChannel(const QString& name,
                                   std::function<void(const QString& message)> onMessage) = 0;
};

/// What the web engine library gives the program once it is loaded: its web views.
class IWebEngine {
public:
    virtual ~IWebEngine() = default;
    virtual std::unique_ptr<IWebView> createView(QWidget* parent) = 0;
};

/// Makes the web views of inline frames.
class WebViews {
public:
    /// The one channel every hosted page posts its messages on.
    static const QString kChannel;

    using Factory = std::function<std::unique_ptr<IWebView>(QWidget* parent)>;
    /// Installs `factory` (empty: a blank view that loads nothing) and returns the previous one.
    static Factory setFactory(Factory factory);
    static bool hasFactory();
    /// A new web view under `parent`.
    static std::unique_ptr<IWebView> create(QWidget* parent);

    /// Whether a hosted page may be at `url`: a web page (http, https), a page carried in a data address,
    /// or the empty page. Local files, scripts as addresses and the engine's own pages never are, and
    /// only pages at such addresses get the message channel. Inline, so that the engine library keeps
    /// the same rule without linking the program's code.
    static bool mayHost(const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
               scheme == QLatin1String("data") ||
               (scheme == QLatin1String("about") && url.path() == QLatin1String("blank"));
    }
};

} // namespace vyn

#define VYN_WEB_ENGINE_IID "vyn.WebEngine/1"
Q_DECLARE_INTERFACE(vyn::IWebEngine, VYN_WEB_ENGINE_IID)
