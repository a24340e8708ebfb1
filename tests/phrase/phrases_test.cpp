/*
 * Checks the phrase table shared by the whole program: which language codes it accepts and what
 * its getters return after a switch. The language is state of one instance, so a test changes it
 * for the code that runs after it, and the fixture puts English back at the end. The getters are
 * called through member pointers, which lets one table cover phrases with a French text and
 * phrases without one.
 */
#include "phrase/phrases.h"

#include <gtest/gtest.h>

using namespace vyn;

namespace {

class PhrasesTest : public ::testing::Test {
protected:
    void TearDown() override { Phrases::instance().setLanguage("EN"); }
    Phrases& p = Phrases::instance();
};

} // namespace

TEST_F(PhrasesTest, LanguageTakesOnlySupportedOnesInAnyCase) {
    p.setLanguage("fr");
    EXPECT_EQ(p.language(), "FR");
    // Starting from FR shows that a refused code keeps the current language: a fall back to
    // English would fail here.
    p.setLanguage("DE");
    EXPECT_EQ(p.language(), "FR");
    p.setLanguage(QString());
    EXPECT_EQ(p.language(), "FR");
    p.setLanguage("en");
    EXPECT_EQ(p.language(), "EN");
}

TEST_F(PhrasesTest, GettersFollowTheLanguage) {
    struct Case {
        QString (Phrases::*getter)() const;
        const char* english;
        const char* french;
    };
    // Phrases without a French wording return the English text behind "(FR) ", and placeholders
    // such as {jobs} come back unfilled.
    const Case cases[] = {
        {&Phrases::yes, "Yes", "Oui"},
        {&Phrases::no, "No", "Non"},
        {&Phrases::store, "Application Link", "(FR) Application Link"},
        {&Phrases::postmasterPhrase002, "There are {jobs} pending posts",
         "(FR) There are {jobs} pending posts"},
        {&Phrases::warningMandatory, "There are {#} mandatory fields missing",
         "(FR) There are {#} mandatory fields missing"},
        {&Phrases::clickToConnect, "Click the + button to connect an application",
         "(FR) Click the + button to connect an application"},
        {&Phrases::somethingWentWrong,
         "Something went wrong.\n Try going back or restarting the application.\n If this problem persists "
         "please "
         "contact us.",
         "(FR) Something went wrong.\n Try going back or restarting the application.\n If this problem "
         "persists "
         "please contact us."},
    };
    for (const Case& c : cases) {
        p.setLanguage("EN");
        EXPECT_EQ((p.*c.getter)(), QString::fromUtf8(c.english));
        p.setLanguage("FR");
        EXPECT_EQ((p.*c.getter)(), QString::fromUtf8(c.french));
    }
}
