// Dragging a drag element onto drop zones on a real page: the picture under the pointer, the zones
// that accept its id and those that do not, and the busy value of the dropped element.

#include "support/page_window.h"

#include "views/overlay_view.h"
#include "widgets/draggable/draggable_model.h"
#include "widgets/draggable/draggable_view.h"
#include "widgets/droppable/droppable_model.h"
#include "widgets/droppable/droppable_view.h"

namespace vyn::test {
namespace {

class DragDropTest : public PageWindowTest {
protected:
    void SetUp() override {
        PageWindowTest::SetUp();
        showPage(QStringLiteral(R"x(<VYN><COLUMN>
            <DRAG id="card1" ondrag="set('dragged', 'yes')"><BOX id="face" width="50" height="50" color="#FF0000"/></DRAG>
            <BOX height="20"/>
            <DROP id="zone" accept="card1,card2" ondrop="wait('100ms');set('during', '{card1.busy}');set('dropped', 'yes')">
              <BOX id="zonebox" width="100" height="60" color="#00FF00"/></DROP>
            <DROP id="other" accept="card2, card1" ondrop="set('wrong', 'yes')">
              <BOX id="otherbox" width="100" height="60" color="#0000FF"/></DROP>
            </COLUMN></VYN>)x"),
                 QSize(300, 400));
        frame();
    }
    DraggableView* card() { return dynamic_cast<DraggableView*>(viewOf(QStringLiteral("card1"))); }

    /// Presses on the card and moves the pointer a little, so the drag starts; answers where the
    /// pointer went down.
    QPoint pickUp() {
        const QPoint from = rectOf(QStringLiteral("face")).center();
        press(from);
        moveTo(from + QPoint(5, 5));
        frame();
        return from;
    }
    /// Picks the card up and moves the pointer over the centre of `id` as laid out once the card's place
    /// has emptied (the elements after it move up).
    QPoint pickUpAndMoveOver(const QString& id) {
        pickUp();
        const QPoint to = rectOf(id).center();
        moveTo(to);
        frame();
        return to;
    }
    void letGoAt(QPoint at) {
        release(at);
        frame();
    }
};

TEST_F(DragDropTest, TheAcceptListIsSplitAtCommasAsWritten) {
    auto* zone = dynamic_cast<DroppableModel*>(find(QStringLiteral("zone")));
    auto* other = dynamic_cast<DroppableModel*>(find(QStringLiteral("other")));
    ASSERT_TRUE(zone && other);
    EXPECT_TRUE(zone->willAccept(QStringLiteral("card1")));
    EXPECT_TRUE(zone->willAccept(QStringLiteral("card2")));
    EXPECT_TRUE(other->willAccept(QStringLiteral("card2")));
    EXPECT_FALSE(other->willAccept(QStringLiteral("card1"))) << "' card1' begins with a space";
    EXPECT_FALSE(zone->willAccept(QStringLiteral("Card1")));
}

TEST_F(DragDropTest, ThePictureFollowsThePointerAndTheElementsPlaceStaysEmpty) {
    ASSERT_TRUE(card());
    EXPECT_EQ(card()->cursor().shape(), Qt::OpenHandCursor);
    const QPoint from = pickUp();
    moveTo({200, 300});
    frame();
    ASSERT_TRUE(card()->isDragging());
    EXPECT_EQ(value(QStringLiteral("dragged.value")), QStringLiteral("yes"))
        << "ondrag runs as the drag starts";
    EXPECT_EQ(card()->cursor().shape(), Qt::ClosedHandCursor);
    EXPECT_TRUE(rectOf(QStringLiteral("face")).isEmpty()) << "the element's place is empty while it is away";
    DragPictureView* picture = card()->picture();
    ASSERT_TRUE(picture);
    // The picture keeps the element's offset from the pointer (the card lay at the window's corner).
    const QRect where(picture->mapTo(m_window.get(), QPoint()), picture->size());
    EXPECT_EQ(where.topLeft() + picture->cardOffset(), QPoint(200, 300) - from);
    const QImage image = shot();
    EXPECT_EQ(image.pixelColor(200, 300).red(), 255) << "the red card is drawn under the pointer";
    letGoAt({200, 300});
    EXPECT_FALSE(card()->isDragging());
    EXPECT_FALSE(card()->picture());
    EXPECT_EQ(rectOf(QStringLiteral("face")).size(), QSize(50, 50)) << "released on nothing, it comes back";
    EXPECT_EQ(value(QStringLiteral("dropped.value")), QString());
}

TEST_F(DragDropTest, ALongCardIsDrawnWholeUnderThePointerTiltAndAll) {
    showPage(QStringLiteral(R"x(<VYN><COLUMN>
        <DRAG id="card1"><BOX id="face" width="40" height="1600" color="#FF0000"/></DRAG>
        </COLUMN></VYN>)x"),
             QSize(300, 1700));
    frame();
    const QPoint from = rectOf(QStringLiteral("face")).center();
    press(from);
    moveTo(from + QPoint(5, 5));
    frame();
    moveTo({150, 850});
    frame();
    DragPictureView* picture = card() ? card()->picture() : nullptr;
    ASSERT_TRUE(picture);
    // The tilt takes the card's ends some 56 px sideways: each must lie inside the picture, with room.
    const QImage image = picture->grab().toImage();
    QRect red;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.red() > 200 && c.green() < 80 && c.alpha() > 200)
                red |= QRect(x, y, 1, 1);
    ASSERT_FALSE(red.isEmpty());
    EXPECT_GT(red.left(), 0) << "the end turned left is not cut";
    EXPECT_LT(red.right(), image.width() - 1) << "the end turned right is not cut";
    EXPECT_GT(red.width(), 140) << "the whole tilt is drawn";
    letGoAt({150, 850});
}

TEST_F(DragDropTest, DroppedOnAZoneThatAcceptsItTheZonesEventRunsWhileTheElementIsBusy) {
    letGoAt(pickUpAndMoveOver(QStringLiteral("zonebox")));
    frame();
    frame();
    EXPECT_EQ(value(QStringLiteral("card1.busy")), QStringLiteral("true")) << "busy while ondrop runs";
    clock.advance(100);
    frame();
    EXPECT_EQ(value(QStringLiteral("dropped.value")), QStringLiteral("yes"));
    EXPECT_EQ(value(QStringLiteral("during.value")), QStringLiteral("true"));
    EXPECT_EQ(value(QStringLiteral("card1.busy")), QStringLiteral("false"))
        << "and free again once it is done";
    EXPECT_EQ(rectOf(QStringLiteral("face")).size(), QSize(50, 50));
}

TEST_F(DragDropTest, DroppedOnAZoneThatRefusesItNothingRuns) {
    letGoAt(pickUpAndMoveOver(QStringLiteral("otherbox")));
    clock.advance(1000);
    frame();
    EXPECT_EQ(value(QStringLiteral("wrong.value")), QString());
    EXPECT_EQ(value(QStringLiteral("dropped.value")), QString());
    EXPECT_EQ(value(QStringLiteral("card1.busy")), QStringLiteral("false"));
    EXPECT_EQ(value(QStringLiteral("dragged.value")), QStringLiteral("yes"))
        << "ondrag ran at the start all the same";
    EXPECT_EQ(OverlayView::of(card())->entryCount(), 0u);
}

} // namespace
} // namespace vyn::test
