#include "widgets/html/html_view.h"

#include "helper/log.h"
#include "helper/s.h"
#include "layout/render_leaf.h"
#include "layout/render_wrappers.h"
#include "widgets/html/html_model.h"
#include "widgets/image/image_cache.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QTextDocument>

#include <cmath>

namespace vyn {

namespace {
const QString kHtmlCaller = QStringLiteral("html");
}

HtmlBrowser::HtmlBrowser(QWidget* parent)
    : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: transparent"));
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& link) {
        Log::debug(QStringLiteral("Opening ") + link.toString() + QStringLiteral("..."), kHtmlCaller);
    });
}

QVariant HtmlBrowser::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource)
        return {};
    const QString address = name.toString();
    if (name.scheme() == QLatin1String("data")) {
        const ImageLoad load =
            ImageCache::decode(DataUri::parse(address).value_or(DataUri()).contentAsBytes(), false);
        if (load.image)
            return load.image->bitmap;
        Log::exception(QStringLiteral("Image failed to load: ") + load.error, kHtmlCaller);
        return {};
    }
    if (name.scheme() == QLatin1String("http") || name.scheme() == QLatin1String("https")) {
        const ImageRequest request{ImageRequest::Origin::web, address, false};
        if (auto image = ImageCache::instance().cached(request))
            return image->bitmap;
        QPointer<HtmlBrowser> self(this);
        ImageCache::instance().load(request, this, [self, name](const ImageLoad& load) {
            if (!self)
                return;
            if (!load.image) {
                Log::exception(QStringLiteral("Image failed to load: ") + load.error, kHtmlCaller);
                return;
            }
            self->document()->addResource(QTextDocument::ImageResource, name, load.image->bitmap);
            // Lay the document out again now that the picture has a size.
            self->document()->markContentsDirty(0, self->document()->characterCount());
        });
        return {};
    }
    Log::exception(QStringLiteral("Image failed to load: ") + address, kHtmlCaller);
    return {};
}

void HtmlBrowser::mouseReleaseEvent(QMouseEvent* event) {
    m_tappedImage.reset();
    if (event->button() == Qt::LeftButton) {
        const QTextCharFormat format = cursorForPosition(event->position().toPoint()).charFormat();
        if (format.isImageFormat()) {
            m_tappedImage = format.toImageFormat().name();
            Log::debug(*m_tappedImage, kHtmlCaller);
        }
    }
    QTextBrowser::mouseReleaseEvent(event);
}

HtmlView::HtmlView(std::shared_ptr<HtmlModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_html(std::move(model))
    , m_browser(new HtmlBrowser(this))
    , m_measure(std::make_unique<QTextDocument>()) {}

HtmlView::~HtmlView() = default;

std::unique_ptr<RenderBox> HtmlView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    const std::optional<QString> value = m_html->value();
    if (!m_html->visible() || !value) {
        m_browser->hide();
        return offstage();
    }
    if (m_shown != value) {
        if (const std::optional<QString> refused = HtmlModel::exceedsLimits(*value)) {
            // Logged once per value; the element then shows nothing.
            if (m_refused != value)
                Log::error(*refused, kHtmlCaller);
            m_refused = value;
            m_browser->hide();
            return offstage();
        }
    }
    if (m_shown != value) {
        m_shown = value;
        m_browser->setHtml(*value);
        m_measure->setDefaultFont(m_browser->font());
        m_measure->setHtml(*value);
    }
    m_browser->show();
    QTextDocument* measure = m_measure.get();
    measure->setTextWidth(-1);
    auto leaf = std::make_unique<RenderLeaf>(Size{std::ceil(measure->idealWidth()), 0});
    leaf->setHeightForWidth([measure](double width) {
        measure->setTextWidth(width);
        return std::ceil(measure->size().height());
    });
    std::unique_ptr<RenderBox> node = std::make_unique<RenderConstrainedBox>(
        BoxConstraints::tightFor(m_html->width(), m_html->height()), std::move(leaf));
    return applyConstraints(std::move(node), m_html->constraints());
}

void HtmlView::layoutCompleted() {
    // The widget's geometry is known once the frame has placed it (also while the window is hidden).
    m_browser->setGeometry(rect());
}

void HtmlView::resizeEvent(QResizeEvent* event) {
    WidgetView::resizeEvent(event);
    m_browser->setGeometry(rect());
}

} // namespace vyn
