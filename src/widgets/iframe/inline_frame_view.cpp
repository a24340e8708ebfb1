#include "widgets/iframe/inline_frame_view.h"

#include "helper/log.h"
#include "helper/uri.h"
#include "layout/render_wrappers.h"
#include "widgets/iframe/inline_frame_model.h"
#include "widgets/widget/widget_runtime.h"

#include <QPointer>

namespace vyn {

namespace {
const QUrl kEmptyFramePage(QStringLiteral("about:blank"));
}

InlineFrameView::InlineFrameView(std::shared_ptr<InlineFrameModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_frame(std::move(model))
    , m_web(WebViews::create(this)) {}

InlineFrameView::~InlineFrameView() = default;

std::unique_ptr<RenderBox> InlineFrameView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    if (!m_frame->visible()) {
        m_web->widget()->hide();
        return offstage();
    }
    m_web->widget()->show();
    const std::optional<QUrl> address = hostedAddress();
    if (address && !m_channelAdded) {
        std::weak_ptr<WidgetModel> frame = m_frame;
        m_web->addMessageChannel(WebViews::kChannel, [frame](const QString& message) {
            if (auto model = std::static_pointer_cast<InlineFrameModel>(frame.lock());
                model && !model->isDisposed())
                model->onMessageReceived(message);
        });
        m_channelAdded = true;
    }
    if (address && m_loaded != address) {
        m_web->setJavaScriptEnabled(true);
        m_web->load(*address);
        m_loaded = address;
    } else if (!address && m_loaded && *m_loaded != kEmptyFramePage) {
        // An address the frame may not show leaves it empty, not on the page it showed before.
        m_web->load(kEmptyFramePage);
        m_loaded = kEmptyFramePage;
    }
    // As large as the window (the screen a page fills).
    QSizeF screen(WidgetRuntime::instance().screenWidth(), WidgetRuntime::instance().screenHeight());
    if (const QWidget* top = window(); top && top != this && !top->size().isEmpty())
        screen = QSizeF(top->size());
    auto box =
        std::make_unique<RenderConstrainedBox>(BoxConstraints::tight({screen.width(), screen.height()}));
    return applyConstraints(std::move(box), m_frame->constraints());
}

std::optional<QUrl> InlineFrameView::hostedAddress() {
    const QString text = m_frame->url().value_or(QString());
    const std::optional<Url> parsed = URI::parse(text);
    if (!parsed)
        return std::nullopt;
    const QUrl address = parsed->isData() ? QUrl(parsed->toString()) : parsed->url();
    if (WebViews::mayHost(address))
        return address;
    // A page may not show the user's files, nor run a script through an address.
    if (m_refused != text) {
        m_refused = text;
        Log::warning(QStringLiteral("Refused to show in an inline frame: ") + text.left(100),
                     QStringLiteral("inline_frame_model"));
    }
    return std::nullopt;
}

void InlineFrameView::layoutCompleted() {
    // The widget's geometry is known once the frame has placed it (also while the window is hidden).
    m_web->widget()->setGeometry(rect());
}

void InlineFrameView::resizeEvent(QResizeEvent* event) {
    WidgetView::resizeEvent(event);
    m_web->widget()->setGeometry(rect());
}

} // namespace vyn
