#pragma once

#include "widgets/widget/widget_view.h"

#include <QTextBrowser>

#include <memory>
#include <optional>

class QTextDocument;

namespace vyn {

class HtmlModel;
class RenderLeaf;

/// The rich-text renderer of the HTML element. Links are logged and open nothing; pictures come only
/// from data addresses and, through the image cache, from web addresses; nothing is read from disk.
class HtmlBrowser final : public QTextBrowser {
public:
    explicit HtmlBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
    /// What the last left click landed on: a picture's source address, else none.
    const std::optional<QString>& tappedImage() const { return m_tappedImage; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QString> m_tappedImage;
};

/// Shows an HTML model's value as rich text, sized to its content within the element's width, height
/// and limits; nothing when it has no value.
class HtmlView final : public WidgetView {
public:
    explicit HtmlView(std::shared_ptr<HtmlModel> model, QWidget* parent = nullptr);
    ~HtmlView() override;

    HtmlBrowser* browser() const { return m_browser; }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void layoutCompleted() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<HtmlModel> m_html;
    HtmlBrowser* m_browser = nullptr;
    std::unique_ptr<QTextDocument> m_measure;
    std::optional<QString> m_shown;
    std::optional<QString> m_refused;
};

} // namespace vyn
