// The runtime as a page's user meets it: the program's dialogs over a page, and the theme changed by
// an event.

#include "shell/shell_fixture.h"

#include "dialog/alert_dialog.h"
#include "navigation/navigation_manager.h"
#include "platform/platform_services.h"
#include "support/view_host.h"
#include "theme/theme_notifier.h"
#include "widgets/button/button_view.h"
#include "widgets/select/select_view.h"
#include "widgets/text/text_view.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>

#include <gtest/gtest.h>

namespace vyn {
namespace {

class RuntimePageTest : public ShellTest {
protected:
    void openServedApp(const QByteArray& main) {
        serve(QStringLiteral("app/main.xml"), main);
        start();
        const QString address = server.url(QStringLiteral("/app")).toString();
        connectThroughForm(address, QStringLiteral("Served"));
        ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
        QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
        ASSERT_TRUE(waitFor([this] { return button(QStringLiteral("ask")) != nullptr; }));
    }

    ButtonView* button(const QString& id) const { return viewWith<ButtonView>(id); }
    void press(const QString& id) {
        clock.advance(400);
        ButtonView* view = button(id);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->shapeRect()->center().toPoint());
    }
    AlertDialog* dialog() const { return shell->findChild<AlertDialog*>(); }
    /// The program's own dialogs in place of the fakes, for the rest of the test.
    void useRealDialogs() { PlatformServices::setDialogs(&realDialogs); }
    /// Presses `id` and waits until the dialog it asks for has grown into view.
    void pressForDialog(const QString& id) {
        press(id);
        ASSERT_TRUE(waitFor([this] { return dialog() != nullptr; }));
        QTest::qWait(450); // the dialog grows into view
    }
    void TearDown() override {
        PlatformServices::setDialogs(&fakes.dialogs);
        ShellTest::TearDown();
    }
    /// Sends `key` where the keyboard is, as the window system would.
    static void key(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
    }

    DialogManager realDialogs;
};

// The page's question dialog holds the keyboard as it holds the pointer: Tab goes round its own buttons,
// Return presses the one it is on, and no key reaches the page under it.
TEST_F(RuntimePageTest, TheKeyboardAnswersADialogAndNeverReachesThePageUnderIt) {
    openServedApp(R"x(<VYN><VAR id="msg" value="none"/>
        <ROW><BUTTON id="ask" value="Ask" onclick="continue('warning', 'Sure?', 'Go on?'); set('msg', 'yes')"/>
        <BUTTON id="other" value="Other" onclick="set('msg', 'other')"/></ROW>
        <TEXT value="msg={msg}"/></VYN>)x");
    useRealDialogs();
    const size_t pages = NavigationManager::instance().pages().size();

    ASSERT_NO_FATAL_FAILURE(pressForDialog(QStringLiteral("ask")));
    auto* yes = dialog()->findChild<QPushButton*>(QStringLiteral("alertButton1"));
    ASSERT_NE(yes, nullptr);
    // Round the dialog twice: the focus never leaves it, and it comes to every button.
    bool reachedYes = false;
    for (int i = 0; i < 8; ++i) {
        key(Qt::Key_Tab);
        ASSERT_TRUE(dialog()->isAncestorOf(QApplication::focusWidget())) << "Tab " << i + 1;
        reachedYes = reachedYes || QApplication::focusWidget() == yes;
    }
    ASSERT_TRUE(reachedYes);
    while (QApplication::focusWidget() != yes)
        key(Qt::Key_Tab);
    key(Qt::Key_Return);
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("msg=yes")); }));
    EXPECT_TRUE(waitFor([this] { return dialog() == nullptr; }));

    // Escape, wherever the keyboard is in the dialog, answers it and leaves the page where it is.
    press(QStringLiteral("other"));
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("msg=other")); }));
    press(QStringLiteral("ask"));
    ASSERT_TRUE(waitFor([this] { return dialog() != nullptr; }));
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([this] { return dialog() == nullptr; }));
    settle();
    EXPECT_TRUE(showsText(QStringLiteral("msg=other"))) << "the chain goes on only with yes";
    EXPECT_EQ(NavigationManager::instance().pages().size(), pages);
}

// A long title and description wrap inside the dialog and push its buttons down: every line of them is
// shown whole inside the card, and both buttons stay there to be pressed.
TEST_F(RuntimePageTest, ALongQuestionIsShownWholeWithItsButtonsUnderIt) {
    openServedApp(R"x(<VYN><VAR id="msg" value="none"/>
        <BUTTON id="ask" value="Ask" onclick="continue('warning', 'A long title that goes on and on and on and on for quite a while indeed', 'A description that is really long, with commas, and; semicolons; and a quote \' and ) parens) and more words to wrap around the dialog many times over so that we see wrapping happen in the card'); set('msg', 'yes')"/>
        <TEXT value="msg={msg}"/></VYN>)x");
    useRealDialogs();

    ASSERT_NO_FATAL_FAILURE(pressForDialog(QStringLiteral("ask")));
    auto* card = dialog()->findChild<QWidget*>(QStringLiteral("alertCard"));
    ASSERT_NE(card, nullptr);
    for (const char* name : {"alertTitle", "alertDescription"}) {
        auto* label = card->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name << " is cut off";
        EXPECT_TRUE(card->rect().contains(label->geometry())) << name;
    }
    EXPECT_TRUE(card->findChild<QLabel*>(QStringLiteral("alertDescription"))->text().contains(u'\''));
    for (const char* name : {"alertButton0", "alertButton1"}) {
        auto* button = card->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_GE(button->height(), 40) << name;
        EXPECT_TRUE(card->rect().contains(button->geometry())) << name;
    }
    auto* yes = card->findChild<QPushButton*>(QStringLiteral("alertButton1"));
    QTest::mouseClick(yes, Qt::LeftButton);
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("msg=yes")); }));
}

// Back from the only page asks whether to leave the program, with the question and its two buttons:
// Cancel stays, Confirm leaves.
TEST_F(RuntimePageTest, BackFromTheOnlyPageAsksBeforeLeavingAndCancelStays) {
    serve(QStringLiteral("app/alone.xml"), R"x(<VYN><TEXT value="Alone on the stack"/></VYN>)x");
    openServedApp(
        R"x(<VYN><BUTTON id="ask" value="Alone" onclick="open('alone.xml', null, null, null, 'true')"/>
        </VYN>)x");
    useRealDialogs();
    press(QStringLiteral("ask"));
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Alone on the stack")); }));
    ASSERT_EQ(NavigationManager::instance().pages().size(), 1u);

    for (const char* choice : {"alertButton0", "alertButton1"}) {
        QTest::keyClick(shell.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([this] { return dialog() != nullptr; }));
        const auto* question = dialog()->findChild<QLabel*>(QStringLiteral("alertDescription"));
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(question->isVisible());
        EXPECT_EQ(question->text(), QStringLiteral("Are you sure you want to exit the app?"));
        auto* cancel = dialog()->findChild<QPushButton*>(QStringLiteral("alertButton0"));
        auto* confirm = dialog()->findChild<QPushButton*>(QStringLiteral("alertButton1"));
        ASSERT_TRUE(cancel && confirm);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(confirm->text(), QStringLiteral("Confirm"));
        QTest::qWait(450); // the dialog grows into view
        QTest::mouseClick(dialog()->findChild<QPushButton*>(QLatin1String(choice)), Qt::LeftButton);
        ASSERT_TRUE(waitFor([this] { return dialog() == nullptr; }));
        settle();
        if (QLatin1String(choice) == QLatin1String("alertButton0")) {
            EXPECT_EQ(fakes.programControl.quitCount, 0) << "Cancel keeps the program";
            EXPECT_TRUE(showsText(QStringLiteral("Alone on the stack")));
        }
    }
    EXPECT_EQ(fakes.programControl.quitCount, 1) << "Confirm leaves it";
}

// A chain that waits while its page is closed under it does not go on into the page that is gone: the
// program stays up, and nothing of the rest of the chain runs.
TEST_F(RuntimePageTest, AChainWaitingWhenItsPageClosesRunsNoFurther) {
    serve(QStringLiteral("app/second.xml"), R"x(<VYN>
        <BUTTON id="later" value="Later" onclick="wait('1s'); set('GLOBAL.after', 'ran'); alert('info', 'Late')"/>
        <TEXT value="The second page"/></VYN>)x");
    openServedApp(R"x(<VYN><BUTTON id="ask" value="Open" onclick="open('second.xml')"/>
        <TEXT value="after=[{GLOBAL.after}]"/></VYN>)x");
    press(QStringLiteral("ask"));
    ASSERT_TRUE(waitFor([this] { return button(QStringLiteral("later")) != nullptr; }));
    press(QStringLiteral("later"));
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("after=[]")); }));
    settle();
    clock.advance(1000);
    settle();
    EXPECT_TRUE(showsText(QStringLiteral("after=[]")));
    EXPECT_TRUE(fakes.dialogs.requests.isEmpty());
}

// What a toast or a question says is shown as written: markup in it, from a server's answer or a typed
// value, is neither drawn as markup nor lets a picture on the disk reach the screen.
TEST_F(RuntimePageTest, AToastAndADialogShowTheirWordsAsWrittenAndNoPictureFromTheDisk) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("red.png"));
    QImage red(60, 60, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    const QString words = QStringLiteral("<b>Saved</b><img src=\"%1\" width=\"60\" height=\"60\">")
                              .arg(QUrl::fromLocalFile(picture).toString());
    QByteArray page = R"x(<VYN><VAR id="m" value="WORDS"/>
        <BUTTON id="ask" value="Ask" onclick="alert('info', '{m}', '{m}')"/></VYN>)x";
    page.replace("WORDS", words.toHtmlEscaped().toUtf8());
    openServedApp(page);
    useRealDialogs();
    const auto reddish = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        return count;
    };

    System::toast(words, 4);
    auto* snack = shell->findChild<QLabel*>(QStringLiteral("snackBarText"));
    ASSERT_NE(snack, nullptr);
    ASSERT_TRUE(waitFor([&] { return snack->isVisible(); }));
    EXPECT_EQ(snack->text(), words);
    EXPECT_EQ(reddish(snack->grab().toImage()), 0) << "no picture from the disk in the toast";

    ASSERT_NO_FATAL_FAILURE(pressForDialog(QStringLiteral("ask")));
    for (const char* name : {"alertTitle", "alertDescription"}) {
        auto* label = dialog()->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), words) << name;
    }
    EXPECT_EQ(reddish(dialog()->grab().toImage()), 0) << "no picture from the disk in the dialog";
}

// A theme event recolours the page shown: its texts are drawn in the new theme's colours, also those
// whose own values do not change.
TEST_F(RuntimePageTest, WhatIsDrawnBeforeATurnToTheDarkThemeIsDrawnLightAfterIt) {
    openServedApp(R"x(<VYN><BUTTON id="ask" value="Dark" onclick="theme('dark')"/>
        <TEXT id="words" value="WWWWWWWWWW" size="30"/>
        <SELECT id="pick" value="w" width="300"><OPTION value="w" label="WWWWWWWWWW"/></SELECT></VYN>)x");
    TextView* text = viewWith<TextView>(QStringLiteral("words"));
    SelectView* select = viewWith<SelectView>(QStringLiteral("pick"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(select, nullptr);
    // The lightest and darkest of a view's pixels on the page as drawn: its words on the page, or on
    // the field's own fill.
    const auto shades = [this](QWidget* view) {
        QWidget* page = shell->topView();
        const QImage image = page->grab().toImage();
        const QRect place(view->mapTo(page, QPoint(0, 0)), view->size());
        int lightest = 0;
        int darkest = 255;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x) {
                const int v = qGray(image.pixel(x, y));
                lightest = std::max(lightest, v);
                darkest = std::min(darkest, v);
            }
        return std::pair{lightest, darkest};
    };
    ASSERT_LT(shades(text).second, 100) << "dark text on the light page";
    QWidget* words = select->findChild<QComboBox*>();
    ASSERT_NE(words, nullptr);
    ASSERT_LT(shades(words).second, 100) << "the chosen option's dark words in the field";

    press(QStringLiteral("ask"));
    ASSERT_TRUE(waitFor([this] { return shell->themeNotifier()->theme().dark; }));
    settle();
    const auto [light, dark] = shades(text);
    EXPECT_LT(dark, 100) << "the page behind the text is dark";
    EXPECT_GT(light, 160) << "the text is drawn light on it";
    // The field's fill is drawn in the new theme's colours; its words are drawn light on it.
    EXPECT_GT(shades(words).first, 160) << "the chosen option's words are drawn light";
    EXPECT_GT(shades(words).second, 50) << "and nothing in the field is drawn dark any more";
}

// A page written as text by the page itself opens in place of the page that asked for it.
TEST_F(RuntimePageTest, APageWrittenAsTextOpensWithWhatItSays) {
    openServedApp(R"x(<VYN><BUTTON id="ask" value="Script"
        onclick="openjstemplate('&lt;VYN&gt;&lt;TEXT value=&quot;Written by the page&quot;/&gt;&lt;/VYN&gt;')"/>
        </VYN>)x");
    press(QStringLiteral("ask"));
    ASSERT_TRUE(waitFor([this] { return showsText(QStringLiteral("Written by the page")); }));
}

// The words on a question's buttons are drawn as large as its description: 18 pixels.
TEST_F(RuntimePageTest, AQuestionsButtonsShowTheirWordsAsLargeAsItsDescription) {
    openServedApp(
        R"x(<VYN><BUTTON id="ask" value="Ask" onclick="continue('info', 'Sure?', 'HH', 'HH', 'HH')"/>
        </VYN>)x");
    useRealDialogs();
    ASSERT_NO_FATAL_FAILURE(pressForDialog(QStringLiteral("ask")));
    // The rows that the words' ink covers: dark ink on the white card, light ink on the button's fill.
    const auto inkRows = [](QWidget* widget, bool lightInk) {
        const QImage image = widget->grab().toImage();
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            bool inked = false;
            for (int x = 0; x < image.width() && !inked; ++x) {
                const int gray = qGray(image.pixel(x, y));
                inked = lightInk ? gray > 200 : gray < 100;
            }
            rows += inked;
        }
        return rows;
    };
    auto* description = dialog()->findChild<QLabel*>(QStringLiteral("alertDescription"));
    ASSERT_NE(description, nullptr);
    const int tall = inkRows(description, false);
    ASSERT_GT(tall, 8);
    for (const char* name : {"alertButton0", "alertButton1"}) {
        auto* button = dialog()->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_NEAR(inkRows(button, true), tall, 1) << name;
    }
}

} // namespace
} // namespace vyn
