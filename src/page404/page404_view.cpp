/*
 * Builds a full-window error page: a sign, two headings and a hint, stacked in one centred column.
 * The constructor does the whole layout; each text is made by label, which sets its size, colour
 * and wrapping, with colours taken from ViewTheme. The hint is picked by hint() from the current
 * application while the page is built, and nothing here updates it afterwards.
 */
#include "page404/page404_view.h"

#include "application/application_model.h"
#include "observable/icon.h"
#include "observable/icon_names.h"
#include "views/view_theme.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

#include <cstring>

namespace vyn {

namespace {

QLabel* label(QWidget* parent, const QString& text, int size, const QColor& color) {
    auto* out = new QLabel(parent);
    // The address shown is the one asked for, never read as markup.
    out->setTextFormat(Qt::PlainText);
    out->setText(text);
    QFont font = out->font();
    font.setPixelSize(size);
    out->setFont(font);
    out->setAlignment(Qt::AlignCenter);
    out->setWordWrap(true);
    QPalette palette = out->palette();
    palette.setColor(QPalette::WindowText, color);
    out->setPalette(palette);
    return out;
}

} // namespace

QString Page404View::hint() {
    const ApplicationModel::Ptr app = ApplicationModel::current();
    // With no current application the network hint is given, as for one that is not single-page.
    if (app && app->singlePage())
        return QStringLiteral("Check local assets folder and ensure the file exists");
    return QStringLiteral("Check your network connection and nsure the address is correct");
}

Page404View::Page404View(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("Page404View"));
    // A child widget paints the Window colour of its palette only with this on.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ViewTheme::color(QStringLiteral("surface")));
    setPalette(palette);
    const QColor text = ViewTheme::color(QStringLiteral("onsurface"));

    auto* column = new QVBoxLayout(this);
    column->addStretch();
    // The character U+26A0 in the ordinary font is the fallback: it stays when the table searched
    // below has no "error_outline".
    QLabel* sign = label(this, QString(QChar(0x26A0)), 128, ViewTheme::color(QStringLiteral("error")));
    sign->setObjectName(QStringLiteral("icon"));
    for (std::size_t i = 0; i < kIconNameCount; ++i) {
        if (std::strcmp(kIconNames[i].name, "error_outline") != 0)
            continue;
        // This font replaces the one label has set, so the 128 pixels must be given again.
        QFont font(Icon::fontFamily());
        font.setPixelSize(128);
        sign->setFont(font);
        const char32_t glyph = kIconNames[i].codePoint;
        sign->setText(QString::fromUcs4(&glyph, 1));
        break;
    }
    column->addWidget(sign);
    QLabel* error = label(this, QStringLiteral("Error"), 50, text);
    // Starting from the label's own font keeps its 50 pixels.
    QFont errorFont = error->font();
    errorFont.setWeight(QFont::Normal);
    errorFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    error->setFont(errorFont);
    column->addWidget(error);
    column->addWidget(label(this, QStringLiteral("Page Not Found"), 30, text));
    column->addSpacing(8);
    m_hint = label(this, hint(), 26, text);
    column->addWidget(m_hint);
    column->addStretch();
}

} // namespace vyn
