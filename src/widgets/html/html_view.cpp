/*
 * Turns an HTML value into a rich-text document, then measures, paints and hit-tests it. build()
 * loads or refuses the value and returns a box whose leaf calls measure() and then placed(), which
 * fixes the width to draw at. Measuring, painting and mouse handling share the one document, so
 * they go through layOut() before reading positions, as another may have left it at a different
 * width. Pictures come through resource(); one that arrives later drops the stored measures and
 * asks for a new build.
 */
#include "widgets/html/html_view.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "layout/render_wrappers.h"
#include "widgets/html/html_model.h"
#include "widgets/image/image_cache.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <cmath>

namespace vyn {

namespace {

const QString kHtmlCaller = QStringLiteral("html");

/// What a picture that is not shown answers: nothing to draw, and no reason for the toolkit to look
/// for the address on disk.
QImage noPicture() {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so the fill is what makes it transparent.
    image.fill(Qt::transparent);
    return image;
}

/// Whether laying `frame` out narrower than it was measured at would move anything.
bool widthSensitive(QTextFrame* frame) {
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        const QTextTableFormat format = table->format();
        // Any alignment other than left places the table relative to the available width, and a
        // percentage width scales with it.
        if (format.width().type() == QTextLength::PercentageLength || (format.alignment() & ~Qt::AlignLeft))
            return true;
    }
    for (QTextFrame* child : frame->childFrames())
        if (widthSensitive(child))
            return true;
    return false;
}

bool widthSensitive(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The mask drops the vertical alignment bits, which have no bearing on the width.
        const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if ((alignment & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) ||
            block.textDirection() == Qt::RightToLeft)
            return true;
    }
    return widthSensitive(document.rootFrame());
}

/// The leaf of an HTML view: as wide as its widest line within the incoming width, as high as its text
/// at that width.
class HtmlLeaf final : public RenderBox {
public:
    explicit HtmlLeaf(HtmlView& view)
        : m_view(view) {}

protected:
    void performLayout() override {
        const BoxConstraints& c = constraints();
        // The constraints may change the measured size, so placed() is given the final width and
        // not the measured one.
        setSize(c.constrain(m_view.measure(c.maxWidth)));
        m_view.placed(c.maxWidth, size().width);
    }
    Size computeDryLayout(const BoxConstraints& c) override {
        // A dry layout only asks for a size, so it leaves the draw width alone by not calling
        // placed().
        return c.constrain(m_view.measure(c.maxWidth));
    }
    // Both intrinsic widths are the width without wrapping, so the minimum is not that of the
    // longest word.
    double computeMinIntrinsicWidth(double) override { return m_view.measure(kInfinity).width; }
    double computeMaxIntrinsicWidth(double) override { return m_view.measure(kInfinity).width; }
    double computeMinIntrinsicHeight(double width) override { return m_view.measure(width).height; }
    double computeMaxIntrinsicHeight(double width) override { return m_view.measure(width).height; }
    bool hitTestSelf(const Offset&) override { return true; }

private:
    HtmlView& m_view;
};

} // namespace

HtmlDocument::HtmlDocument(Resolver resolver, QObject* parent)
    : QTextDocument(parent)
    , m_resolver(std::move(resolver)) {}

QVariant HtmlDocument::loadResource(int type, const QUrl& name) {
    // Never the base: for an answer it finds empty it opens the address as a local file.
    QVariant resource = m_resolver(type, name);
    // Once stored, the answer serves later requests for the same name without asking the resolver.
    // That includes the placeholder of a picture still loading, which pictureArrived() has to
    // replace.
    addResource(type, name, resource);
    return resource;
}

HtmlView::HtmlView(std::shared_ptr<HtmlModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_html(std::move(model)) {
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // over links.
    setMouseTracking(true);
}

HtmlView::~HtmlView() = default;

std::unique_ptr<RenderBox> HtmlView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    const std::optional<QString> value = m_html->value();
    // Forgetting what was shown makes the next visible build load the document afresh, even for
    // the same value.
    if (!m_html->visible() || !value) {
        m_shown.reset();
        return offstage();
    }
    // An unchanged value keeps its document and measures, so a rebuild after a picture arrives
    // does not parse the HTML again.
    if (m_shown != value) {
        if (const std::optional<QString> refused = HtmlModel::exceedsLimits(*value)) {
            // Logged once per value; the element then shows nothing.
            if (m_refused != value)
                Log::error(*refused, kHtmlCaller);
            m_refused = value;
            m_shown.reset();
            return offstage();
        }
        m_shown = value;
        // Addresses stay in this set after their load ends, failed ones included; clearing it lets
        // the new document request them again.
        m_loading.clear();
        m_document = std::make_unique<HtmlDocument>(
            [this](int type, const QUrl& name) { return resource(type, name); });
        m_document->setDefaultFont(font());
        m_document->setHtml(*value);
        // Needs the parsed content, so it follows setHtml().
        m_widthSensitive = widthSensitive(*m_document);
        forgetMeasures();
        update();
    }
    std::unique_ptr<RenderBox> node = std::make_unique<RenderConstrainedBox>(
        BoxConstraints::tightFor(m_html->width(), m_html->height()), std::make_unique<HtmlLeaf>(*this));
    return applyConstraints(std::move(node), m_html->constraints());
}

QVariant HtmlView::resource(int type, const QUrl& name) {
    // Style sheets and pages named by the HTML are not fetched.
    if (type != QTextDocument::ImageResource)
        return QString();
    const QString address = name.toString();
    // A picture named relative to the application comes from its web address, as every other address of
    // the application does; relative to an application in a folder it names a local file and is refused.
    if (name.scheme().isEmpty() && !address.isEmpty() && !URI::currentDomain().isEmpty())
        if (const std::optional<Url> resolved = URI::parse(address)) {
            // Two addresses travel on: `name`, as the HTML writes it, is the key the document
            // looks the picture up by, and the resolved one is what gets fetched.
            const QString scheme = resolved->scheme().toLower();
            if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
                return webPicture(name, resolved->toString());
        }
    if (name.scheme() == QLatin1String("data")) {
        // An address that does not parse becomes an empty DataUri and goes through the same
        // decoding and error path as any other.
        const ImageLoad load =
            ImageCache::decode(DataUri::parse(address).value_or(DataUri()).contentAsBytes(), false);
        if (load.image)
            return load.image->bitmap;
        Log::exception(QStringLiteral("Image failed to load: ") + load.error, kHtmlCaller);
        return noPicture();
    }
    if (name.scheme() == QLatin1String("http") || name.scheme() == QLatin1String("https"))
        return webPicture(name, address);
    // Reached by every other scheme and by relative names that did not resolve to a web address.
    Log::exception(QStringLiteral("Image failed to load: ") + address, kHtmlCaller);
    return noPicture();
}

QVariant HtmlView::webPicture(const QUrl& name, const QString& address) {
    const ImageRequest request{ImageRequest::Origin::web, address, false};
    // A cached picture is answered at once, so the first layout already has its real size.
    if (auto image = ImageCache::instance().cached(request))
        return image->bitmap;
    // One request for each address in a document, however often the picture is asked for.
    if (!m_loading.contains(address)) {
        m_loading.insert(address);
        QPointer<HtmlView> self(this);
        ImageCache::instance().load(request, this, [self, name](const ImageLoad& load) {
            // The view may be destroyed before the load answers; the QPointer is null by then.
            if (!self)
                return;
            if (!load.image) {
                Log::exception(QStringLiteral("Image failed to load: ") + load.error, kHtmlCaller);
                return;
            }
            self->pictureArrived(name, load.image->bitmap);
        });
    }
    // Empty until it arrives; the document is measured again then.
    return noPicture();
}

void HtmlView::pictureArrived(const QUrl& name, const QImage& picture) {
    if (!m_document)
        return;
    // Replaces the placeholder stored under the same name.
    m_document->addResource(QTextDocument::ImageResource, name, picture);
    // The picture takes room: the text around it moves.
    forgetMeasures();
    // The build lets the element take its new size; the update repaints even if that size stays
    // the same.
    markNeedsBuild();
    update();
}

void HtmlView::forgetMeasures() {
    m_measures.clear();
    m_laidOutAt.reset();
}

void HtmlView::layOut(double width) {
    if (!m_document || m_laidOutAt == width)
        return;
    // The document can already have this width after forgetMeasures(), for example when a picture
    // arrived. Its content is then marked dirty so that it is laid out again.
    if (m_document->textWidth() == width)
        m_document->markContentsDirty(0, m_document->characterCount());
    else
        m_document->setTextWidth(width);
    // Asking for the size makes the layout run to its end here.
    m_document->size();
    m_laidOutAt = width;
    ++m_layouts;
}

Size HtmlView::measure(double maxWidth) {
    if (!m_document)
        return {};
    // QTextDocument takes -1 as "no wrapping", so an unbounded width maps to it, and a negative
    // one is raised to 0 so as not to be mistaken for it.
    const double width = std::isfinite(maxWidth) ? std::max(0.0, maxWidth) : -1;
    // A known width is answered without touching the document, which may stay laid out at another
    // width.
    if (const auto known = m_measures.find(width); known != m_measures.end())
        return known->second;
    layOut(width);
    // Rounded up so that no fraction of a line is cut off: an ideal width of 120.3 gives 121.
    const Size size{std::ceil(m_document->idealWidth()), std::ceil(m_document->size().height())};
    m_measures.emplace(width, size);
    return size;
}

// Take text measured within 400 whose widest line is 250, in a view placed 250 wide. Left-aligned,
// it is drawn at 400, the layout already made. Centred, it is laid out again at 250; at 400 that
// line would run from 75 to 325, past the view's edge.
void HtmlView::placed(double maxWidth, double width) {
    // Lines that keep their places at any width from the widest one up are drawn as measured.
    m_drawWidth = m_widthSensitive ? width : (std::isfinite(maxWidth) ? std::max(0.0, maxWidth) : -1);
}

void HtmlView::paintEvent(QPaintEvent* event) {
    WidgetView::paintEvent(event);
    if (!m_shown || !m_document)
        return;
    // The last measure may have used another width than the one to draw at.
    layOut(m_drawWidth);
    QPainter painter(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(event->rect());
    context.palette = palette();
    painter.setClipRect(event->rect());
    m_document->documentLayout()->draw(&painter, context);
}

QString HtmlView::anchorAt(const QPoint& point) {
    if (!m_shown || !m_document)
        return {};
    layOut(m_drawWidth);
    return m_document->documentLayout()->anchorAt(QPointF(point));
}

std::optional<QString> HtmlView::imageAt(const QPoint& point) {
    if (!m_shown || !m_document)
        return std::nullopt;
    layOut(m_drawWidth);
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    // An exact hit gives -1 when the point is on no text; both candidates are then negative and
    // skipped.
    const int hit = layout->hitTest(QPointF(point), Qt::ExactHit);
    // A point on the right half of a character lies before the next one.
    for (const int at : {hit, hit - 1}) {
        if (at < 0)
            continue;
        QTextCursor cursor(m_document.get());
        cursor.setPosition(at);
        // charFormat() describes the character before the cursor, so the cursor has to end at `at
        // + 1` to read the one at `at`.
        cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat format = cursor.charFormat();
        if (!format.isImageFormat())
            continue;
        const QTextBlock block = m_document->findBlock(at);
        // Positions in a line count from the block's start: in a block starting at 10, document
        // position 12 is 2.
        const QTextLine line = block.layout()->lineForTextPosition(at - block.position());
        if (!line.isValid())
            continue;
        // In right-to-left text the next position lies further left, hence the minimum and the
        // absolute difference below.
        const double left = line.cursorToX(at - block.position());
        const double right = line.cursorToX(at + 1 - block.position());
        const QRectF box = QRectF(std::min(left, right), line.y(), std::abs(right - left), line.height())
                               .translated(layout->blockBoundingRect(block).topLeft());
        // The candidate before the hit may be a picture the point is not on, so its box has to
        // contain the point.
        if (box.contains(point))
            return format.toImageFormat().name();
    }
    return std::nullopt;
}

void HtmlView::mouseMoveEvent(QMouseEvent* event) {
    if (anchorAt(event->position().toPoint()).isEmpty())
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
    WidgetView::mouseMoveEvent(event);
}

void HtmlView::mousePressEvent(QMouseEvent* event) {
    // Links and pictures take their taps; elsewhere the press goes on to the elements around.
    const QPoint point = event->position().toPoint();
    // Accepting the press keeps the mouse with this view, so the release arrives here too.
    if (event->button() == Qt::LeftButton && (!anchorAt(point).isEmpty() || imageAt(point)))
        event->accept();
    else
        event->ignore();
}

void HtmlView::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared at each release, so a link tapped now is not paired with a picture from an earlier
    // click.
    m_tappedLink.reset();
    m_tappedImage.reset();
    // After an accepted press the release can come from outside the view, where it counts as no
    // tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        const QPoint point = event->position().toPoint();
        if (const QString link = anchorAt(point); !link.isEmpty()) {
            m_tappedLink = link;
            Log::debug(QStringLiteral("Opening ") + link + QStringLiteral("..."), kHtmlCaller);
        }
        // Asked separately from the link, so a picture inside a link sets both.
        if ((m_tappedImage = imageAt(point)))
            Log::debug(*m_tappedImage, kHtmlCaller);
    }
    // Comes last, so that both taps are already recorded when the base handles the release.
    WidgetView::mouseReleaseEvent(event);
}

} // namespace vyn
