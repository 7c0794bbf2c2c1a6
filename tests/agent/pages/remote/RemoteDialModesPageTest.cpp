// The page's dial-mode handling on a remote of the factory settings: the
// sort arrows, the glow of a hovered tile on the shown orientation's
// circle, and the click-sequence dialog's OK, Cancel and close by the page.

#include "RemotePageFixture.h"

#include "agent/pages/remote/DiaClickSequenceSettings.h"
#include "agent/pages/remote/RemoteDialClickSeqWidget.h"
#include "tests/agent/functions/pickers/AssignmentFixture.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {

// Works the remote page with arrow clicks, hover events and the call for a pressed tile, and
// checks three results apart: the modes in memory, the bytes from config() and what sent() lists
// for the remote. setOrders() writes the places and reloads the tiles, because the tiles do not
// follow a direct change to the modes by themselves. The call for a pressed tile runs the dialog
// and returns after it closes, so whenModalOpens() has to queue the handler first. Cancel and a
// close by the page leave all three results untouched.
class DialModesPage : public RemotePageTest
{
protected:
    void setOrders(const std::array<int16_t, 4> &orders)
    {
        for (int m = 0; m < 4; ++m)
            common().Rings[m].orderid = orders[size_t(m)];
        page->LoadConfigToDialClickSequence();
    }
    std::array<int16_t, 4> orders()
    {
        std::array<int16_t, 4> out{};
        for (int m = 0; m < 4; ++m)
            out[size_t(m)] = common().Rings[m].orderid;
        return out;
    }
    void click(const char *button) { child<QPushButton>(button)->click(); }
    void enter(int tile)
    {
        QEvent event(QEvent::Enter);
        QCoreApplication::sendEvent(page->Tile(tile)->findChild<QWidget *>(QStringLiteral("RemoteSeModeWidget")), &event);
    }
};

TEST_F(DialModesPage, ArrowsSwapTwoPlacesSaveAndSendNothing)
{
    setOrders({1, 2, 3, 4});
    const QByteArray before = config();
    click("SortPushDown1");
    EXPECT_EQ(orders(), (std::array<int16_t, 4>{2, 1, 3, 4}));
    // A tile's index is its place counted from 0, and WidgetID() is the mode in it: after the swap
    // the first place holds mode 2.
    EXPECT_EQ(page->Tile(0)->WidgetID(), 2);
    EXPECT_NE(config(), before);
    EXPECT_TRUE(sent().isEmpty());

    setOrders({1, 2, 3, 4});
    click("SortPushUp4");
    EXPECT_EQ(orders(), (std::array<int16_t, 4>{1, 2, 4, 3}));

    setOrders({3, 1, 4, 2});
    click("SortPushUp2");
    EXPECT_EQ(orders(), (std::array<int16_t, 4>{3, 2, 4, 1}));

    // The first place has none above it and the last has none below, so these two arrows are
    // disabled.
    EXPECT_FALSE(child<QPushButton>("SortPushUp1")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("SortPushDown4")->isEnabled());
    EXPECT_TRUE(sent().isEmpty());

    QWidget *panel = child<QWidget>("SortPushWidget");
    // isHidden() reports the panel's own hidden state, so these checks do not depend on the page
    // being on screen.
    EXPECT_TRUE(panel->isHidden());
    click("SortPushButton");
    EXPECT_FALSE(panel->isHidden());
    click("SortPushButton");
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(DialModesPage, AHoveredTileGlowsOnTheShownOrientationsCircle)
{
    setOrders({1, 2, 3, 4});
    common().Rings[0].enable = true;
    common().Rings[0].color = 5;
    page->LoadConfigToDialClickSequence();
    for (int orientation = 0; orientation < 4; ++orientation) {
        // The tiles are not reloaded after the turn, so the orientation has to be read when the
        // Enter arrives.
        remote->rotation = int16_t(orientation);
        enter(0);
        auto *circle = child<QLabel>(QStringLiteral("RemoteHorDeviceCircle%1").arg(orientation).toLatin1().constData());
        EXPECT_EQ(circle->styleSheet(), QStringLiteral("border:4px solid #FFC200;"));
        auto *glow = qobject_cast<QGraphicsDropShadowEffect *>(circle->graphicsEffect());
        ASSERT_TRUE(glow);
        EXPECT_EQ(glow->color(), QColor(QStringLiteral("#FFC200")));
        EXPECT_EQ(glow->blurRadius(), orientation % 2 ? 20 : 30);
        EXPECT_EQ(glow->offset(), QPointF(0, 0));
    }
    // No leave came between the four hovers, so this one call has to clear the border of each
    // circle, not just of the last one shown.
    page->onDialSeqWidgetLeave();
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_EQ(child<QLabel>(QStringLiteral("RemoteHorDeviceCircle%1").arg(orientation).toLatin1().constData())
                      ->styleSheet(),
                  QStringLiteral("border:0px"));
}

TEST_F(DialModesPage, OkOnTheLiveProfileSendsTheCurrentModesColourAndSpeed)
{
    remotestate::SetDialMode(common(), 2);
    common().Rings[1].color = 5;
    common().Rings[1].colorbright = 3;
    common().Rings[1].speed = 4;
    const QByteArray before = config();
    whenModalOpens([](QWidget *window) {
        auto *dialog = static_cast<DiaClickSequenceSettings *>(window);
        dialog->findChild<QPushButton *>(QStringLiteral("ClickSeqSetDialOKBtn"))->click();
    });
    page->onDialSeqWidgetMousePress(3); // another mode than the current one
    // The remote gets the values of mode 2, the current one, though mode 3 was opened. Colour 5
    // goes out as 255 165 0, while the page paints it as #FFC200, which is 255 194 0, so the two
    // must not be mixed up.
    EXPECT_EQ(sent(), QStringList({"colour 255 165 0", "speed 4"}));
    EXPECT_NE(config(), before);
}

TEST_F(DialModesPage, CancelSendsAndSavesNothing)
{
    const QByteArray before = config();
    const QByteArray modes(reinterpret_cast<const char *>(common().Rings), sizeof common().Rings);
    whenModalOpens([](QWidget *window) {
        auto *dialog = static_cast<DiaClickSequenceSettings *>(window);
        // The choice reaches only the dialog's working copy, which Cancel drops.
        dialog->MenuSelectedAction(QStringLiteral("Zoom"), 2);
        dialog->findChild<QPushButton *>(QStringLiteral("ClickSeqSetDialCancelBtn"))->click();
    });
    page->onDialSeqWidgetMousePress(1);
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(config(), before);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(common().Rings), sizeof common().Rings), modes);
}

TEST_F(DialModesPage, OkTakesTheModesButKeepsWhatTheRemoteChangedMeanwhile)
{
    remotestate::SetDialMode(common(), 1);
    whenModalOpens([this](QWidget *window) {
        auto *dialog = static_cast<DiaClickSequenceSettings *>(window);
        dialog->MenuSelectedAction(QStringLiteral("Rotate"), 3);
        // The dial's button and the set key act while the dialog is open.
        remotestate::SetDialMode(common(), 3);
        // The page's profile changes here after the dialog took its copy. OK writes back the modes
        // alone, so dial mode 3 and key set 2 survive; assigning the whole copy would put the dial
        // back to mode 1.
        remotestate::SetKeySet(common(), 2);
        dialog->findChild<QPushButton *>(QStringLiteral("ClickSeqSetDialOKBtn"))->click();
    });
    page->onDialSeqWidgetMousePress(1);
    EXPECT_EQ(common().Rings[0].id, 3);
    EXPECT_EQ(remotestate::DialMode(common()), 3);
    EXPECT_EQ(remotestate::KeySet(common()), 2);
}

TEST_F(DialModesPage, ThePagesCloseEndsBothDialogsAndChangesNothing)
{
    const QByteArray before = config();
    const QByteArray modes(reinterpret_cast<const char *>(common().Rings), sizeof common().Rings);
    whenModalOpens([this](QWidget *window) {
        auto *dialog = static_cast<DiaClickSequenceSettings *>(window);
        // This handler is queued inside the outer one because the keystroke dialog is opened by
        // the call that follows. The signal comes while both dialogs run, and both have to end
        // before the page's call returns.
        whenModalOpens([this](QWidget *) { emit page->DeleteWidget(); });
        dialog->MenuSelectedAction(QStringLiteral("Keystroke..."), 4);
    });
    page->onDialSeqWidgetMousePress(2);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(config(), before);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(common().Rings), sizeof common().Rings), modes);
}

} // namespace
