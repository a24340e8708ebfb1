/*
 * Keeps one process-wide factory for web views and asks it for each new view. When none is
 * installed, or it returns null, a blank widget stands in, so create itself gives no null.
 */
#include "widgets/iframe/web_view.h"

#include <QPointer>
#include <QWidget>

namespace vyn {

namespace {

/// What an inline frame shows when no web engine is installed: an empty area.
class BlankWebView final : public IWebView {
public:
    explicit BlankWebView(QWidget* parent)
        : m_widget(new QWidget(parent)) {}
    // The guarded pointer turns null if a parent widget has already deleted this one, and deleting
    // null does nothing, so either may go first.
    ~BlankWebView() override { delete m_widget.data(); }

    QWidget* widget() const override { return m_widget; }
    void setJavaScriptEnabled(bool) override {}
    void load(const QUrl&) override {}
    void addMessageChannel(const QString&, std::function<void(const QString&)>) override {}

private:
    QPointer<QWidget> m_widget;
};

WebViews::Factory& installed() {
    static WebViews::Factory factory;
    return factory;
}

} // namespace

const QString WebViews::kChannel = QStringLiteral("VYN");

WebViews::Factory WebViews::setFactory(Factory factory) {
    // The exchange hands back the old factory, which lets a caller put it back later.
    return std::exchange(installed(), std::move(factory));
}

bool WebViews::hasFactory() {
    return bool(installed());
}

std::unique_ptr<IWebView> WebViews::create(QWidget* parent) {
    if (installed())
        if (std::unique_ptr<IWebView> view = installed()(parent))
            return view;
    return std::make_unique<BlankWebView>(parent);
}

} // namespace vyn
