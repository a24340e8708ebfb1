#include "widgets/iframe/inline_frame_view.h"

#include "helper/uri.h"
#include "layout/render_wrappers.h"
#include "widgets/iframe/inline_frame_model.h"
#include "widgets/widget/widget_runtime.h"

#include <QPointer>

namespace vyn {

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
    const std::optional<Url> address = URI::parse(m_frame->url().value_or(QString()));
    if (address && !m_channelAdded) {
        std::weak_ptr<WidgetModel> frame = m_frame;
        m_web->addMessageChannel(WebViews::kChannel, [frame](const QString& message) {
            if (auto model = std::static_pointer_cast<InlineFrameModel>(frame.lock());
                model && !model->isDisposed())
                model->onMessageReceived(message);
        });
        m_channelAdded = true;
    }
    if (address && m_loaded != address->url()) {
        m_web->setJavaScriptEnabled(true);
        m_web->load(address->url());
        m_loaded = address->url();
    }
    // As large as the window (the screen a page fills).
    QSizeF screen(WidgetRuntime::instance().screenWidth(), WidgetRuntime::instance().screenHeight());
    if (const QWidget* top = window(); top && top != this && !top->size().isEmpty())
        screen = QSizeF(top->size());
    auto box =
        std::make_unique<RenderConstrainedBox>(BoxConstraints::tight({screen.width(), screen.height()}));
    return applyConstraints(std::move(box), m_frame->constraints());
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
