// The link on a real page: which addresses a tap hands to the URL launcher, its event strings, and a
// disabled link.

#include "support/page_window.h"

#include "platform/platform_fakes.h"
#include "widgets/link/link_model.h"
#include "widgets/link/link_view.h"
#include "support/case_names.h"

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

// Each test builds a page around one link, drives it with pointer events and a clock moved by
// hand, then reads what is left behind: the variable the link's event string set, and the
// addresses recorded by the fake launcher. The fixture supplies the page and the tap, and the
// parameterised class runs one tap test over a table of addresses. Input comes before a clock
// advance and a frame, since the outcome of a tap is settled only after both.
class LinkTest : public PageWindowTest {
protected:
    void showLink(const QString& attributes) {
        showPage(
            QStringLiteral(R"(<VYN><LINK id="l" %1><BOX id="inside" width="120" height="40" color="#FF0000"/>
            <BOX id="second" width="120" height="20"/></LINK></VYN>)")
                .arg(attributes));
    }
    void tap() {
        click(rectOf(QStringLiteral("inside")).center());
        // The link also listens for double taps: a single one is known once their interval has passed.
        clock.advance(300);
        frame();
    }

    PlatformFakes fakes;
};

struct AddressCase {
    const char* url;
    bool launched;
};

class LinkAddressTest : public LinkTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(LinkAddressTest, OnlyTheSchemesOfOtherApplicationsAreHandedToTheLauncher) {
    // The address fills the inner %1 first, and the finished attribute text then fills the %1 of
    // the page template.
    showLink(QStringLiteral(R"x(url="%1" onclick="set('clicked', 'yes')")x")
                 .arg(QString::fromLatin1(GetParam().url)));
    tap();
    EXPECT_EQ(value(QStringLiteral("clicked.value")), QStringLiteral("yes"))
        << "onclick runs whatever the url";
    if (GetParam().launched)
        EXPECT_EQ(fakes.urlLauncher.opened, QList<QUrl>{QUrl(QString::fromLatin1(GetParam().url))});
    else
        EXPECT_TRUE(fakes.urlLauncher.opened.isEmpty()) << GetParam().url;
}

// The upper-case TEL row expects no launch, so the scheme has to be compared as written: QUrl
// turns schemes to lower case, after which it would look like tel.
INSTANTIATE_TEST_SUITE_P(
    Schemes, LinkAddressTest,
    ::testing::Values(AddressCase{"mailto:someone@example.com", true}, AddressCase{"tel:+15551234", true},
                      AddressCase{"geo:47.1,8.5", true}, AddressCase{"smsto:5551234", true},
                      AddressCase{"facetime-audio:someone", true}, AddressCase{"TEL:5551234", false},
                      AddressCase{"https://example.com/", false}, AddressCase{"file:///etc/passwd", false}),
    ::vyn::test::CaseNames());

TEST_F(LinkTest, ItLaysOutItsChildrenAsAColumnUnderAClickCursor) {
    showLink(QStringLiteral(R"x(onclick="set('clicked', 'yes')")x"));
    // QRect::bottom() is top + height - 1, so a 40 high box at y ends at y + 39 and the next one
    // starts at y + 40 with no gap.
    EXPECT_EQ(rectOf(QStringLiteral("second")).top(), rectOf(QStringLiteral("inside")).bottom() + 1);
    EXPECT_EQ(viewOf(QStringLiteral("l"))->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(shot().pixelColor(rectOf(QStringLiteral("inside")).center()), QColor(255, 0, 0));
}

TEST_F(LinkTest, LongPressAndDoubleTapRunTheirOwnStringsOnly) {
    showLink(QStringLiteral(R"x(url="tel:1" onclick="set('seen', 'click')")x"));
    const QPoint at = rectOf(QStringLiteral("inside")).center();
    press(at);
    clock.advance(500);
    release(at);
    frame();
    EXPECT_EQ(value(QStringLiteral("seen.value")), QString())
        << "a long press with only onclick runs nothing";
    EXPECT_TRUE(fakes.urlLauncher.opened.isEmpty());

    showLink(QStringLiteral(R"x(onlongpress="set('seen', 'long')" ondoubletap="set('seen', 'double')")x"));
    // The clock stands still between the two clicks, so they fall within one double tap interval.
    // The point taken from the first page still hits, as both pages have the same boxes.
    click(at);
    click(at);
    frame();
    EXPECT_EQ(value(QStringLiteral("seen.value")), QStringLiteral("double"));
    press(at);
    clock.advance(500);
    release(at);
    frame();
    EXPECT_EQ(value(QStringLiteral("seen.value")), QStringLiteral("long"));
}

TEST_F(LinkTest, ADisabledLinkIgnoresThePointer) {
    showLink(QStringLiteral(R"x(enabled="false" url="mailto:a@b.c" onclick="set('clicked', 'yes')")x"));
    EXPECT_NE(viewOf(QStringLiteral("l"))->cursor().shape(), Qt::PointingHandCursor);
    tap();
    EXPECT_EQ(value(QStringLiteral("clicked.value")), QString());
    EXPECT_TRUE(fakes.urlLauncher.opened.isEmpty());
    // Disabling must not change the layout: the child keeps its declared size.
    EXPECT_EQ(rectOf(QStringLiteral("inside")).size(), QSize(120, 40));
}

} // namespace
} // namespace vyn::test
