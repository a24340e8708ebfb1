/*
 * Drives the connect form as a user would: the tests fill in the fields, click the button or press
 * Return, wait until the form is no longer busy, and read its messages, its done signal and the
 * store's list of applications. The last test turns to the launcher view and its floating button.
 * Each test lets the store finish loading before it acts on the widgets.
 */
#include "launcher/app_form_widget.h"

#include "application/app_fixture.h"
#include "launcher/store.h"
#include "launcher/store_view.h"
#include "phrase/phrases.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vyn::test {
namespace {

class AppFormTest : public AppTest {
protected:
    void TearDown() override {
        // The store is shared through instance(), so it is dropped here, before the base teardown,
        // and the next test starts with one of its own.
        Store::release();
        AppTest::TearDown();
    }
    void press(AppFormWidget& form) {
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("connectButton")), Qt::LeftButton);
        // The address check runs on the event loop, which qWait keeps turning. The wait ends after
        // about 2 seconds (200 * 10 ms) even if the form is still busy; the test's own
        // expectations then have to catch it.
        for (int i = 0; i < 200 && form.isBusy(); ++i)
            QTest::qWait(10);
    }
};

TEST_F(AppFormTest, BothFieldsShowTheirMessagesAtOnceAndNothingIsConnected) {
    run(Store::instance().loaded());
    AppFormWidget form;
    form.show();
    form.addressField()->setText(QStringLiteral("http://exa mple.com"));
    press(form);
    EXPECT_EQ(form.addressError(), QStringLiteral("The address in not a valid web address"));
    EXPECT_EQ(form.nameError(), QStringLiteral("Title must be supplied"));
    EXPECT_TRUE(Store::instance().getApps().empty());

    // Now the other way round: an empty address has a different message from a malformed one, and
    // the name's old message must go once a name is given.
    form.addressField()->clear();
    form.nameField()->setText(QStringLiteral("Orders"));
    press(form);
    EXPECT_EQ(form.addressError(), Phrases::instance().missingURL());
    EXPECT_EQ(form.nameError(), QString());
}

TEST_F(AppFormTest, AnAddressWithoutSchemeIsShownWithHttpsInFront) {
    run(Store::instance().loaded());
    AppFormWidget form;
    // Names under .invalid do not resolve and no title is given, so the rewritten text has to
    // appear without a successful connection.
    form.addressField()->setText(QStringLiteral("apps.invalid/orders"));
    press(form);
    EXPECT_EQ(form.addressField()->text(), QStringLiteral("https://apps.invalid/orders"));
}

TEST_F(AppFormTest, AReachableApplicationIsAddedAndTheFormIsDone) {
    serve(QStringLiteral("/app/config.xml"), R"(<VYN><CONFIG><HOME_PAGE value="main.xml"/></CONFIG></VYN>)");
    run(Store::instance().loaded());
    AppFormWidget form;
    bool done = false;
    QObject::connect(&form, &AppFormWidget::done, [&] { done = true; });
    form.addressField()->setText(address(QStringLiteral("/app")));
    form.nameField()->setText(QStringLiteral("Orders"));
    press(form);
    EXPECT_TRUE(done);
    // The done signal may come before the store lists the application, so the list is polled for
    // up to about a second.
    for (int i = 0; i < 100 && Store::instance().getApps().empty(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(Store::instance().getApps().size(), 1u);
    EXPECT_EQ(Store::instance().getApps()[0]->title(), QStringLiteral("Orders"));
}

TEST_F(AppFormTest, ReturnInEitherFieldConnectsAsTheButtonDoes) {
    serve(QStringLiteral("/app/config.xml"), R"(<VYN><CONFIG><HOME_PAGE value="main.xml"/></CONFIG></VYN>)");
    run(Store::instance().loaded());
    AppFormWidget form;
    form.show();
    bool done = false;
    QObject::connect(&form, &AppFormWidget::done, [&] { done = true; });
    const auto waitIdle = [&] {
        for (int i = 0; i < 200 && form.isBusy(); ++i)
            QTest::qWait(10);
    };
    // In the address field, with no name yet: the form answers as the button would.
    form.addressField()->setText(address(QStringLiteral("/app")));
    // The address is good, so the missing name alone must hold back done.
    QTest::keyClick(form.addressField(), Qt::Key_Return);
    waitIdle();
    EXPECT_EQ(form.nameError(), QStringLiteral("Title must be supplied"));
    EXPECT_FALSE(done);
    // In the name field once both are answered: connected.
    form.nameField()->setText(QStringLiteral("Orders"));
    QTest::keyClick(form.nameField(), Qt::Key_Return);
    waitIdle();
    EXPECT_TRUE(done);
    for (int i = 0; i < 100 && Store::instance().getApps().empty(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(Store::instance().getApps().size(), 1u);
}

TEST_F(AppFormTest, TheLauncherShowsLoadingAppsWhileTheStoreIsBusy) {
    StoreView view;
    Store& store = Store::instance();
    run(store.loaded());
    // The flag and its notification are given by hand, as a pair, to hold the view in its loading
    // state without a real load.
    store.setBusy(true);
    store.notifyListeners(QStringLiteral("busy"), Value(true));
    EXPECT_EQ(view.floatingButton()->text(), QStringLiteral("Loading Apps"));
    QTest::mouseClick(view.floatingButton(), Qt::LeftButton);
    EXPECT_EQ(view.connectForm(), nullptr);
    store.setBusy(false);
    store.notifyListeners(QStringLiteral("busy"), Value(false));
    EXPECT_EQ(view.floatingButton()->text().trimmed(), QStringLiteral("+  Add App"));
    QTest::mouseClick(view.floatingButton(), Qt::LeftButton);
    EXPECT_NE(view.connectForm(), nullptr);
    EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("version")), nullptr);
}

} // namespace
} // namespace vyn::test
