/*
 * Drives the alert dialog as a user would, with clicks and keys on a shown window, and checks the
 * number that comes back to the waiting caller. ask() starts a coroutine that opens the dialog and
 * suspends; a click, a key, a direct answer or the dialog's deletion ends the wait, and answered()
 * runs the event loop so that the coroutine can store its result. A closed dialog lingers until
 * its deferred deletion is delivered, so tests that open another one deliver it first.
 */
#include "dialog/alert_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace vyn {
namespace {

/// Shows a dialog over a window and records its answer.
class AlertDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 600);
        window.show();
    }

    // The request is taken by value because a coroutine keeps its parameters in its own frame,
    // while a reference could dangle once the caller goes on. The result is written through this,
    // so the fixture has to outlive a waiting task.
    QCoro::Task<> ask(DialogRequest request) { answer = co_await manager.show(&window, std::move(request)); }

    AlertDialog* dialog() const { return window.findChild<AlertDialog*>(); }
    QPushButton* button(const QString& name) const { return window.findChild<QPushButton*>(name); }
    QString text(const QString& name) const {
        const auto* label = window.findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    /// The answer once the waiting caller has resumed.
    std::optional<int> answered() {
        QCoreApplication::processEvents();
        return answer;
    }
    void settle() {
        QTest::qWait(450); // the grow transition
    }

    QWidget window;
    DialogManager manager;
    // Empty means still waiting, which differs from -1, the answer of a dialog closed without one
    // of its numbered buttons.
    std::optional<int> answer;
};

TEST_F(AlertDialogTest, ButtonsAnswerTheirIndexAndTheCloseButtonMinusOne) {
    const DialogRequest request{QStringLiteral("info"),
                                QStringLiteral("Delete?"),
                                QStringLiteral("It is gone then."),
                                {QStringLiteral("No"), QStringLiteral("Yes")}};
    const struct {
        QString press;
        int expected;
    } cases[] = {{QStringLiteral("alertButton1"), 1},
                 {QStringLiteral("alertButton0"), 0},
                 {QStringLiteral("alertClose"), -1}};
    for (const auto& c : cases) {
        answer.reset();
        auto task = ask(request);
        settle();
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(text(QStringLiteral("alertTitle")), QStringLiteral("Delete?"));
        EXPECT_EQ(text(QStringLiteral("alertDescription")), QStringLiteral("It is gone then."));
        EXPECT_EQ(button(QStringLiteral("alertButton1"))->text(), QStringLiteral("Yes"));
        // A tap outside an alert with buttons does nothing.
        QTest::mouseClick(dialog(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(answered());
        QTest::mouseClick(button(c.press), Qt::LeftButton);
        EXPECT_EQ(answered(), c.expected) << c.press.toStdString();
        // Plain event processing may leave deferred deletions pending, so they are sent by hand.
        // Otherwise findChild in the next round could return the closed dialog instead of the new
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialog(), nullptr);
    }
}

TEST_F(AlertDialogTest, AnAlertWithoutButtonsClosesOnATapOutside) {
    auto task = ask({QStringLiteral("success"), QStringLiteral("Saved"), std::nullopt, {}});
    settle();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(text(QStringLiteral("alertDescription")), QStringLiteral("<none>"));
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("alertPicture")), nullptr);
    QTest::mouseClick(dialog(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(answered(), -1);
}

TEST_F(AlertDialogTest, EscapeAndClosingTheWindowAnswerMinusOne) {
    auto task =
        ask({QStringLiteral("warning"), QStringLiteral("Careful"), std::nullopt, {QStringLiteral("OK")}});
    settle();
    QTest::keyClick(dialog(), Qt::Key_Escape);
    EXPECT_EQ(answered(), -1);

    answer.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto again =
        ask({QStringLiteral("warning"), QStringLiteral("Careful"), std::nullopt, {QStringLiteral("OK")}});
    // Deletes the dialog straight away, without waiting for the transition: the caller must still
    // be resumed with -1 and not wait for ever.
    delete dialog();
    EXPECT_EQ(answered(), -1);
}

TEST_F(AlertDialogTest, TheShadowOnScreenFollowsTheCardAsItGrows) {
    auto task = ask({QStringLiteral("info"),
                     QStringLiteral("Save before exiting?"),
                     std::nullopt,
                     {QStringLiteral("Yes"), QStringLiteral("No")}});
    settle();
    QCoreApplication::processEvents();
    const QRect card = window.findChild<QWidget*>(QStringLiteral("alertCard"))->geometry();
    // What the screen holds, frame by frame, against the whole dialog drawn afresh.
    const QImage seen = window.screen()->grabWindow(window.winId()).toImage();
    const QImage fresh = window.grab().toImage();
    ASSERT_EQ(seen.size(), fresh.size());
    // QRect::bottom() is the card's last row, so this point lies five rows under it, and the next
    // one two columns left of the card. Both are used directly as image pixels, which needs a
    // device pixel ratio of 1.
    const QPoint below(card.center().x(), card.bottom() + 5);
    const QPoint beside(card.left() - 2, card.top() + 20);
    for (const QPoint& at : {below, beside})
        EXPECT_EQ(seen.pixel(at), fresh.pixel(at)) << at.x() << "," << at.y();
    EXPECT_NE(fresh.pixel(below), fresh.pixel(5, 5)) << "the card casts a shadow below it";
    QTest::mouseClick(button(QStringLiteral("alertButton0")), Qt::LeftButton);
    EXPECT_EQ(answered(), 0);
}

TEST_F(AlertDialogTest, NoPictureForKindNoneOrAnUnknownType) {
    // Letter case counts in the type, so Info is not info. There is no settle() here: the dialog
    // exists as soon as ask() returns, and its answer is given directly.
    for (const QString& type : {QStringLiteral("none"), QStringLiteral(""), QStringLiteral("Info")}) {
        answer.reset();
        auto task = ask({type, QStringLiteral("T"), std::nullopt, {}});
        EXPECT_EQ(dialog()->kind(), AlertKind::None) << type.toStdString();
        EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("alertPicture")), nullptr) << type.toStdString();
        dialog()->answer(-1);
        // The waiting caller resumes now, while this test (which it writes its answer to) still lives.
        EXPECT_EQ(answered(), -1) << type.toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AlertDialogTest, AModalShowsItsTitleAndCloseButtonOnly) {
    // A description and a button are passed in to show that a modal ignores both, and a title
    // without text gets no label.
    auto task =
        ask({QStringLiteral("modal"), QString(), QStringLiteral("hidden"), {QStringLiteral("hidden")}});
    ASSERT_TRUE(dialog()->isModalType());
    EXPECT_EQ(text(QStringLiteral("alertTitle")), QStringLiteral("<none>"));
    EXPECT_EQ(text(QStringLiteral("alertDescription")), QStringLiteral("<none>"));
    EXPECT_EQ(button(QStringLiteral("alertButton0")), nullptr);
    QTest::mouseClick(button(QStringLiteral("alertClose")), Qt::LeftButton);
    EXPECT_EQ(answered(), -1);
}

TEST(AlertTransitionTest, GrowReachesFullSizeHalfwayAndStays) {
    EXPECT_DOUBLE_EQ(AlertDialog::growScale(0), 0);
    // The samples fit twice the progress, capped at 1: 0.25 gives 0.5, and from 0.5 on the size
    // stays full.
    EXPECT_DOUBLE_EQ(AlertDialog::growScale(0.25), 0.5);
    EXPECT_DOUBLE_EQ(AlertDialog::growScale(0.5), 1);
    EXPECT_DOUBLE_EQ(AlertDialog::growScale(1), 1);
}

} // namespace
} // namespace vyn
