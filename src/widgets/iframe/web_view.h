#pragma once

#include <QString>
#include <QUrl>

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
};

} // namespace vyn
