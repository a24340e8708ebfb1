#pragma once

#include "widgets/widget/widget_view.h"

#include <QSet>
#include <QTextDocument>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vyn {

class HtmlModel;

/// A rich-text document that asks one function for every resource it names and never falls back on
/// the toolkit's own loading, which would read local files. What the function answers is kept.
class HtmlDocument final : public QTextDocument {
public:
    using Resolver = std::function<QVariant(int type, const QUrl& name)>;

    explicit HtmlDocument(Resolver resolver, QObject* parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    Resolver m_resolver;
};

/// Shows an HTML model's value as rich text, sized to its content within the element's width, height
/// and limits; nothing when it has no value. The one document is laid out once for each width it is
/// measured or drawn at. Pictures come only from data addresses and, through the image cache, from web
/// addresses (the document is measured again when one arrives); every other address, local files
/// included, gives an empty picture and reads nothing. Links are logged and open nothing.
class HtmlView final : public WidgetView {
public:
    explicit HtmlView(std::shared_ptr<HtmlModel> model, QWidget* parent = nullptr);
    ~HtmlView() override;

    /// The document shown (null while the view shows nothing).
    QTextDocument* document() const { return m_shown ? m_document.get() : nullptr; }
    /// The address of the last link and picture a left click landed on, else none.
    const std::optional<QString>& tappedLink() const { return m_tappedLink; }
    const std::optional<QString>& tappedImage() const { return m_tappedImage; }
    /// How many times the document was laid out since the view was made.
    int layoutCount() const { return m_layouts; }

    /// The size of the content laid out within `maxWidth` (unbounded when infinite): the width its
    /// widest line takes and its height.
    Size measure(double maxWidth);
    /// The layout placed the view `width` wide, measured within `maxWidth`: the width to draw at follows.
    void placed(double maxWidth, double width);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QVariant resource(int type, const QUrl& name);
    /// The picture at the web `address` that the document calls `name`: empty until it arrives.
    QVariant webPicture(const QUrl& name, const QString& address);
    void pictureArrived(const QUrl& name, const QImage& picture);
    /// Lays the document out at `width` (-1: without wrapping) unless it already is.
    void layOut(double width);
    void forgetMeasures();
    QString anchorAt(const QPoint& point);
    std::optional<QString> imageAt(const QPoint& point);

    std::shared_ptr<HtmlModel> m_html;
    std::unique_ptr<HtmlDocument> m_document;
    std::optional<QString> m_shown;
    std::optional<QString> m_refused;
    std::optional<double> m_laidOutAt;
    std::map<double, Size> m_measures;
    /// Whether a narrower width than the one measured at moves lines (centred, right-aligned or
    /// justified text, right-to-left text, tables sized by percentage).
    bool m_widthSensitive = false;
    double m_drawWidth = -1;
    QSet<QString> m_loading;
    std::optional<QString> m_tappedLink;
    std::optional<QString> m_tappedImage;
    int m_layouts = 0;
};

} // namespace vyn
