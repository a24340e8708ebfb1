// What a page may build: a page past the element limit (its includes counted) shows the error page,
// and a large page is built in steps that keep the window's event loop turning.

#include "shell/shell_fixture.h"

#include "helper/input_limits.h"
#include "log/log_recorder.h"
#include "navigation/navigation_manager.h"
#include "support/page_window.h"
#include "widgets/button/button_view.h"
#include "widgets/form/form_elements.h"
#include "widgets/form/form_view.h"
#include "widgets/framework/framework_view.h"
#include "widgets/header/header_model.h"
#include "widgets/widget/build_pacer.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace vyn {
namespace {

/// Every model of the tree below `model` in the order it reads (data sources before the other children),
/// each as its element's name and id.
QStringList treeOf(const WidgetModel& model) {
    QStringList out;
    std::function<void(const WidgetModel&, int)> walk = [&](const WidgetModel& m, int depth) {
        out << QString(depth, QLatin1Char(' ')) + m.elementName() + QLatin1Char('#') + m.id();
        for (const WidgetModel::Ptr& source : m.datasources())
            walk(*source, depth + 1);
        for (const WidgetModel::Ptr& child : m.children())
            walk(*child, depth + 1);
    };
    walk(model, 0);
    return out;
}

/// A beat on every turn of the event loop (a timer of no delay), counted while it lives.
class Heartbeat {
public:
    explicit Heartbeat(int intervalMs) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++beats; });
        m_timer.start(intervalMs);
    }
    int beats = 0;

private:
    QTimer m_timer;
};

class PageBuildTest : public test::PageWindowTest {
protected:
    /// A page of `texts` TEXT elements inside plain containers, with a header, a data source, a tooltip
    /// taken aside and a form, which builds its children whole.
    static QString largePage(int texts) {
        QString body;
        for (int i = 0; i < texts; ++i)
            body += QStringLiteral(R"(<TEXT id="t%1" value="%1"/>)").arg(i);
        return QStringLiteral(
                   R"(<VYN><HEADER id="h"/><COLUMN id="c"><DATA id="rows"/>)"
                   R"(<BOX id="b"><TOOLTIP id="tip"><TEXT id="inTip" value="x"/></TOOLTIP>%1</BOX>)"
                   R"(<FORM id="f"><ROW id="inForm"><TEXT id="field" value="y"/></ROW></FORM>)"
                   R"(<ROW id="r"><TEXT id="last" value="{t0.value} and {rows.count}"/></ROW>)"
                   R"(</COLUMN></VYN>)")
            .arg(body);
    }

    /// Starts loading `markup` into a new page; `done` gets the load's answer.
    std::shared_ptr<FrameworkModel> startLoad(const QString& markup,
                                              std::shared_ptr<std::optional<bool>> done) {
        auto page = std::make_shared<FrameworkModel>(nullptr);
        [](std::shared_ptr<FrameworkModel> model, QString text,
           std::shared_ptr<std::optional<bool>> answer) -> QCoro::Task<> {
            *answer = co_await model->loadJs(text);
        }(page, markup, done);
        return page;
    }
};

TEST_F(PageBuildTest, ALargePageIsBuiltInStepsInDocumentOrder) {
    const QString markup = largePage(4 * BuildPacer::kStep);
    // The same page read at once, as a page in a window element is.
    auto whole = std::make_shared<FrameworkModel>(nullptr, QStringLiteral("js2vyn"));
    whole->deserialize(XmlElement::rootOf(test::TextTemplateLoader::parse(markup)));
    // The same tree but for the page's own id.
    const QStringList expected = treeOf(*whole).mid(1);
    whole->dispose();

    const Heartbeat heartbeat(0);
    auto done = std::make_shared<std::optional<bool>>();
    const auto page = startLoad(markup, done);
    EXPECT_FALSE(page->initialized()) << "the load waits for turns of the event loop";
    ASSERT_TRUE(QTest::qWaitFor([done] { return done->has_value(); }, 60'000));
    ASSERT_TRUE(done->value());
    EXPECT_GE(heartbeat.beats, 3) << "about one turn per " << BuildPacer::kStep << " elements";
    EXPECT_TRUE(page->initialized());
    EXPECT_EQ(treeOf(*page).mid(1), expected);
    ASSERT_TRUE(page->header());
    EXPECT_EQ(page->header()->id(), QStringLiteral("h"));
    auto* box = page->findDescendantOfExactType(nullptr, QStringLiteral("b"));
    ASSERT_TRUE(box);
    ASSERT_TRUE(static_cast<ViewableWidgetModel*>(box)->tooltip());
    EXPECT_EQ(static_cast<ViewableWidgetModel*>(box)->tooltip()->id(), QStringLiteral("tip"));
    EXPECT_EQ(box->children().size(), std::size_t(4 * BuildPacer::kStep)) << "the tooltip is taken aside";
    page->dispose();
}

/// A page with buttons.
class EventLoopTest : public test::PageWindowTest {
protected:
    void SetUp() override {
        PageWindowTest::SetUp();
        registerFormElements();
        registerFormViews();
    }
};

TEST_F(EventLoopTest, EventStringsThatRunEachOtherForEverStopInsteadOfOverflowingTheStack) {
    // A variable whose onchange writes it again, a trigger whose call runs it again, and a trigger that
    // counts to ten the same way, which must still reach ten.
    showPage(QStringLiteral(R"xml(<VYN>
      <VAR id="v" value="0" onchange="set('v', '={v} + 1')"/>
      <VAR id="n" value="0"/><VAR id="m" value="0"/>
      <TRIGGER id="forever"><CONDITION when="true" call="set('n', '={n} + 1'); trigger('forever')"/></TRIGGER>
      <TRIGGER id="ten"><CONDITION when="=({m} &lt; 10)" call="set('m', '={m} + 1'); trigger('ten')"/></TRIGGER>
      <COLUMN>
        <BUTTON id="bump" value="bump" onclick="set('v', '1')"/>
        <BUTTON id="loop" value="loop" onclick="trigger('forever')"/>
        <BUTTON id="count" value="count" onclick="trigger('ten')"/>
        <TEXT id="shown" value="v={v} n={n} m={m}"/>
      </COLUMN></VYN>)xml"),
             QSize(400, 300));
    for (const char* button : {"bump", "loop", "count"}) {
        click(rectOf(QString::fromLatin1(button)).center());
        frame();
        QTest::qWait(350); // a button ignores a press within 300 ms of the one before
    }
    frame();
    auto* shown = dynamic_cast<TextView*>(viewOf(QStringLiteral("shown")));
    ASSERT_TRUE(shown);
    const QRegularExpression stopped(QStringLiteral(R"(^v=(\d+)\.0 n=(\d+)\.0 m=10\.0$)"));
    const QRegularExpressionMatch match = stopped.match(shown->visibleText());
    ASSERT_TRUE(match.hasMatch()) << shown->visibleText().toStdString();
    EXPECT_GT(match.captured(1).toInt(), 10);
    EXPECT_GT(match.captured(2).toInt(), 10);
    EXPECT_EQ(log->entries.filter(QStringLiteral("run inside one another")).size(), 2)
        << log->entries.join('\n').toStdString();
}

TEST_F(PageBuildTest, APageDisposedWhileItIsBuiltStopsBuilding) {
    auto done = std::make_shared<std::optional<bool>>();
    const auto page = startLoad(largePage(8 * BuildPacer::kStep), done);
    ASSERT_FALSE(done->has_value());
    QCoreApplication::processEvents();
    page->dispose();
    const qsizetype built = treeOf(*page).size();
    ASSERT_TRUE(QTest::qWaitFor([done] { return done->has_value(); }, 60'000));
    EXPECT_FALSE(done->value());
    EXPECT_EQ(treeOf(*page).size(), built) << "nothing more is built";
    EXPECT_FALSE(page->initialized());
}

/// The whole program with a served application whose pages go past the element limit.
class PageLimitsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        serve(QStringLiteral("app/main.xml"), R"X(<VYN><COLUMN><TEXT id="home" value="Home"/>
            <BUTTON id="bomb" value="Bomb" onclick="open('b1.xml')"/>
            <BUTTON id="big" value="Big" onclick="open('big.xml')"/>
            <BUTTON id="near" value="Near" onclick="open('near.xml')"/></COLUMN></VYN>)X");
        // Five small files, each including the next ten times: 100,000 elements once expanded.
        for (int level = 1; level < 5; ++level)
            serve(QStringLiteral("app/b%1.xml").arg(level),
                  "<VYN>" +
                      QStringLiteral(R"(<INCLUDE url="b%1.xml"/>)").arg(level + 1).toUtf8().repeated(10) +
                      "</VYN>");
        serve(QStringLiteral("app/b5.xml"),
              "<VYN>" + QByteArray(R"(<TEXT value="leaf"/>)").repeated(10) + "</VYN>");
        // 8 MB of TEXT elements, within the size limit.
        serve(QStringLiteral("app/big.xml"),
              "<VYN>" + QByteArray(R"(<TEXT value="x"/>)").repeated(8 * 1024 * 1024 / 17 - 1) + "</VYN>");
        // Just within the limit: the page, its column and its texts.
        QByteArray near = R"(<VYN><COLUMN><TEXT id="first" value="first"/>)";
        near += QByteArray(R"(<TEXT value="row"/>)").repeated(int(InputLimits::templateElements()) - 4);
        near += R"(<TEXT id="final" value="final"/></COLUMN></VYN>)";
        serve(QStringLiteral("app/near.xml"), near);
    }

    /// Runs the program until `done`, for at most a minute.
    bool waitLong(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 60'000) {
            QTest::qWait(10);
            FrameScheduler::instance().pumpFrame();
        }
        return done();
    }

    void press(const QString& id) {
        ButtonView* view = viewWith<ButtonView>(id);
        ASSERT_TRUE(view) << id.toStdString();
        QTest::mouseClick(view, Qt::LeftButton, {}, view->shapeRect()->center().toPoint());
    }

    /// How many models the top page holds.
    qsizetype topPageModels() const {
        const auto pages = test::findViews<FrameworkView>(shell->topView());
        return pages.empty() ? 0 : treeOf(*pages.front()->page()).size();
    }

    bool logged(const QString& text) const {
        for (const LogEntry& entry : LogRecorder::instance()->entries())
            if (entry.message().contains(text))
                return true;
        return false;
    }
};

TEST_F(PageLimitsTest, PagesPastTheElementLimitShowTheErrorPageWhileTheWindowKeepsBeating) {
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    ASSERT_TRUE(waitLong([&] { return showsText(QStringLiteral("Home")); }));
    const QString limitLine = QStringLiteral("has more elements than the limit of %1 (included ones counted)")
                                  .arg(InputLimits::templateElements());
    const struct {
        const char* button;
        const char* shows;
        bool refused;
    } cases[] = {
        {"bomb", "Page Not Found", true},
        {"big", "Page Not Found", true},
        {"near", "first", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The heartbeat a user would see: a timer of the window's thread, beating ten times a second.
        const Heartbeat heartbeat(100);
        QElapsedTimer elapsed;
        elapsed.start();
        press(QString::fromLatin1(c.button));
        ASSERT_TRUE(waitLong([&] { return showsText(QString::fromLatin1(c.shows)); }));
        // At least one beat for every two seconds the page took, far below the ten a second it should
        // get, so that a machine busy with other work does not fail it; before the bound the page took
        // minutes without a beat.
        EXPECT_GE(heartbeat.beats, elapsed.elapsed() / 2000) << "shown after " << elapsed.elapsed() << " ms";
        EXPECT_EQ(
            logged(QStringLiteral("/app/%1.xml ").arg(c.button == std::string("bomb") ? "b1" : c.button) +
                   limitLine),
            c.refused);
        // What the page holds stays within the limit.
        EXPECT_LE(topPageModels(), InputLimits::templateElements());
        if (!c.refused) {
            EXPECT_GT(topPageModels(), InputLimits::templateElements() / 2);
        }
        NavigationManager::instance().back(Value(qint64(1)));
        ASSERT_TRUE(waitLong([&] { return showsText(QStringLiteral("Home")); }));
    }
}

} // namespace
} // namespace vyn
