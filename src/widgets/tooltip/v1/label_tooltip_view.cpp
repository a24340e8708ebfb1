#include "widgets/tooltip/v1/label_tooltip_view.h"

#include "helper/s.h"
#include "observable/color.h"
#include "views/view_theme.h"
#include "widgets/tooltip/v1/label_tooltip_model.h"

#include <QCursor>
#include <QToolTip>

namespace vyn {

namespace {

QString cssColor(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QColor colorOr(const Value& value, const char* role) {
    if (const auto argb = Color::of(value))
        return QColor::fromRgba(*argb);
    return ViewTheme::color(QString::fromLatin1(role));
}

} // namespace

LabelTooltipView::LabelTooltipView(std::shared_ptr<LabelTooltipModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    // A long press shows the tooltip too; the children keep the pointer.
    GestureRecognizer::Handlers handlers;
    handlers.translucent = true;
    handlers.onLongPress = [this] {
        if (!toolTip().isEmpty())
            QToolTip::showText(QCursor::pos(), toolTip(), this);
    };
    m_longPress.setHandlers(std::move(handlers));
    m_longPress.attach(this);
}

LabelTooltipModel* LabelTooltipView::labelTooltip() const {
    return dynamic_cast<LabelTooltipModel*>(model());
}

std::unique_ptr<RenderBox> LabelTooltipView::build(const BoxConstraints& constraints) {
    LabelTooltipModel* model = labelTooltip();
    if (!model || !model->visible())
        return offstage();
    onLayout(constraints);
    std::unique_ptr<RenderBox> content = childrenNode(*model);
    if (!content)
        content = emptyBox();
    const std::optional<QString> label = model->label();
    if (S::isNullOrEmpty(label ? Value(*label) : Value())) {
        setToolTip(QString());
        unsetCursor();
        return content;
    }
    // The pointer resting on any of the children, or a long press, shows it.
    setToolTip(*label);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("QToolTip { background-color: %1; color: %2; border: none; border-radius: %3px;"
                       " padding: 4px 12px; font-size: %4px; }")
            .arg(cssColor(colorOr(model->backgroundcolor(), "surfacevariant")),
                 cssColor(colorOr(model->color(), "onbackground")))
            .arg(kRadius)
            .arg(kFontSize));
    return content;
}

} // namespace vyn
