// Values that come with a page's address, as a link or a server's answer builds it, fill the page's
// template as data: shown as written, kept inside the quoted text of the event string they stand in,
// and never a binding or a call of their own.

#include "shell/shell_fixture.h"

#include "navigation/navigation_manager.h"
#include "widgets/button/button_view.h"
#include "widgets/text/text_view.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace vyn {
namespace {

struct Case {
    const char* what;
    QString name;
    QString n;
    /// What the page's texts read after its buttons are pressed; a null text: the button ran nothing.
    QString hello;
    QString hi;
    QString count;
};

class ParameterPageTest : public ShellTest {
protected:
    /// Serves the application: a home page that opens the page under test once for each case, with the
    /// case's values in its address, and a global value the page must never show.
    void serveApp(const std::vector<Case>& cases) {
        serve(QStringLiteral("app/config.xml"), R"(<VYN><CONFIG><APPLICATION_NAME value="Served"/></CONFIG>
            <PARAMETER key="brand" value="Acme"/></VYN>)");
        serve(QStringLiteral("app/global.xml"), R"(<VYN><VAR id="secret" value="s3cret"/></VYN>)");
        QByteArray main = "<VYN><COLUMN><TEXT id=\"home\" value=\"Home\"/>";
        for (size_t i = 0; i < cases.size(); ++i)
            main += "<BUTTON id=\"go" + QByteArray::number(qulonglong(i)) +
                    "\" value=\"Go\" onclick=\"open('p.xml?name=" + QUrl::toPercentEncoding(cases[i].name) +
                    "&amp;n=" + QUrl::toPercentEncoding(cases[i].n) + "')\"/>";
        serve(QStringLiteral("app/main.xml"), main + "</COLUMN></VYN>");
        serve(QStringLiteral("app/p.xml"), R"x(<VYN>
            <VAR id="flag" value="clean"/><VAR id="said" value="-"/><VAR id="num" value="-"/>
            <VAR id="greeting" value="Hello"/>
            <COLUMN>
              <TEXT id="shown" value="{name}" raw="true"/>
              <TEXT id="flagtext" value="{flag}" raw="true"/>
              <TEXT id="saidtext" value="{said}" raw="true"/>
              <TEXT id="numtext" value="{num}" raw="true"/>
              <BUTTON id="hello" value="Hello" onclick="set('said', '{greeting} {name}')"/>
              <BUTTON id="hi" value="Hi" onclick='set("said", "Hi {name}")'/>
              <BUTTON id="count" value="Count" onclick="set('num', {n})"/>
              <BUTTON id="detail" value="Detail" onclick="open('d.xml?id={n}')"/>
            </COLUMN></VYN>)x");
        serve(QStringLiteral("app/d.xml"), R"(<VYN><TEXT id="detailtext" value="detail {id}"/></VYN>)");
    }

    void press(const QString& id) {
        clock.advance(400);
        ButtonView* view = viewWith<ButtonView>(id);
        ASSERT_NE(view, nullptr) << id.toStdString();
        QTest::mouseClick(view, Qt::LeftButton, {}, view->shapeRect()->center().toPoint());
    }

    /// The text shown by the text `id` of the top page; null when it is not shown. The joiner that keeps
    /// a value from reading as code shows nothing and is left out.
    QString seen(const QString& id) const {
        const TextView* view = viewWith<TextView>(id);
        return view ? view->visibleText().remove(QChar(0x2060)) : QString();
    }
};

TEST_F(ParameterPageTest, ValuesInThePageAddressAreShownAndUsedAsDataAndNeverRun) {
    const std::vector<Case> cases = {
        {"an ordinary value", "Bob", "5", "Hello Bob", "Hi Bob", "5"},
        {"an apostrophe", "O'Brien", "7", "Hello O'Brien", "Hi O'Brien", "7"},
        {"a call after the quote", "x');set('flag','INJECTED');toast('y", "1",
         "Hello x');set('flag','INJECTED');toast('y", "Hi x');set('flag','INJECTED');toast('y", "1"},
        {"a call after the double quote", "x\");set(\"flag\",\"INJECTED\");toast(\"y", "2",
         "Hello x\");set(\"flag\",\"INJECTED\");toast(\"y", "Hi x\");set(\"flag\",\"INJECTED\");toast(\"y",
         "2"},
        {"a chain without quotes", "x);set(flag,INJECTED);set(said,(", "3",
         "Hello x);set(flag,INJECTED);set(said,(", "Hi x);set(flag,INJECTED);set(said,(", "3"},
        {"a call outside the quotes", "Ann", "1);set(flag,INJECTED", "Hello Ann", "Hi Ann",
         "1);set(flag,INJECTED"},
        {"a binding", "{GLOBAL.secret}", "4", "Hello {GLOBAL.secret}", "Hi {GLOBAL.secret}", "4"},
        {"a binding written inside out", "}{GLOBAL.secret}{", "4", "Hello }{GLOBAL.secret}{",
         "Hi }{GLOBAL.secret}{", "4"},
        {"a parameter of the configuration", "{brand}", "6", "Hello {brand}", "Hi {brand}", "6"},
        {"an expression", "=6*7", "5", "Hello =6*7", "Hi =6*7", "5"},
        {"a name of a bound value", "___V1", "8", "Hello ___V1", "Hi ___V1", "8"},
        // The expression language cannot write a backslash in a text: the string does not parse and runs
        // nothing, rather than let the backslash take the quote after it.
        {"a backslash before the quote", "\\');set(flag,INJECTED);toast('", "9", {}, {}, "9"},
    };
    serveApp(cases);
    start();
    const QString address = server.url(QStringLiteral("/app")).toString();
    launchFromTile(address);
    ASSERT_TRUE(waitFor([this] { return seen(QStringLiteral("home")) == QLatin1String("Home"); }));

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        press(QStringLiteral("go%1").arg(i));
        ASSERT_TRUE(waitFor([this] { return !seen(QStringLiteral("flagtext")).isNull(); }));
        EXPECT_EQ(seen(QStringLiteral("shown")), c.name);

        press(QStringLiteral("hello"));
        if (!c.hello.isNull()) {
            EXPECT_TRUE(waitFor([&] { return seen(QStringLiteral("saidtext")) == c.hello; }))
                << seen(QStringLiteral("saidtext")).toStdString();
        }
        press(QStringLiteral("hi"));
        if (!c.hi.isNull()) {
            EXPECT_TRUE(waitFor([&] { return seen(QStringLiteral("saidtext")) == c.hi; }))
                << seen(QStringLiteral("saidtext")).toStdString();
        }
        press(QStringLiteral("count"));
        EXPECT_TRUE(waitFor([&] { return seen(QStringLiteral("numtext")) == c.count; }))
            << seen(QStringLiteral("numtext")).toStdString();
        settle();
        if (c.hello.isNull()) {
            EXPECT_EQ(seen(QStringLiteral("saidtext")), QStringLiteral("-"));
        }
        EXPECT_EQ(seen(QStringLiteral("flagtext")), QStringLiteral("clean"));

        // The value inside the quoted address still reaches the next page as it was.
        press(QStringLiteral("detail"));
        EXPECT_TRUE(waitFor([&] {
            return seen(QStringLiteral("detailtext")) == QStringLiteral("detail ") + c.n;
        })) << seen(QStringLiteral("detailtext")).toStdString();
        NavigationManager::instance().back(Value(qint64(2)));
        ASSERT_TRUE(waitFor([this] { return seen(QStringLiteral("home")) == QLatin1String("Home"); }));
    }
}

TEST_F(ParameterPageTest, ABoundValueThatHoldsNothingReadsAsNothingInsideAQuotedText) {
    // The rows have no "nickname": the binding holds nothing, in an event string and in an expression.
    serve(QStringLiteral("app/config.xml"),
          R"(<VYN><CONFIG><APPLICATION_NAME value="Served"/></CONFIG></VYN>)");
    serve(QStringLiteral("app/rows.json"), R"([{"name":"Ann"},{"name":"Bob"}])");
    serve(QStringLiteral("app/main.xml"), R"x(<VYN>
        <GET id="d" url="rows.json" autoexecute="true"/>
        <VAR id="said" value="-"/>
        <COLUMN>
          <TEXT id="home" value="Home {d.data.name}"/>
          <TEXT id="evaltext" value="='Hi {d.data.nickname}!'"/>
          <TEXT id="saidtext" value="{said}" raw="true"/>
          <BUTTON id="hi" value="Hi" onclick="set('said', 'Hi {d.data.nickname}!')"/>
        </COLUMN></VYN>)x");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    ASSERT_TRUE(waitFor([this] { return seen(QStringLiteral("home")) == QLatin1String("Home Ann"); }))
        << seen(QStringLiteral("home")).toStdString();
    EXPECT_EQ(seen(QStringLiteral("evaltext")), QStringLiteral("Hi !"));
    press(QStringLiteral("hi"));
    EXPECT_TRUE(waitFor([this] { return seen(QStringLiteral("saidtext")) == QLatin1String("Hi !"); }))
        << seen(QStringLiteral("saidtext")).toStdString();
}

} // namespace
} // namespace vyn
