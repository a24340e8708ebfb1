#pragma once

#include "widgets/iframe/web_view.h"
#include "widgets/widget/widget_view.h"

#include <memory>
#include <optional>

namespace vyn {

class InlineFrameModel;

/// Shows an inline frame model: a web view, as large as the window within the element's limits, that
/// loads the model's address and passes the page's messages to the model. Only web pages, data
/// addresses and the empty page are loaded and offered the channel; any other address leaves the frame
/// blank. The page is loaded again only when the address changes, and the message channel is added
/// once, so a message that changes the model's data (which builds the view again) does not reload it.
class InlineFrameView final : public WidgetView {
public:
    explicit InlineFrameView(std::shared_ptr<InlineFrameModel> model, QWidget* parent = nullptr);
    ~InlineFrameView() override;

    IWebView& webView() const { return *m_web; }
    /// The address loaded last (none before the first).
    const std::optional<QUrl>& loaded() const { return m_loaded; }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void layoutCompleted() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The model's address when the frame may host it.
    std::optional<QUrl> hostedAddress();

    std::shared_ptr<InlineFrameModel> m_frame;
    std::unique_ptr<IWebView> m_web;
    std::optional<QUrl> m_loaded;
    bool m_channelAdded = false;
    QString m_refused;
};

} // namespace vyn
