// What the user types into a page's fields, as the page's expressions and event strings use it: the
// typed text is data wherever it lands (a quoted text of an expression or of a call), shown as typed,
// never run and never read as another bound value.

#include "shell/shell_fixture.h"

#include "support/view_host.h"
#include "support/zone_and_locale.h"
#include "widgets/button/button_view.h"
#include "widgets/input/input_view.h"
#include "widgets/text/text_view.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace vyn {
namespace {

class TypedValuesPageTest : public ShellTest {
protected:
    void openServedApp(const QByteArray& main) {
        serve(QStringLiteral("app/config.xml"),
              R"(<VYN><CONFIG><APPLICATION_NAME value="Served"/></CONFIG></VYN>)");
        serve(QStringLiteral("app/main.xml"), main);
        start();
        launchFromTile(server.url(QStringLiteral("/app")).toString());
        ASSERT_TRUE(waitFor([this] { return viewWith<InputView>(QStringLiteral("a")) != nullptr; }));
    }

    void typeInto(const QString& id, const QString& text) {
        QWidget* editor = viewWith<InputView>(id)->editor();
        QTest::mouseClick(editor, Qt::LeftButton);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    }
    void press(const QString& id) {
        // Presses closer together than a double click would be one press.
        clock.advance(400);
        ButtonView* view = viewWith<ButtonView>(id);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->shapeRect()->center().toPoint());
    }
    QString seen(const QString& id) const {
        const TextView* view = viewWith<TextView>(id);
        return view ? view->visibleText() : QStringLiteral("<no view>");
    }
};

TEST_F(TypedValuesPageTest, TypedTextThatReadsLikeAnotherBoundValueShowsAsTyped) {
    // The engine names the bound values of an expression ___V1, ___V2, ...: a typed value that holds
    // such a name is still the user's text, in an attribute's expression and in an event's call alike.
    openServedApp(R"x(<VYN>
        <VAR id="said" value="-"/>
        <COLUMN>
          <INPUT id="a"/>
          <INPUT id="b"/>
          <TEXT id="joined" value="=join('{a.value}', '/', '{b.value}')"/>
          <TEXT id="saidtext" value="{said}" raw="true"/>
          <BUTTON id="say" value="Say" onclick="set('said', '{a.value}|{b.value}')"/>
        </COLUMN></VYN>)x");
    typeInto(QStringLiteral("b"), QStringLiteral("bee"));
    struct Case {
        QString typed;
    };
    const Case cases[] = {
        {QStringLiteral("___V2")},
        {QStringLiteral("x ___V2 y ___V1 ___V3")},
        {QStringLiteral("___V21")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        typeInto(QStringLiteral("a"), c.typed);
        EXPECT_TRUE(waitFor([&] {
            return seen(QStringLiteral("joined")) == c.typed + QStringLiteral("/bee");
        })) << seen(QStringLiteral("joined")).toStdString();
        press(QStringLiteral("say"));
        EXPECT_TRUE(waitFor([&] {
            return seen(QStringLiteral("saidtext")) == c.typed + QStringLiteral("|bee");
        })) << seen(QStringLiteral("saidtext")).toStdString();
    }
}

TEST_F(TypedValuesPageTest, ATypedDateShowsWholeInThePagesPatternOrNotAtAll) {
    // A pattern letter that names no date field (o) cannot be formatted: the text is left empty rather
    // than cut short where the letter stands.
    const test::ZoneAndLocale zone("Europe/Paris", "en_US");
    openServedApp(R"x(<VYN>
        <COLUMN>
          <INPUT id="a"/>
          <TEXT id="long" value="=toDate('{a.value}', 'yyyy-MM-dd', 'EEEE d MMMM yyyy')"/>
          <TEXT id="odd" value="=toDate('{a.value}', 'yyyy-MM-dd', 'EEEE do MMMM yyyy')"/>
          <TEXT id="quoted" value="=toDate('{a.value}', 'yyyy-MM-dd', 'd MMMM yyyy \'o\'')"/>
        </COLUMN></VYN>)x");
    typeInto(QStringLiteral("a"), QStringLiteral("2024-05-02"));
    ASSERT_TRUE(waitFor([this] {
        return seen(QStringLiteral("long")) == QLatin1String("Thursday 2 May 2024");
    })) << seen(QStringLiteral("long")).toStdString();
    EXPECT_EQ(seen(QStringLiteral("odd")), QString());
    EXPECT_EQ(seen(QStringLiteral("quoted")), QStringLiteral("2 May 2024 o"));
}

TEST_F(TypedValuesPageTest, TextTypedOnAPageIsReturnedToThePageBelowAsTyped) {
    // A page hands its variables' values back when it is left; what the user typed there is data on the
    // page below too, never an expression to compute.
    serve(QStringLiteral("app/pick.xml"), R"x(<VYN>
        <INPUT id="name"/>
        <VAR id="r" value="{name.value}" return="picked"/>
        <BUTTON id="done" value="Done" onclick="back()"/></VYN>)x");
    openServedApp(R"x(<VYN>
        <INPUT id="a"/>
        <TEXT id="got" value="got {picked}" raw="true"/>
        <BUTTON id="pick" value="Pick" onclick="open('pick.xml')"/></VYN>)x");
    const QString typed[] = {QStringLiteral("=7+1"), QStringLiteral("eval(2*3)"),
                             QStringLiteral("{a.value}")};
    for (const QString& text : typed) {
        SCOPED_TRACE(text.toStdString());
        press(QStringLiteral("pick"));
        ASSERT_TRUE(waitFor([this] { return viewWith<InputView>(QStringLiteral("name")) != nullptr; }));
        typeInto(QStringLiteral("name"), text);
        press(QStringLiteral("done"));
        EXPECT_TRUE(waitFor([&] { return seen(QStringLiteral("got")) == QStringLiteral("got ") + text; }))
            << seen(QStringLiteral("got")).toStdString();
    }
}

TEST_F(TypedValuesPageTest, TextTypedIntoAFieldIsSetAsTypedWhileAWrittenExpressionIsComputed) {
    // Both ways of setting a value: the event function and an element's own method.
    openServedApp(R"x(<VYN>
        <INPUT id="a"/>
        <VAR id="out" value="-"/>
        <TEXT id="shown" value="out {out}" raw="true"/>
        <BUTTON id="fn" value="Fn" onclick="set('out', '{a.value}')"/>
        <BUTTON id="method" value="Method" onclick="out.set('{a.value}')"/>
        <BUTTON id="fnwritten" value="Fn written" onclick="set('out', '=2*3')"/>
        <BUTTON id="methodwritten" value="Method written" onclick="out.set('=2*4')"/></VYN>)x");
    struct Case {
        QString button;
        QString typed;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("fn"), QStringLiteral("=7+1"), QStringLiteral("=7+1")},
        {QStringLiteral("method"), QStringLiteral("=7+2"), QStringLiteral("=7+2")},
        {QStringLiteral("method"), QStringLiteral("eval(1+1)"), QStringLiteral("eval(1+1)")},
        {QStringLiteral("fnwritten"), QString(), QStringLiteral("6.0")},
        {QStringLiteral("methodwritten"), QString(), QStringLiteral("8.0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.button + QLatin1Char(' ') + c.typed).toStdString());
        if (!c.typed.isEmpty())
            typeInto(QStringLiteral("a"), c.typed);
        press(c.button);
        EXPECT_TRUE(waitFor([&] {
            return seen(QStringLiteral("shown")) == QStringLiteral("out ") + c.shown;
        })) << seen(QStringLiteral("shown")).toStdString();
    }
}

TEST_F(TypedValuesPageTest, ANameTypedForAnApplicationShowsAsTypedWhenTheLauncherAsksToRemoveIt) {
    // Markup in the name is the user's text: no bold, and no picture read from a file of this machine.
    const QString name = QStringLiteral("<b>Bold</b><img src=\"/etc/hostname\">");
    serve(QStringLiteral("app/config.xml"),
          R"(<VYN><CONFIG><APPLICATION_NAME value="Served"/></CONFIG></VYN>)");
    serve(QStringLiteral("app/main.xml"), "<VYN/>");
    start();
    const QString address = server.url(QStringLiteral("/app")).toString();
    connectThroughForm(address, name);
    QWidget* tile = nullptr;
    ASSERT_TRUE(waitFor([&] { return (tile = shell->launcher()->tileFor(address)) != nullptr; }));
    // A long press on the tile asks whether to remove the application.
    QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
    QTest::qWait(700);
    QTest::mouseRelease(tile, Qt::LeftButton, {}, tile->rect().center());
    const QLabel* shown = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (const QLabel* label : shell->window()->findChildren<QLabel*>())
            if (label->text() == name && label->isVisible())
                shown = label;
        return shown != nullptr;
    }));
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
}

} // namespace
} // namespace vyn
