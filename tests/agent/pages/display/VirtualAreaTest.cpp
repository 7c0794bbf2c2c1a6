// The virtual tablet area: its tables and arithmetic as plain functions, the
// page picture, the dialog, the work-area overlay's geometry and editing, and
// the switched pen display's overlays and driver areas in the real window.

#include "PenDisplayWindowFixture.h"

#include "agent/pages/display/EditVirtualControl.h"
#include "agent/pages/display/TeskScreenSelectArea.h"
#include "agent/pages/display/TeskUISelectAreaWidget.h"
#include "agent/pages/display/TeskWorkAreaWidget.h"
#include "agent/pages/display/VirtualArea.h"
#include "agent/shell/MainWindow.h"
#include "agent/store/DialogPos.h"
#include "agent/widgets/ChangeScreenNameTips.h"
#include "agent/widgets/TranslucentWindow.h"
#include "platform/Compositing.h"
#include "platform/TestDisplays.h"
#include "support/PlainXServer.h"
#include "support/Spin.h"
#include "tests/agent/functions/pickers/AssignmentFixture.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"
#include "ui_EditVirtualControl.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <cmath>

// Last: Xlib's macros (None, Status, Bool) would rename what comes after.
#include <X11/Xlib.h>

using namespace quill;
using namespace quill::test;

namespace {

// Rounds to three decimals, so that the small errors of scaling by a ratio such as 1920 / 1080 do
// not fail a comparison: 355.5556 becomes 355.556. Both sides of a comparison should go through it
// when either holds an endless fraction.
QRectF rounded(const QRectF &r)
{
    return QRectF(std::round(r.x() * 1000) / 1000, std::round(r.y() * 1000) / 1000,
                  std::round(r.width() * 1000) / 1000, std::round(r.height() * 1000) / 1000);
}

TEST(VirtualAreaTables, PresetsOnTheUnturnedSurface)
{
    // On a surface of 1000 x 600, presets 0, 1 and 2 are centred and take a quarter, a half and
    // three quarters of each side: preset 0 is 250 wide, so it starts at (1000 - 250) / 2 = 375.
    // Presets 3 and 4 are a quarter too, 50 from the left and right edges, with their top at 400,
    // two thirds of the height.
    const struct { int preset; QRectF area; } cases[] = {
        {0, QRectF(375, 225, 250, 150)},
        {1, QRectF(250, 150, 500, 300)},
        {2, QRectF(125, 75, 750, 450)},
        {3, QRectF(50, 400, 250, 150)},
        {4, QRectF(700, 400, 250, 150)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(virtualarea::presetArea(c.preset, 1000, 600), c.area) << c.preset;
    // Preset 5 is the custom area, which has no row in the table: a null rectangle tells the
    // caller to take the stored one.
    EXPECT_TRUE(virtualarea::presetArea(5, 1000, 600).isNull());
}

TEST(VirtualAreaTables, StyleSheetsAndColours)
{
    // The page's style sheets write the opacity as a percentage, so 0.7 turns into 70%. Style 4 is
    // an outline without a fill, and the opacity given with it does not show in the text.
    EXPECT_EQ(virtualarea::pageStyleSheet(0, 0.7f), "border:0px;background-color:rgba(255,203,5,70%);");
    EXPECT_EQ(virtualarea::pageStyleSheet(4, 0.1f), "background-color:transparent;border:2px solid rgba(0,0,0,1)");
    // A style number outside the table falls back to style 0 instead of giving an empty sheet. The
    // overlay's table does the same with 99 below.
    EXPECT_EQ(virtualarea::pageStyleSheet(13, 0.5f), virtualarea::pageStyleSheet(0, 0.5f));
    EXPECT_EQ(virtualarea::overlayStyleSheet(2, 0.7f),
              "border:0px;background-color:rgba(0,0,0,70%);color: rgb(242,242,242);");
    EXPECT_EQ(virtualarea::overlayStyleSheet(99, 0.7f),
              "border:0px;background-color:rgba(255,203,5,70%);color:rgb(59,59,60);");
    // The dialog writes the opacity as a fraction, not as a percentage. The leading @ of the
    // outline style is no CSS: it is a mark that SetYellowStyle() takes off and turns into a
    // border.
    EXPECT_EQ(virtualarea::dialogColourText(6, 0.07f), "rgba(0, 85, 254,0.07)");
    EXPECT_EQ(virtualarea::dialogColourText(4, 0.07f), "@rgba(0, 0, 0,1)");
    // Style 5 has a fill of alpha 0 at whatever opacity is asked here, while the frame over the
    // target screen still gets a visible white for the same style.
    EXPECT_EQ(virtualarea::fillColour(5, 0.7f).alpha(), 0);
    // 0.7 * 255 is 178.5, and the expected alpha is 178, not 179.
    EXPECT_EQ(virtualarea::fillColour(0, 0.7f), QColor(255, 203, 5, 178));
    EXPECT_EQ(virtualarea::screenFrameColour(5, 0.7f), QColor(255, 255, 255, 178));
    EXPECT_EQ(virtualarea::closeImage(4), "border-image:url(:/image/Res/X_2.png);");
    EXPECT_EQ(virtualarea::closeImage(3), "border-image:url(:/image/Res/X.png);");
}

TEST(VirtualAreaTables, AspectFitAndScroll)
{
    // The screen is 16:9, so a width of 800 allows a height of 800 * 1080 / 1920 = 450. The 150
    // left over are split above and below: the top moves from 100 to 175, and scrollY is that 75
    // as a share of the old height, 75 / 600 = 0.125. The width is kept, so scrollX is 0.
    const virtualarea::AspectFit fit = virtualarea::fitToScreen(QRectF(100, 100, 800, 600), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(rounded(fit.area), QRectF(100, 175, 800, 450));
    EXPECT_FLOAT_EQ(fit.scrollX, 0);
    EXPECT_FLOAT_EQ(fit.scrollY, 0.125f);
    // An empty area divides by nothing.
    const virtualarea::AspectFit empty = virtualarea::fitToScreen(QRectF(10, 10, 0, 0), QRect(0, 0, 1920, 1080));
    // Without a guard, 0 / 0 would give NaN here, which would then spread into every position
    // computed from it.
    EXPECT_FLOAT_EQ(empty.scrollX, 0);
    EXPECT_FLOAT_EQ(empty.scrollY, 0);
    // A device side or a screen side of zero leaves no scale to convert by. Both conversions
    // answer with a null rectangle, which callers can test for.
    EXPECT_TRUE(virtualarea::areaOnScreen(QRectF(1, 1, 2, 2), QRect(0, 0, 10, 10), 0, 5).isNull());
    EXPECT_TRUE(virtualarea::screenToDevice(QRectF(1, 1, 2, 2), QRect(0, 0, 0, 10), 5, 5).isNull());
}

TEST(VirtualAreaPicture, SetYellowStyle)
{
    TeskUISelectAreaWidget picture;
    EXPECT_EQ(picture.size(), QSize(246, 155));
    // The @ form must end as a border on a transparent ground, the plain form as a fill without a
    // border. The second call also shows that nothing of the first sheet is left behind.
    picture.SetYellowStyle(QStringLiteral("@rgba(0, 0, 0,1)"));
    EXPECT_EQ(picture.yellowWidget()->styleSheet(), "background-color:transparent;border:2px solid rgba(0, 0, 0,1);");
    picture.SetYellowStyle(QStringLiteral("rgba(0, 85, 254,0.5)"));
    EXPECT_EQ(picture.yellowWidget()->styleSheet(), "background-color:rgba(0, 85, 254,0.5);border:0px;");
    picture.SetDisplayType(QStringLiteral("DisplayTabletQZ"));
    EXPECT_TRUE(picture.pictureWidget()->styleSheet().contains("DisplayTabletQZ_disabled.png"));
}

// ---- The overlay ----

void hover(QWidget *w, QPoint p)
{
    // Sent directly, so the widget has handled it when this returns. A real pointer hovers over a
    // spot before it presses there, which is why drag() calls this first.
    QHoverEvent e(QEvent::HoverMove, p, p);
    QApplication::sendEvent(w, &e);
}

void mouse(QWidget *w, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    // Worked out from the window's present position for each event, because a drag can move the
    // window under the pointer. This holds for a top-level window, whose pos() is in screen
    // coordinates.
    const QPoint local = global - w->pos();
    // Qt reports NoButton as the button of a move; the buttons held down during it travel in
    // `buttons` instead.
    QMouseEvent e(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Drags from a point of the window (window coordinates) by (dx, dy).
void drag(QWidget *w, QPoint from, int dx, int dy)
{
    hover(w, from);
    // Read once, before the press. Reading pos() again after the move would add the window's own
    // shift to the pointer's.
    const QPoint g = w->pos() + from;
    mouse(w, QEvent::MouseButtonPress, g, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, g + QPoint(dx, dy), Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, g + QPoint(dx, dy), Qt::NoButton);
}

// An overlay on its own, built for slot 3, without the main window or a driver. The screen it is
// held inside is the global entry 1, which has to be filled before the overlay is used.
class WorkAreaOverlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CGlobalData::LogicScreenArray[1] = QRect(0, 0, 1920, 1080);
        overlay = new TeskWorkAreaWidget(3);
    }
    void TearDown() override
    {
        // The QPointer is null if a test already destroyed the overlay, and deleting null does
        // nothing.
        delete overlay.data();
        // The array is global: a rectangle left in it would reach the tests that run later.
        CGlobalData::LogicScreenArray[1] = QRect();
    }
    QPointer<TeskWorkAreaWidget> overlay;
};

TEST_F(WorkAreaOverlay, Geometry)
{
    overlay->SetWorkArea(QRectF(100, 200, 800, 600), QStringLiteral("Screen 2"), 0, 0);
    // The window is larger than the area it frames: 7 more on the left, right and bottom, and 79
    // on top for the strip with the buttons. So x is 100 - 7 = 93, y is 200 - 79 = 121, the width
    // 800 + 14 and the height 600 + 86. The limits in the editing test follow from these margins.
    EXPECT_EQ(overlay->geometry(), QRect(93, 121, 814, 686));
    overlay->SetWorkArea(QRectF(0, 100, 2000, 600), QStringLiteral("Screen 2"), 0, 0);
    EXPECT_EQ(overlay->button(1)->width(), 400);
    overlay->button(1)->setText(QStringLiteral("Switch Display"));
    // An area only 40 wide has little room for its strip, so the buttons and the screen's name are
    // expected at very small sizes, even with a long text on button 1.
    overlay->SetWorkArea(QRectF(0, 100, 40, 600), QStringLiteral("Screen 2"), 0, 0);
    EXPECT_EQ(overlay->button(1)->height(), 13);
    EXPECT_EQ(overlay->button(2)->size(), QSize(13, 13));
    EXPECT_EQ(overlay->nameFontSize(), 6);
}

TEST_F(WorkAreaOverlay, EditingIsClampedAndOnlyInCustomMode)
{
    QList<int> buttons;
    // The signal carries the slot given to the constructor, which lets one receiver serve several
    // overlays, and then the number of the button.
    QObject::connect(overlay, &TeskWorkAreaWidget::ButtonSignal, [&](int slot, int b) {
        EXPECT_EQ(slot, 3);
        buttons << b;
    });
    overlay->SetWorkArea(QRectF(500, 300, 400, 300), QString(), 0, 0);
    // The same kind of drag that moves the area further down has no effect before custom mode is
    // on, and the cursor does not offer one either.
    drag(overlay, QPoint(200, 200), 10, 10);
    EXPECT_EQ(overlay->GetWorkArea(), QRectF(500, 300, 400, 300));
    EXPECT_EQ(overlay->cursor().shape(), Qt::ArrowCursor);

    overlay->SetInCustomResizeMode(true, 1);
    EXPECT_FALSE(overlay->button(1)->isEnabled());
    EXPECT_FALSE(overlay->button(4)->isHidden());
    overlay->button(4)->click(); // save without a change
    // With nothing changed, the save button reports 3 instead of its own number 4, so the receiver
    // has nothing to store.
    EXPECT_EQ(buttons, QList<int>{3});

    // The click above ended the editing, so the mode is switched on again before the next drags.
    overlay->SetInCustomResizeMode(true, 1);
    // A left corner dragged far right keeps a 70-pixel area and its right edge.
    drag(overlay, QPoint(5, overlay->height() - 5), 1000, 0);
    // The right edge is 500 + 400 = 900 and stays there, so the smallest width of 70 puts the left
    // edge at 830. Top and height are untouched, as the pointer moved only sideways.
    EXPECT_EQ(overlay->GetWorkArea(), QRectF(830, 300, 70, 300));
    // Right and bottom stop 13 inside the screen.
    drag(overlay, QPoint(overlay->width() - 5, overlay->height() - 5), 5000, 5000);
    // The last pixel of the screen is 1919 across and 1079 down, so the edges stop at 1906 and
    // 1066. That leaves 1906 - 830 = 1076 by 1066 - 300 = 766.
    EXPECT_EQ(overlay->GetWorkArea(), QRectF(830, 300, 1919 - 13 - 830, 1079 - 13 - 300));
    // Left stops 7 inside the left edge, top 74 below the top.
    drag(overlay, QPoint(5, 5 + 60), -5000, -5000);
    // The area's upper left corner lies below the button strip, so the grab point was taken 65
    // down the window and not at its top.
    EXPECT_EQ(overlay->GetWorkArea().topLeft(), QPointF(7, 74));
    // A move stops where the window touches the screen's edge.
    overlay->SetWorkArea(QRectF(500, 300, 400, 300), QString(), 0, 0);
    drag(overlay, QPoint(200, 200), -5000, -5000);
    // The window comes to rest at (0, 0), and the area lies 7 and 79 further in. A move therefore
    // stops at a top of 79, while resizing may take the top up to 74.
    EXPECT_EQ(overlay->GetWorkArea(), QRectF(7, 79, 400, 300));
    overlay->button(4)->click();
    // The 3 comes from the save without a change, the 4 from this one: after a drag the save
    // button reports itself.
    EXPECT_EQ(buttons, (QList<int>{3, 4}));
}

// ---- The window ----

class VirtualAreaWindow : public PenDisplayWindowTest
{
protected:
    // The device gets as many units as its screen has pixels, so that areas in screen points and
    // in device units come out with the same numbers. Tests that need another scale set Width and
    // Height again themselves.
    void SetUp() override
    {
        PenDisplayWindowTest::SetUp();
        tablet->m_DeviceAttributes.Width = 1920;
        tablet->m_DeviceAttributes.Height = 1080;
        putText(tablet->m_DeviceAttributes.ConfigName, sizeof tablet->m_DeviceAttributes.ConfigName,
                "DisplayTabletZiruz");
        record().TabletConfig.Opacity = 0.7f;
        openWindow(3, 1);
        window->RepaintPreferenceDisplayCheckBox();
        // Opening the window already sends commands. They are dropped here, so that a test can
        // compare the exact list that its own steps cause.
        driver.clear();
        driver.center.posted.clear();
    }

    // Puts the pen on screen k, with 0 for all displays. The screen and the preset are in the
    // record before the area is computed, and ScreenActive is set before the repaint, which is the
    // step that opens the overlays and sends the areas.
    void switchTo(int k, int preset = 1)
    {
        record().TabletConfig.ScreenId = int16_t(k);
        record().TabletConfig.PannelId = int16_t(preset);
        tablet->CaculateTeskWorkYellowArea();
        record().ScreenActive = true;
        window->RePaintScreenYellowArea(tablet.get());
    }

    // The codes in the order in which they were sent, so a test can check the sequence as well as
    // the set.
    QStringList codes()
    {
        QStringList out;
        for (const Command &c : driver.commands())
            out << c.code;
        return out;
    }
};

// The part (fractions) of the drawing's screen a rectangle covers, to a
// pixel.
void expectPartOf(const QRect &screen, const QRect &drawn, const QRectF &part, int preset)
{
    // The part is given in fractions, which keeps the check independent of the size at which the
    // drawing is shown. On a screen 200 wide, a part starting at 0.125 has to start 25 pixels in.
    // One pixel of tolerance covers the rounding to whole pixels.
    const QRectF want(screen.x() + part.x() * screen.width(), screen.y() + part.y() * screen.height(),
                      part.width() * screen.width(), part.height() * screen.height());
    EXPECT_NEAR(drawn.x(), want.x(), 1.0) << preset;
    EXPECT_NEAR(drawn.y(), want.y(), 1.0) << preset;
    EXPECT_NEAR(drawn.width(), want.width(), 1.0) << preset;
    EXPECT_NEAR(drawn.height(), want.height(), 1.0) << preset;
}

// The screen of the page's drawing, as the widget shows it: inside the
// widget, its pixels the screen's and not the bezel's.
QRect checkedScreenOf(TeskUISelectAreaWidget &picture)
{
    // The reported rectangle is checked against the pixels really drawn. One pixel inside each of
    // the four corners must not be bezel, and three pixels outside two opposite corners must be,
    // so a rectangle that is shifted, too small or too large is caught.
    const QRect screen = picture.ScreenInPicture();
    EXPECT_TRUE(picture.rect().contains(screen));
    const QImage drawing = picture.pictureWidget()->grab().toImage();
    const QColor bezel(0x2E, 0x2E, 0x30);
    for (const QPoint p : {screen.topLeft() + QPoint(1, 1), screen.topRight() + QPoint(-1, 1),
                           screen.bottomLeft() + QPoint(1, -1), screen.bottomRight() + QPoint(-1, -1)})
        EXPECT_NE(drawing.pixelColor(p).name(), bezel.name()) << p.x() << "," << p.y();
    for (const QPoint p : {screen.topLeft() + QPoint(-3, -3), screen.bottomRight() + QPoint(3, 3)})
        EXPECT_EQ(drawing.pixelColor(p).name(), bezel.name()) << p.x() << "," << p.y();
    return screen;
}

TEST_F(VirtualAreaWindow, PagePictureDrawsTheAreaOnTheDrawingsScreen)
{
    tablet->m_DeviceAttributes.Width = 1000;
    tablet->m_DeviceAttributes.Height = 600;
    // The record's rectangle fits another drawing: it is not used.
    record().TabletConfig.PictureRect[0] = {20, 30, 200, 120};
    // The fractions are the preset table divided by the surface of 1000 x 600: preset 3 starts at
    // 50 / 1000 = 0.05 and 400 / 600 = 2 / 3. Style 13 is outside the table and has to draw as
    // style 0, with its own opacity of 50%.
    const struct { int preset, style; float opacity; QRectF part; QString sheet; } cases[] = {
        {2, 0, 0.7f, QRectF(0.125, 0.125, 0.75, 0.75), "border:0px;background-color:rgba(255,203,5,70%);"},
        {3, 4, 0.3f, QRectF(0.05, 2.0 / 3, 0.25, 0.25), "background-color:transparent;border:2px solid rgba(0,0,0,1)"},
        {4, 13, 0.5f, QRectF(0.7, 2.0 / 3, 0.25, 0.25), "border:0px;background-color:rgba(255,203,5,50%);"},
    };
    QRect last;
    for (const auto &c : cases) {
        record().TabletConfig.PannelId = int16_t(c.preset);
        record().TabletConfig.PannelStyle = int16_t(c.style);
        record().TabletConfig.Opacity = c.opacity;
        window->PaintUIPreferenceTeskWorkArea();
        TeskUISelectAreaWidget &picture = *window->form()->DisplayUIWidget;
        const QRect screen = checkedScreenOf(picture);
        last = picture.yellowWidget()->geometry();
        expectPartOf(screen, last, c.part, c.preset);
        EXPECT_TRUE(screen.contains(last)) << c.preset;
        EXPECT_EQ(picture.yellowWidget()->styleSheet(), c.sheet) << c.preset;
    }
    // A device without a width gives nothing to scale by. The picture keeps the area drawn last,
    // although the preset has changed to 0.
    tablet->m_DeviceAttributes.Width = 0;
    record().TabletConfig.PannelId = 0;
    window->PaintUIPreferenceTeskWorkArea();
    EXPECT_EQ(window->form()->DisplayUIWidget->yellowWidget()->geometry(), last);
}

TEST_F(VirtualAreaWindow, SwitchedToAnotherScreen)
{
    switchTo(2);
    TeskScreenSelectArea *screen = window->screenAreaOverlay();
    ASSERT_TRUE(screen);
    // The second screen starts where the first one ends, at x 1920. This window covers the whole
    // target, while the work area's window stays on the pen display's own screen.
    EXPECT_EQ(screen->geometry(), QRect(1920, 0, 1920, 1080));
    EXPECT_EQ(screen->tip()->label()->text(), "Screen 2");
    TeskWorkAreaWidget *overlay = window->workAreaOverlay();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(overlay->geometry()));
    EXPECT_FALSE(window->form()->RecalibrateBtn->isEnabled());
    // tbFF carries the target screen's rectangle, tbF` the area in screen points and tbFH the same
    // area in device units. The list is compared whole, so an extra, missing or reordered command
    // fails.
    EXPECT_EQ(codes(), (QStringList{"tbFF", "tbF`", "tbFH"}));
    const tagTabletConfig screenArea = lastConfig("tbFF");
    EXPECT_EQ(QRect(screenArea.SX, screenArea.SY, screenArea.SW, screenArea.SH), QRect(1920, 0, 1920, 1080));
    EXPECT_EQ(screenArea.ScreenId, 2);
    EXPECT_TRUE(mouseCommands().contains("50:1"));
    EXPECT_TRUE(mouseCommands().contains("14:1"));
    // Medium on 1920 x 1080 units on a 1920 x 1080 screen: the screen points
    // and the device units agree; the record keeps its own area.
    const tagTabletConfig points = lastConfig("tbF`");
    // The medium preset is a centred half: 1920 / 2 = 960 wide starting at 480, and 1080 / 2 = 540
    // high starting at 270.
    EXPECT_EQ(QRectF(points.TX, points.TY, points.TW, points.TH), QRectF(480, 270, 960, 540));
    const tagTabletConfig units = lastConfig("tbFH");
    EXPECT_EQ(QRectF(units.TX, units.TY, units.TW, units.TH), QRectF(480, 270, 960, 540));
    EXPECT_EQ(overlay->GetWorkArea(), QRectF(480, 270, 960, 540));

    driver.center.posted.clear();
    window->CloseTskYellowArea();
    EXPECT_FALSE(window->screenAreaOverlay());
    EXPECT_FALSE(window->workAreaOverlay());
    // Closing takes back the 14:1 sent when the switch began, and posts no other mouse command.
    EXPECT_EQ(mouseCommands(), QStringList{"14:0"});

    // No pen-display screen found: both windows close, nothing is sent.
    switchTo(2);
    // Tracked by QPointer, because the window's own accessors could return null while the widgets
    // were still alive.
    QPointer<TeskScreenSelectArea> screenWindow = window->screenAreaOverlay();
    QPointer<TeskWorkAreaWidget> workWindow = window->workAreaOverlay();
    driver.clear();
    emit window->TskDisConnect();
    // deleteLater() waits for the event loop, which does not run here. Without this call both
    // pointers would still be set.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(screenWindow);
    EXPECT_FALSE(workWindow);
    EXPECT_FALSE(window->screenAreaOverlay());
    EXPECT_TRUE(driver.commands().isEmpty());
}

TEST_F(VirtualAreaWindow, TurnedScreenSwapsTheArea)
{
    CGlobalData::DisplayContentArray[0].Rotation = 1;
    record().TabletConfig.TX = 100; record().TabletConfig.TY = 200;
    record().TabletConfig.TW = 300; record().TabletConfig.TH = 400;
    record().TabletConfig.ScreenId = 2;
    record().ScreenActive = true;
    window->RePaintTeskWorkArea(tablet.get(), true);
    // Custom: no fit; the device frame is 1080 x 1920 on a 1920 x 1080 screen.
    const tagTabletConfig points = lastConfig("tbF`");
    // The turn swaps the axes before scaling: x comes from TY, 200 * 1920 / 1080 = 355.556, and y
    // from TX, 100 * 1080 / 1920 = 56.25. Width and height swap in the same way, to 711.111 and
    // 168.75.
    EXPECT_EQ(rounded(QRectF(points.TX, points.TY, points.TW, points.TH)),
              rounded(QRectF(200 * 1920.0 / 1080, 100 * 1080.0 / 1920, 400 * 1920.0 / 1080, 300 * 1080.0 / 1920)));
}

TEST_F(VirtualAreaWindow, AllScreensOneScreenAndRemovedTarget)
{
    switchTo(0);
    ASSERT_TRUE(window->screenAreaOverlay());
    // All displays means the three screens as one rectangle, 3 * 1920 = 5760 wide.
    EXPECT_EQ(window->screenAreaOverlay()->geometry(), QRect(0, 0, 5760, 1080));
    EXPECT_EQ(window->screenAreaOverlay()->tip()->label()->text(), "All Displays");

    // Screen 3 left while the pen was on it: all displays, stored; no command
    // carries the gone screen's rectangle.
    record().TabletConfig.ScreenId = 3;
    setScreens(2, 1);
    // The rectangle of the removed screen is put back on purpose. Code that reads the array
    // without looking at the number of screens would find it there and send it.
    CGlobalData::ScreenArray[3] = QRect(3840, 0, 1920, 1080);
    driver.clear();
    window->RePaintScreenYellowArea(tablet.get());
    EXPECT_EQ(record().TabletConfig.ScreenId, 0);
    for (const char *code : {"tbFF", "tbF`", "tbFH"})
        for (const Command &c : driver.commandsOf(code)) {
            const tagTabletConfig sent = decodeTabletConfig(c.input);
            EXPECT_NE(QRect(sent.SX, sent.SY, sent.SW, sent.SH), QRect(3840, 0, 1920, 1080)) << code;
        }

    // With one screen left there is nothing to switch to, so the switch itself ends, where losing
    // one of several targets only changed it to all displays.
    setScreens(1, 1);
    driver.center.posted.clear();
    window->RePaintScreenYellowArea(tablet.get());
    EXPECT_FALSE(record().ScreenActive);
    EXPECT_FALSE(window->screenAreaOverlay());
    EXPECT_FALSE(window->workAreaOverlay());
    EXPECT_EQ(mouseCommands(), QStringList{"14:0"});
}

TEST_F(VirtualAreaWindow, CustomEditSavesAndRestoresTheSwitch)
{
    // Stored before the switch, because preset 5 takes its rectangle from here.
    tablet->SaveCustomVirtualWorkArea(400, 300, 600, 400);
    switchTo(2, 5);
    driver.clear();
    window->on_EditInCustomModeInYellowWorkArea(0);
    // The switch is suspended while the area is edited. The flags stay at 2 for that time and go
    // back to 0 when the save has switched the pen over again.
    EXPECT_FALSE(record().ScreenActive);
    EXPECT_EQ(window->customEditFlags(), 2);
    TeskWorkAreaWidget *overlay = window->workAreaOverlay();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->inCustomResizeMode());
    // Only the two area commands go out; the target screen's rectangle is not sent again.
    EXPECT_EQ(codes(), (QStringList{"tbF`", "tbFH"}));
    const QRectF before = overlay->GetWorkArea();
    // Grabbing the middle moves the area without resizing it. Ten pixels on the screen are ten
    // device units here, so the stored area must be the old one moved by exactly 10.
    drag(overlay, QPoint(overlay->width() / 2, overlay->height() / 2), 10, 0);
    overlay->button(4)->click();
    float x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(tablet->LoadCustomVirtualWorkArea(x, y, w, h));
    EXPECT_EQ(QRectF(x, y, w, h), before.translated(10, 0));
    EXPECT_TRUE(record().ScreenActive);
    EXPECT_EQ(window->customEditFlags(), 0);
    ASSERT_TRUE(window->workAreaOverlay());
    EXPECT_FALSE(window->workAreaOverlay()->inCustomResizeMode());
}

// Escape on the area being edited ends the editing as its Cancel does: the
// area stays as it was stored, the dialog that started the editing opens
// again on Custom, and the pen goes back to the screen it was switched to.
TEST_F(VirtualAreaWindow, EscapeEndsCustomEditingAsCancelDoes)
{
    tablet->SaveCustomVirtualWorkArea(400, 300, 600, 400);
    switchTo(2, 5);
    const tagTabletConfig before = record().TabletConfig;
    // The first callable blocks while the dialog is open, so the second one has to press SET from
    // inside it. That closes the dialog and leaves the editor open.
    withModal([&] { window->on_DisplaySwitchBtn_clicked(); }, [](QWidget *dialog) {
        dialog->findChild<QPushButton *>(QStringLiteral("EditVirtualControlSetButton"))->click();
    });
    QPointer<TeskWorkAreaWidget> editor = window->workAreaOverlay();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->inCustomResizeMode());
    const QRectF shown = editor->GetWorkArea();
    // A real change has to exist before Escape; otherwise a cancel that saved by mistake would
    // look the same as one that did not.
    drag(editor, QPoint(editor->width() / 2, editor->height() / 2), 10, 0);
    ASSERT_EQ(editor->GetWorkArea(), shown.translated(10, 0));

    bool reopenedOnCustom = false;
    // The dialog opens again inside this key press, which does not return until that dialog
    // closes. The handler therefore reads the radio button first and then sends Escape to the
    // dialog itself.
    withModal([&] { QTest::keyClick(editor, Qt::Key_Escape); }, [&](QWidget *dialog) {
        reopenedOnCustom = dialog->findChild<QRadioButton *>(QStringLiteral("EditVirtualControlRadioButton2"))->isChecked();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_TRUE(reopenedOnCustom);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor) << "the edited area stays open";
    float x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(tablet->LoadCustomVirtualWorkArea(x, y, w, h));
    EXPECT_EQ(QRectF(x, y, w, h), QRectF(400, 300, 600, 400));
    EXPECT_EQ(QRectF(record().TabletConfig.TX, record().TabletConfig.TY, record().TabletConfig.TW, record().TabletConfig.TH),
              QRectF(before.TX, before.TY, before.TW, before.TH));
    EXPECT_EQ(record().TabletConfig.PannelId, 5);
    EXPECT_TRUE(record().ScreenActive);
    // The editor is gone, and this is the ordinary overlay of the restored switch.
    ASSERT_TRUE(window->workAreaOverlay());
    EXPECT_FALSE(window->workAreaOverlay()->inCustomResizeMode());
}

namespace {

// The share of the pixels of `area` (global) that differ markedly between
// two pictures of the screen, outside `apart` (global).
double differing(const QImage &a, const QImage &b, const QRect &area, const QList<QRect> &apart)
{
    int differ = 0, all = 0;
    // bottom() and right() of a QRect are its last row and column, hence <=. Global coordinates
    // serve directly as pixel positions, so the pictures have to start at the screen's (0, 0) and
    // the area must be clipped to them by the caller.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            bool skipped = false;
            for (const QRect &r : apart)
                skipped = skipped || r.contains(x, y);
            if (skipped)
                continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            ++all;
            // A pixel counts once any of its channels is more than 24 of 255 apart, which lets
            // slight differences in blending and smoothing pass.
            differ += std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24
                      || std::abs(qBlue(p) - qBlue(q)) > 24;
        }
    }
    // With no pixels to compare the answer is 0, the same as for equal pictures. A caller that
    // expects a low share has to make sure first that the area is not empty.
    return all ? double(differ) / all : 0;
}

// The screen as the X server shows it now, at its own size. A moment goes
// by first: tests ask for it again and again while they wait.
QImage screenNow(QScreen *screen)
{
    QThread::msleep(20);
    return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Where the X server shows a window: the test asks it, not Qt, whose idea of
// a window's place follows the window manager's reports.
QPoint placeOnServer(QWidget *window)
{
    ::Display *dpy = XOpenDisplay(nullptr);
    // Stays at (0, 0) if no connection can be opened. The connection is a separate one, closed
    // again in each call, so calling this in a waiting loop does not pile them up.
    int x = 0, y = 0;
    ::Window child = 0;
    if (dpy) {
        // Translates the window's own (0, 0) to the root window, which gives its place on the
        // whole screen whatever frame a window manager has put around it.
        XTranslateCoordinates(dpy, ::Window(window->winId()), DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
        XCloseDisplay(dpy);
    }
    return QPoint(x, y);
}

// A desktop of diagonal stripes under every window: a picture of it taken
// at one place differs from one taken at another.
class StripedDesktop : public QWidget
{
public:
    StripedDesktop()
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(40, 70, 120));
        painter.setPen(QPen(QColor(215, 225, 240), 9));
        // Lines run down at 45 degrees, so they have to begin at -height() to reach the lower left
        // corner. The pattern repeats every 23 pixels across: a picture shifted by (dx, dy) looks
        // the same only when dx - dy is a multiple of 23, which matters when choosing drag
        // distances.
        for (int x = -height(); x < width(); x += 23)
            painter.drawLine(x, 0, x + height(), height());
    }
};

} // namespace

// Without a compositing manager, custom editing lays the area over a picture
// of its screen under its grey: a picture of the screen once the area dialog
// whose SET started the editing has gone from it, and, as the user drags the
// area, the part of the screen it lies on now.
TEST_F(VirtualAreaWindow, CustomEditingOnAPlainXServerShowsTheScreenUnderTheArea)
{
    QUILL_RUN_ON_PLAIN_X_SERVER();
    ASSERT_FALSE(platform::compositingManagerRunning());
    useAgentLook();
    record().TabletConfig.PannelId = 5;
    StripedDesktop desktop;
    desktop.setGeometry(0, 0, 1920, 1080);
    desktop.show();
    window->move(300, 150);
    window->show();
    ASSERT_TRUE(spinUntil([&] { return desktop.windowHandle()->isExposed() && window->windowHandle()->isExposed(); },
                          20000));
    QScreen *screen = window->screen();
    // The comparisons use global positions as pixel positions, which only works for a screen that
    // starts at (0, 0).
    ASSERT_EQ(screen->geometry(), QRect(0, 0, 1920, 1080));
    // Both windows are painted at once after they are exposed, so that the reference picture does
    // not catch them half drawn.
    desktop.repaint();
    window->repaint();
    // The reference for the later comparisons: the stripes and the main window, with no dialog and
    // no overlay on them.
    const QImage before = screenNow(screen);

    // The dialog, as the page opens it, on the screen; then its SET.
    QRect dialogArea;
    // A failed ASSERT inside the handler leaves only the handler. This flag tells the test body
    // that it ran to its end.
    bool set = false;
    whenModalOpens([&](QWidget *opened) {
        auto *dialog = qobject_cast<EditVirtualControl *>(opened);
        ASSERT_NE(dialog, nullptr);
        dialogArea = QRect(dialog->mapToGlobal(QPoint(0, 0)), dialog->size()).intersected(screen->geometry());
        // Waits until the dialog covers more than 30% of its place with other pixels. Only then
        // can its absence from the later picture mean anything.
        ASSERT_TRUE(spinUntil([&] { return differing(screenNow(screen), before, dialogArea, {}) > 0.3; }, 20000))
            << "the dialog never showed on the screen";
        ASSERT_TRUE(dialog->form()->EditVirtualControlSetButton->isEnabled());
        dialog->form()->EditVirtualControlSetButton->click();
        set = true;
    });
    window->EditVirtualControlShow(1);
    ASSERT_TRUE(set);
    const QPointer<TeskWorkAreaWidget> overlay = window->workAreaOverlay();
    ASSERT_FALSE(overlay.isNull());
    ASSERT_TRUE(overlay->inCustomResizeMode());
    ASSERT_TRUE(spinUntil([&] { return overlay->isVisible() && overlay->windowHandle()->isExposed(); }, 20000));

    // The hint over the screen is a window of its own, and in the picture.
    QList<QRect> hints;
    for (QWidget *hint : overlay->findChildren<ChangeScreenNameTips *>())
        if (hint->isVisible())
            hints << hint->frameGeometry();
    // Inside the area's frame, clear of its dashed edge.
    auto inside = [&] {
        // The window starts 7 left of the area and 79 above it, so 15 and 87 into the window is 8
        // inside the area's left and top. Taking 17 off each side leaves 9 at the right and
        // bottom. The place is asked again on each call, because the drags move the window.
        const QRectF area = overlay->GetWorkArea();
        return QRect(placeOnServer(overlay) + QPoint(3 + 12, 75 + 12),
                     QSize(int(area.width()) - 17, int(area.height()) - 17))
            .intersected(screen->geometry());
    };
    // The overlap must exceed 10000 pixels. On an empty overlap differing() returns 0, and the
    // check for the closed dialog would pass without looking at anything.
    ASSERT_GT(dialogArea.intersected(inside()).width() * dialogArea.intersected(inside()).height(), 100 * 100)
        << "the area does not lie where the dialog was";

    QImage picture(screen->size(), QImage::Format_RGB32);
    // Black where nothing gets painted, so that a gap in the picture counts as a difference.
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        // The overlay paints in its own coordinates. Moving the origin to its place on the screen
        // makes the result line up with the reference picture.
        painter.translate(placeOnServer(overlay));
        ASSERT_TRUE(paintDesktopBehind(painter, overlay, overlay->rect()));
    }
    EXPECT_LT(differing(picture, before, dialogArea.intersected(inside()), hints), 0.05)
        << "the picture under the area holds the closed dialog";

    // What the screen shows inside the area: its picture under the grey.
    auto shows = [&] {
        // Painting on the copy detaches it, so the reference stays as it was. Grey at alpha 125
        // covers about half, 125 / 255 = 49%, which leaves the stripes far enough apart for the
        // threshold of 24.
        QImage grey = before;
        QPainter(&grey).fillRect(inside(), QColor(153, 153, 153, 125));
        return differing(screenNow(screen), grey, inside(), hints) < 0.05;
    };
    EXPECT_TRUE(spinUntil(shows, 20000)) << "the area shows something else than the screen under its grey";
    // A drag as the pointer makes it: a move at a time, each handled as it
    // comes, faster than the window manager places the window.
    for (const QPoint step : {QPoint(15, 9), QPoint(-24, -8)}) {
        SCOPED_TRACE(step.x());
        // Fixed before the press: 20 moves of (15, 9) end 300 right and 180 down. There dx - dy is
        // 120, 5 more than a multiple of 23, and the second drag's -320 is 2 away from one, so a
        // picture left at the old place would not match the stripes.
        const QPoint at = placeOnServer(overlay) + step * 20;
        const QPoint from = placeOnServer(overlay) + QPoint(overlay->width() / 2, overlay->height() / 2);
        // The local position stays the same through the whole drag, as for a window that follows
        // the pointer. The movement is told by the global position alone, which does not depend on
        // where Qt believes the window to be.
        const QPoint local(overlay->width() / 2, overlay->height() / 2);
        hover(overlay, local);
        auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
            QMouseEvent e(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
            QApplication::sendEvent(overlay, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int i = 1; i <= 20; ++i) {
            send(QEvent::MouseMove, from + step * i, Qt::LeftButton);
            // Lets the overlay repaint and the reports of its moves arrive between two steps, as
            // they would under a real pointer.
            QCoreApplication::processEvents();
        }
        send(QEvent::MouseButtonRelease, from + step * 20, Qt::NoButton);
        // The place is awaited before the picture: until the server has moved the window, inside()
        // would still describe the old spot.
        EXPECT_TRUE(spinUntil([&] { return placeOnServer(overlay) == at; }, 20000)) << "the area is not where the pointer took it";
        EXPECT_TRUE(spinUntil(shows, 20000)) << "the dragged area shows the screen where it was";
    }
    // The style sheet belongs to the whole application and would change the look of the tests that
    // follow.
    qApp->setStyleSheet(QString());
}

TEST_F(VirtualAreaWindow, TurnedCustomAreaSurvivesSaveAndLoad)
{
    tablet->m_DeviceAttributes.MaxX = 30000;
    tablet->m_DeviceAttributes.MaxY = 17000;
    record().TabletConfig.Orientation = 1;
    record().TabletConfig.PannelId = 5;
    CGlobalData::DisplayContentArray[0].Rotation = 1;
    tablet->SaveCustomVirtualWorkArea(400, 300, 600, 500);
    float x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(tablet->LoadCustomVirtualWorkArea(x, y, w, h));
    // The area as it reads back after one save, not the numbers passed in, is the base for
    // comparison: a conversion in the first save is not counted as drift.
    const QRectF first(x, y, w, h);
    for (int i = 0; i < 10; ++i) {
        window->RePaintTeskWorkArea(tablet.get(), true);
        TeskWorkAreaWidget *overlay = window->workAreaOverlay();
        ASSERT_TRUE(overlay);
        // Button 4 saves the area as the overlay shows it, without a drag. Each round thus goes
        // from the stored area to the turned overlay and back.
        window->onTeskWorkAreaWidgetButtonAction(0, 4);
        ASSERT_TRUE(tablet->LoadCustomVirtualWorkArea(x, y, w, h));
    }
    // Rounding that lost one unit per round would add up to 10 after ten rounds. A limit of 1.5
    // accepts a single rounding but no drift.
    EXPECT_NEAR(x, first.x(), 1.5);
    EXPECT_NEAR(y, first.y(), 1.5);
    EXPECT_NEAR(w, first.width(), 1.5);
    EXPECT_NEAR(h, first.height(), 1.5);
}

// ---- The dialog ----

TEST_F(VirtualAreaWindow, DialogPresetsCustomAndOpacity)
{
    tablet->m_DeviceAttributes.Width = 1000;
    tablet->m_DeviceAttributes.Height = 600;
    record().TabletConfig.PictureRect[0] = {20, 30, 200, 120};
    record().TabletConfig.PannelId = 3;
    EditVirtualControl dialog(window.get());
    EXPECT_EQ(dialog.size(), QSize(605, 495));
    dialog.InitPentablet(tablet.get(), false);
    short preset = 0;
    // Built from two corners, both included: the right edge is 50 + 250 - 1 = 299 and the bottom
    // 400 + 150 - 1 = 549.
    EXPECT_EQ(dialog.GetWorkRect(preset), QRect(QPoint(50, 400), QPoint(299, 549)));
    EXPECT_EQ(preset, 3);
    auto *picture = dialog.findChild<TeskUISelectAreaWidget *>();
    expectPartOf(checkedScreenOf(*picture), dialog.pictureWorkRect(), QRectF(0.05, 2.0 / 3, 0.25, 0.25), 3);

    Ui::EditVirtualControl *f = dialog.form();
    EXPECT_EQ(f->EditVirtualControlCMB->count(), 6);
    f->EditVirtualControlCLRB7->click();
    EXPECT_FLOAT_EQ(dialog.opacity(), 0.7f); // a colour leaves the opacity
    f->EditVirtualControllineEdit->clear();
    // Typed as keys, so the field's own edit signals run. 7 is taken as a percentage and becomes
    // 0.07, and the sheet keeps the colour chosen just before.
    QTest::keyClicks(f->EditVirtualControllineEdit, "7");
    EXPECT_EQ(dialog.findChild<TeskUISelectAreaWidget *>()->yellowWidget()->styleSheet(),
              "background-color:rgba(0, 85, 254,0.07);border:0px;");
    EXPECT_FLOAT_EQ(dialog.opacity(), 0.07f);
    const QValidator *v = f->EditVirtualControllineEdit->validator();
    for (const char *ok : {"0", "100", "55%"}) {
        // validate() takes the string by reference and may change it, so it needs a variable of
        // its own.
        QString s = ok;
        int pos = 0;
        EXPECT_EQ(v->validate(s, pos), QValidator::Acceptable) << ok;
    }
    for (const char *bad : {"101", "-5"}) {
        QString s = bad;
        int pos = 0;
        // Invalid, not Intermediate: the field refuses such text while it is being typed instead
        // of waiting for more.
        EXPECT_EQ(v->validate(s, pos), QValidator::Invalid) << bad;
    }

    // Custom with nothing stored: a centred half, stored at once.
    EXPECT_FALSE(dialogpos::Exists() && dialogpos::ReadFloat(kKey, "PannelW") != 0);
    f->EditVirtualControlRadioButton2->click();
    // Half of 1000 x 600 is 500 x 300, centred at (1000 - 500) / 2 = 250 and (600 - 300) / 2 =
    // 150. Choosing Custom is enough to store it; SET is not pressed here.
    EXPECT_EQ(dialog.GetWorkRect(preset), QRect(250, 150, 500, 300));
    float x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(tablet->LoadCustomVirtualWorkArea(x, y, w, h));
    EXPECT_EQ(QRectF(x, y, w, h), QRectF(250, 150, 500, 300));
}

} // namespace
