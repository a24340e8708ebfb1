/*
 * Checks how icon names turn into icons around the one shared icon table, which finishes loading
 * through the Qt event loop. The fixture unloads the table before and after each test, so no test
 * can rely on what another one loaded. A test either calls loadNow first and then looks names up,
 * or creates observables first and runs the event loop afterwards to see the waiting names
 * converted.
 */
#include "observable/icon.h"
#include "observable/observables/icon_observable.h"
#include "observable_fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vyn::test {

namespace {

class IconTest : public ::testing::Test {
protected:
    void SetUp() override { IconTable::unloadForTesting(); }
    void TearDown() override { IconTable::unloadForTesting(); }
    // The load ends in an event, so the pending events must run before the state can be Loaded. A
    // failed ASSERT_EQ returns from this helper alone; the calling test still goes on.
    static void loadNow() {
        IconTable::load();
        QCoreApplication::processEvents();
        ASSERT_EQ(IconTable::state(), IconTable::State::Loaded);
    }
};

// Gives a null string when the value holds no icon, so a comparison with an expected name fails
// instead of reading an empty result.
QString nameOf(const Value& v) {
    const auto icon = Icon::of(v);
    return icon ? icon->name() : QString();
}

TEST_F(IconTest, TableHoldsTheFontsNamesAndStyleAliases) {
    loadNow();
    EXPECT_GT(IconTable::size(), 2000);
    const auto home = Icon::of(IconTable::lookup(QStringLiteral("Home")));
    ASSERT_TRUE(home);
    EXPECT_EQ(home->codePoint(), 0xe88au);
    EXPECT_EQ(home->name(), QStringLiteral("home"));
    // The font has one style: the other styles' names draw the plain glyph.
    for (const char* styled : {"home_outlined", "home_rounded", "HOME_SHARP"})
        EXPECT_EQ(IconTable::lookup(QLatin1String(styled)), IconTable::lookup(QStringLiteral("home")))
            << styled;
    // A name the font itself has with a style suffix keeps its own glyph.
    EXPECT_EQ(Icon::of(IconTable::lookup(QStringLiteral("insert_chart_outlined")))->codePoint(), 0xe26au);
    EXPECT_TRUE(IconTable::lookup(QStringLiteral("no_such_icon")).isNone());
    EXPECT_TRUE(IconTable::lookup(QStringLiteral("no_such_icon_rounded")).isNone());
    // Taking the style suffix off leaves an empty name, which must find no icon either.
    EXPECT_TRUE(IconTable::lookup(QStringLiteral("_sharp")).isNone());
}

TEST_F(IconTest, ShowsThePlaceholderUntilTheTableLoads) {
    Recorder rec;
    auto icon = IconObservable::create({}, QStringLiteral("Home"), {.listener = rec.listener("icon")});
    EXPECT_EQ(IconTable::state(), IconTable::State::Loading);
    EXPECT_EQ(nameOf(icon->get()), QStringLiteral("horizontal_rule"));
    EXPECT_EQ(icon->pendingName(), QStringLiteral("Home"));
    // This one call comes from the constructor and carries the placeholder.
    EXPECT_EQ(rec.calls.size(), 1);

    QCoreApplication::processEvents();
    EXPECT_EQ(IconTable::state(), IconTable::State::Loaded);
    EXPECT_EQ(Icon::of(icon->get())->codePoint(), 0xe88au);
    EXPECT_EQ(rec.calls.size(), 2) << "the real icon notifies";

    // Made after loading: converts at once.
    auto later = IconObservable::create({}, QStringLiteral("nosuchicon"));
    EXPECT_TRUE(later->get().isNone());
    later->set(QStringLiteral("search"));
    EXPECT_EQ(nameOf(later->get()), QStringLiteral("search"));
    later->set(42); // refused
    EXPECT_EQ(nameOf(later->get()), QStringLiteral("search"));
}

TEST_F(IconTest, ObservablesWaitingForTheLoadAreServedInOrderAndMayBeGone) {
    Recorder rec;
    auto first =
        IconObservable::create(QStringLiteral("a.icon"), QStringLiteral("add"), {.listener = rec.listener()});
    auto gone = IconObservable::create(QStringLiteral("b.icon"), QStringLiteral("close"),
                                       {.listener = rec.listener()});
    auto second = IconObservable::create(QStringLiteral("c.icon"), QStringLiteral("nosuch"),
                                         {.listener = rec.listener()});
    // Destroyed while it still waits, so the load has to pass over it. Clearing the calls drops
    // those made at construction.
    gone.reset();
    rec.calls.clear();
    QCoreApplication::processEvents();
    // c.icon is notified although its name is unknown: going from the placeholder to no value is a
    // change too.
    EXPECT_EQ(rec.calls, (QStringList{"a.icon", "c.icon"}));
    EXPECT_EQ(nameOf(first->get()), QStringLiteral("add"));
    EXPECT_TRUE(second->get().isNone());
}

} // namespace

} // namespace vyn::test
