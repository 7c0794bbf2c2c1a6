// The dialog base: its window, centring over the owner and dragging by the
// top band.

#include "agent/widgets/PentabletDialog.h"
#include "platform/Compositing.h"

#include "WidgetFixture.h"

#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quill;

namespace {

// Delivers one mouse event synchronously, so a test can check the dialog's state right after the
// call. The local point is turned into a global one at the widget's position at that moment, so a
// point sent after the window has moved means another place on the screen.
void sendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButton button)
{
    const QPoint global = w->mapToGlobal(local);
    // Follows Qt's conventions: a release no longer counts its button as held, and a move names no
    // causing button but lists the held one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

struct ShownDialog : ::testing::Test
{
    void SetUp() override
    {
        // The height of 275 leaves room below the 80-pixel band, so the presses at y = 80 and y =
        // 200 still land inside the dialog.
        dialog.resize(432, 275);
        dialog.move(200, 150);
        dialog.show();
    }
    PentabletDialog dialog{nullptr};
};

} // namespace

TEST_F(ShownDialog, IsAFramelessTranslucentWindowAboveOthers)
{
    EXPECT_TRUE(dialog.isWindow());
    EXPECT_EQ(dialog.parentWidget(), nullptr);
    // The attribute follows the compositing manager, as DialogTranslucency shows, so this line
    // needs an environment in which compositing is reported as present.
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_TranslucentBackground));
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
}

TEST_F(ShownDialog, DragsByTheTop80PixelsWithAnyButton)
{
    // 79 and 80 are the two sides of the band's edge: rows 0 to 79 start a drag, row 80 does not.
    // The right button drags just like the left.
    const struct
    {
        int pressY;
        Qt::MouseButton button;
        bool moves;
    } cases[] = {
        {0, Qt::LeftButton, true},
        {79, Qt::LeftButton, true},
        {80, Qt::LeftButton, false},
        {200, Qt::LeftButton, false},
        {40, Qt::RightButton, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pressY);
        // Read afresh for each case, because the earlier drags have moved the dialog: after the
        // first two it stands at 260, 180 instead of 200, 150.
        const QPoint start = dialog.pos();
        sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(30, c.pressY), c.button);
        EXPECT_EQ(dialog.isDragging(), c.moves);
        // The dialog has not moved since the press, so the local step from x = 30 to 60 and 15
        // rows down is the same step on the screen, and the window must follow by exactly 30, 15.
        sendMouse(&dialog, QEvent::MouseMove, QPoint(60, c.pressY + 15), c.button);
        EXPECT_EQ(dialog.pos(), c.moves ? start + QPoint(30, 15) : start);
        sendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(60, c.pressY + 15), c.button);
        EXPECT_FALSE(dialog.isDragging());
    }
}

TEST_F(ShownDialog, APressBelowTheBandEndsADragWhoseReleaseWasLost)
{
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(30, 10), Qt::LeftButton);
    ASSERT_TRUE(dialog.isDragging());
    // No release was sent in between, so this press itself has to clear the drag state; otherwise
    // the move below would pull the window along.
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(30, 80), Qt::LeftButton);
    EXPECT_FALSE(dialog.isDragging());
    const QPoint start = dialog.pos();
    sendMouse(&dialog, QEvent::MouseMove, QPoint(90, 120), Qt::LeftButton);
    EXPECT_EQ(dialog.pos(), start);
}

TEST(DialogBase, LandsCentredOnItsOwnerWithHalvesTowardZero)
{
    // Each offset is half the size difference, cut toward zero. 400 - 432 = -32 gives -16, and 407
    // - 432 = -25 gives -12, where rounding down would give -13. 433 - 432 = 1 gives 0.
    const struct
    {
        int ownerWidth, ownerHeight, dialogWidth, dialogHeight;
        QPoint offset; // of the dialog from the owner's top-left corner
    } cases[] = {
        {400, 300, 432, 275, QPoint(-16, 12)},
        {407, 300, 432, 275, QPoint(-12, 12)},
        {800, 600, 432, 275, QPoint(184, 162)},
        {433, 276, 432, 275, QPoint(0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ownerWidth);
        QWidget owner;
        owner.setGeometry(100, 120, c.ownerWidth, c.ownerHeight);
        owner.show();
        PentabletDialog dialog(&owner);
        dialog.resize(c.dialogWidth, c.dialogHeight);
        dialog.ShowDialogInCenter();
        // Measured from the owner's client area on the screen, so a frame around the owner does
        // not enter the result.
        EXPECT_EQ(dialog.pos(), owner.mapToGlobal(QPoint(0, 0)) + c.offset);
    }
}

TEST(DialogBase, CentresOnAChildWidgetNotOnItsWindow)
{
    QWidget window;
    window.setGeometry(50, 50, 1000, 700);
    // Declared after its parent so that it is destroyed first; in the other order the window would
    // delete a child that lives on the stack.
    QWidget child(&window);
    child.setGeometry(600, 400, 300, 200);
    window.show();
    PentabletDialog dialog(&child);
    dialog.resize(100, 100);
    dialog.ShowDialogInCenter();
    // Half of 300 - 100 and of 200 - 100 gives 100, 50 inside the child, which is 700, 450 in the
    // window. Centring on the window would give 450, 300.
    EXPECT_EQ(dialog.pos(), child.mapToGlobal(QPoint(100, 50)));
}

TEST(DialogBase, ANullOwnerLeavesItInPlaceAndTheDialogOutlivesItsOwner)
{
    PentabletDialog alone(nullptr);
    alone.move(33, 44);
    // With no owner there is nothing to centre on, so the call must keep the position set by
    // move().
    alone.ShowDialogInCenter();
    EXPECT_EQ(alone.pos(), QPoint(33, 44));

    auto *owner = new QWidget;
    // QPointer turns null if the dialog is destroyed. Had deleting the owner taken the dialog with
    // it, the assertion below would fail cleanly instead of touching a dangling pointer.
    QPointer<PentabletDialog> dialog = new PentabletDialog(owner);
    dialog->show();
    delete owner;
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    // The owner does not delete the dialog, so whoever created it has to.
    delete dialog;
}

TEST(DialogBase, TheShadowCallLeavesThePanelWithoutAnEffect)
{
    PentabletDialog dialog(nullptr);
    QWidget panel(&dialog);
    dialog.SetQGraphicsDropShadowEffect(&panel);
    EXPECT_EQ(panel.graphicsEffect(), nullptr);
    EXPECT_EQ(dialog.graphicsEffect(), nullptr);
}

// With a compositing manager the dialog is translucent, without one it
// paints opaque; either way it is cut to its panel, so no black frame
// surrounds it and the compositing manager's shadow lies on the panel's edge.
TEST(DialogTranslucency, FollowsTheCompositingManager)
{
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing ? "compositing" : "no compositing");
        // Declared before the dialog, so the setting is in force when the dialog is constructed
        // and lasts until after it is destroyed.
        platform::TestCompositing desktop(compositing);
        PentabletDialog dialog(nullptr);
        dialog.resize(432, 275);
        auto *panel = new QWidget(&dialog);
        panel->setGeometry(10, 10, 412, 255);
        // A second, smaller child that must not affect the cut: the mask is expected to match the
        // panel alone.
        auto *small = new QWidget(&dialog);
        small->setGeometry(0, 0, 20, 20);
        dialog.show();
        EXPECT_EQ(dialog.testAttribute(Qt::WA_TranslucentBackground), compositing);
        EXPECT_EQ(dialog.mask(), QRegion(10, 10, 412, 255));
        // The panel laid out anew takes the cut with it.
        panel->setGeometry(10, 10, 300, 200);
        // Nothing is called on the dialog between the two checks, so the new mask has to come from
        // its noticing the panel's change of geometry.
        EXPECT_EQ(dialog.mask(), QRegion(10, 10, 300, 200));
    }
}
