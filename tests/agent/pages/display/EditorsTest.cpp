// The two area editors with their real widgets offscreen: typed, dragged and
// clicked areas, and the work area taken with two taps of the pen.

#include "MappingFixture.h"

#include "agent/functions/MyLrc.h"
#include "agent/pages/display/PreferencesMapping.h"
#include "agent/pages/display/QRubber.h"
#include "agent/pages/display/ScreenSettingWidget.h"
#include "agent/pages/display/SelectScreenArea.h"
#include "agent/pages/display/WorkAreaSettingWidget.h"
#include "agent/pages/display/WorkareaSettingDlg.h"
#include "quillmere_display_autogen/include/ui_PreferencesMapping.h"
#include "quillmere_display_autogen/include/ui_ScreenSettingWidget.h"
#include "quillmere_display_autogen/include/ui_WorkAreaSettingWidget.h"
#include "quillmere_display_autogen/include/ui_WorkareaSettingDlg.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {

// One user action of a table case. Type uses box and value, Drag and Overlay use from and to. The
// box is a pointer to a member of the form, so the table can name a spin box before any editor
// exists.
struct Step
{
    enum Kind { Type, Drag, Overlay } kind;
    QSpinBox *Ui::ScreenSettingWidget::*box = nullptr;
    int value = 0;
    QPoint from, to;   // drag: selector pixels; overlay: global pixels, in click order
};

QRect boxes(const ScreenSettingWidget &w)
{
    const Ui::ScreenSettingWidget *f = w.form();
    return QRect(f->spinBox_SX->value(), f->spinBox_SY->value(), f->spinBox_SW->value(), f->spinBox_SH->value());
}

void drag(QWidget *selector, QPoint from, QPoint to)
{
    QTest::mousePress(selector, Qt::LeftButton, Qt::NoModifier, from);
    // Made by hand so that the event says what a real drag says: no button caused the move, the
    // left one is held during it. The positions are in the selector's own pixels, and sendEvent()
    // has the move handled before the release follows.
    QMouseEvent move(QEvent::MouseMove, to, selector->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(selector, &move);
    QTest::mouseRelease(selector, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace

TEST(ScreenEditor, TypedDraggedAndClickedAreas)
{
    struct Case
    {
        const char *name;
        QList<QRect> screens;  // desktop first
        QRect start;
        Step step;
        QRect expected;        // (x, y, w, h)
    };
    const QList<QRect> two = {QRect(0, 0, 3840, 1080), QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    // The desktop starts at -1920 here, so its right edge lies at 1920 and not at its width of
    // 3840. Cases on this layout fail if an origin of 0 is assumed.
    const QList<QRect> leftOfMain = {QRect(-1920, 0, 3840, 1080), QRect(-1920, 0, 1920, 1080), QRect(0, 0, 1920, 1080)};
    using F = Ui::ScreenSettingWidget;
    // Typed values give way at the desktop's edge in two ways. A typed position shortens the size:
    // X 3000 of 3840 leaves W 840, and X 5000 stops at the last column, 1919, with W 1. A typed
    // size moves the position: W 1500 against the right edge 1920 gives X 420, and H 800 of 1080
    // gives Y 280.
    const Case cases[] = {
        {"typed X past the right shortens W", two, QRect(0, 0, 1920, 1080), {Step::Type, &F::spinBox_SX, 3000, {}, {}},
         QRect(3000, 0, 840, 1080)},
        {"typed W past the right moves X", leftOfMain, QRect(1000, 0, 500, 1080), {Step::Type, &F::spinBox_SW, 1500, {}, {}},
         QRect(420, 0, 1500, 1080)},
        {"typed X at the last column leaves W 1", leftOfMain, QRect(0, 0, 1000, 1080),
         {Step::Type, &F::spinBox_SX, 5000, {}, {}}, QRect(1919, 0, 1, 1080)},
        {"typed H past the bottom moves Y", two, QRect(0, 500, 100, 100), {Step::Type, &F::spinBox_SH, 800, {}, {}},
         QRect(0, 280, 100, 800)},
        {"a drag over the right half", two, QRect(0, 0, 100, 100), {Step::Drag, nullptr, 0, QPoint(260, 0), QPoint(519, 145)},
         QRect(1920, 0, 1920, 1080)},
        {"a drag past the edges stops at them", leftOfMain, QRect(0, 0, 100, 100),
         {Step::Drag, nullptr, 0, QPoint(260, 10), QPoint(900, 900)}, QRect(0, 73, 1920, 1006)},
        {"a press and a move without displacement", two, QRect(0, 0, 100, 100),
         {Step::Drag, nullptr, 0, QPoint(1, 1), QPoint(1, 1)}, QRect(3840 / 520, 1080 / 146, 3840 / 520, 1080 / 146)},
        {"overlay corners in order", leftOfMain, QRect(0, 0, 100, 100),
         {Step::Overlay, nullptr, 0, QPoint(-1800, 100), QPoint(-1000, 700)}, QRect(-1800, 100, 801, 601)},
        {"overlay corners in reverse order", leftOfMain, QRect(0, 0, 100, 100),
         {Step::Overlay, nullptr, 0, QPoint(-1000, 700), QPoint(-1800, 100)}, QRect(-1800, 100, 801, 601)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScreenSettingWidget editor;
        QRect screens[kDisplayEntries];
        for (int i = 0; i < c.screens.size(); ++i)
            screens[i] = c.screens[i];
        // Entry 0 is the whole desktop, so the number of monitors is one less than the entries: 3
        // rectangles give n = 2.
        int n = c.screens.size() - 1;
        editor.InitUI(screens, n, QRect(c.start.x(), c.start.y(), c.start.width(), c.start.height()), nullptr);
        // Both layouts are 3840 x 1080 in all: at a width of 520 the height is 1080 * 520 / 3840 =
        // 146.25, cut to 146.
        EXPECT_EQ(editor.rubber()->size(), QSize(520, 146));
        switch (c.step.kind) {
        case Step::Type:
            (editor.form()->*(c.step.box))->setValue(c.step.value);
            break;
        case Step::Drag:
            // Selector pixels count inclusively and scale by 3840 / 520 and 1080 / 146. From 260
            // to 519 are 260 pixels, so X and W are both 1920 before the desktop's origin is
            // added. In the drag past the edges the end stops at (519, 145): Y is 10 * 1080 / 146
            // = 73, and H is 136 * 1080 / 146 = 1006. A move that stays on one pixel still selects
            // that pixel, 7 by 7.
            drag(editor.rubber(), c.step.from, c.step.to);
            break;
        case Step::Overlay: {
            QPointer<SelectScreenArea> overlay;
            // Moves the area's corner onto the left monitor, which is screen 1 in this layout;
            // from the starting X of 0 it would lie on screen 2.
            editor.form()->spinBox_SX->setValue(-1920);
            QTest::mouseClick(editor.form()->btn_selectscreenarea, Qt::LeftButton);
            // The overlay is a window of its own and not a child of the editor, so it is looked
            // for among the top-level widgets. The QPointer turns null when it is deleted.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *o = qobject_cast<SelectScreenArea *>(w))
                    overlay = o;
            ASSERT_TRUE(overlay);
            // Screen 1 holds the corner: the overlay covers it.
            EXPECT_EQ(overlay->geometry(), QRect(-1920, 0, 1920, 1080));
            // The case gives global points and QTest wants local ones: with the overlay at (-1920,
            // 0), the point (-1800, 100) becomes (120, 100). Both corners belong to the area, so
            // -1800 to -1000 is 801 wide, in either order of clicks.
            QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, overlay->mapFromGlobal(c.step.from));
            QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, overlay->mapFromGlobal(c.step.to));
            // A deleteLater() waits for an event loop, which this test does not run, so the
            // deletion is carried out here.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(overlay);  // closed and deleted
            break;
        }
        }
        EXPECT_EQ(boxes(editor), c.expected);
        // The area is drawn where the boxes put it, whichever way it came.
        if (c.step.kind != Step::Drag) {
            // One pixel of slack on each side allows for rounding when desktop units become
            // selector pixels.
            EXPECT_TRUE(editor.rubber()->geometry().adjusted(-1, -1, 1, 1).contains(editor.areaPictureRect()));
        }
    }
}

TEST(ScreenEditor, EscapeOnTheOverlayAndAClickWithoutAMoveChangeNothing)
{
    ScreenSettingWidget editor;
    QRect screens[kDisplayEntries] = {QRect(0, 0, 5760, 1080), QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080),
                                      QRect(3840, 0, 1920, 1080)};
    int n = 3;
    editor.InitUI(screens, n, QRect(4000, 100, 800, 600), nullptr);
    // Press and release with no move event between them: unlike the drag without displacement
    // above, this selects nothing.
    QTest::mouseClick(editor.rubber(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(boxes(editor), QRect(4000, 100, 800, 600));

    QTest::mouseClick(editor.form()->btn_selectscreenarea, Qt::LeftButton);
    QPointer<SelectScreenArea> overlay;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *o = qobject_cast<SelectScreenArea *>(w))
            overlay = o;
    ASSERT_TRUE(overlay);
    // The corner lies on the third screen: the overlay covers the desktop.
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 5760, 1080));
    // Gives the first of the two corners, so that Escape comes in the middle of a selection and
    // has half an area to throw away.
    QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::keyClick(overlay, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(overlay);
    EXPECT_EQ(boxes(editor), QRect(4000, 100, 800, 600));
}

TEST(WorkAreaEditor, TypedAndDraggedAreasStayOnTheTablet)
{
    WorkAreaSettingWidget editor;
    editor.InitUI(QRect(0, 0, 100, 60), QRectF(10, 10, 50, 30), QRect(40, 60, 200, 120), QString(), 0);
    const Ui::WorkAreaSettingWidget *f = editor.form();
    // The tablet of 100 x 60 is drawn 200 x 120, two pixels to a unit. The area at (10, 10) of 50
    // x 30 therefore lies 20 pixels in from the surface's corner and is 100 x 60 large.
    EXPECT_EQ(editor.tabletPictureRect(), QRect(180, 60, 200, 120));
    EXPECT_EQ(editor.areaPictureRect(), QRect(200, 80, 100, 60));
    // The same rules as for the screen: W 95 of 100 moves X to 5, then X 200 stops at 99 and
    // leaves W 1.
    f->spinBox_TW->setValue(95);
    EXPECT_EQ(editor.GetWorkRect(), QRect(5, 10, 95, 30));
    f->spinBox_TX->setValue(200);
    EXPECT_EQ(editor.GetWorkRect(), QRect(99, 10, 1, 30));
    // Back at two pixels to a unit: (20, 12) is (10, 6), and the 100 x 60 pixels from there to
    // (119, 71), both ends counted, are 50 x 30.
    drag(editor.rubber(), QPoint(20, 12), QPoint(119, 71));
    EXPECT_EQ(editor.GetWorkRect(), QRect(10, 6, 50, 30));
    // An area from the pen is shown as it comes, each value clamped alone.
    editor.SetWorkRect(QRectF(80, 10, 150, 30));
    // The width of 150 is cut to 100 and X stays 80; the typed boxes' rule of moving X does not
    // apply on this path.
    EXPECT_EQ(editor.GetWorkRect(), QRect(80, 10, 100, 30));

    WorkAreaSettingWidget large;
    large.InitUI(QRect(0, 0, 100, 60), QRectF(0, 0, 100, 60), QRect(1, 1, 5, 5),
                 QStringLiteral(":/image/Res/DisplayTabletZiruz_mapping.png"), 1);
    EXPECT_EQ(large.form()->lab_workareawidget_bg->geometry(), QRect(57, 2, 427, 269));
    EXPECT_TRUE(large.pictureRect().contains(large.tabletPictureRect()));
}

// The editor draws the area on the surface of the picture it shows, at that
// picture's scale, and a drag over the surface reads back through the same
// rectangle: a quarter of the tablet covers a quarter of the drawn surface
// and the whole tablet all of it, for every drawing and turn.
TEST(WorkAreaEditor, TheAreaLiesOnTheSurfaceOfThePictureShown)
{
    const char *const pictures[] = {":/image/Res/PenTablet_mapping.png", ":/image/Res/PenTabletBrisk_mapping.png",
                                    ":/image/Res/DisplayTabletZiruz_mapping.png", ":/image/Res/RPX1612_mapping.png"};
    for (const char *path : pictures) {
        for (short rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(std::string(path) + " turned " + std::to_string(rotation));
            // An odd rotation turns the tablet by a quarter, so its sides change places: 1000 x
            // 625 becomes 625 x 1000.
            const int TW = rotation % 2 ? 625 : 1000, TH = rotation % 2 ? 1000 : 625;
            const QRect tablet(0, 0, TW, TH);
            WorkAreaSettingWidget editor;
            editor.resize(555, 365);
            editor.InitUI(tablet, QRectF(0, 0, TW / 2, TH / 2), QRect(42, 104, 161, 100), QString::fromLatin1(path),
                          rotation);
            const QRect picture = editor.pictureRect();
            const QRect surface = editor.tabletPictureRect();
            ASSERT_FALSE(picture.isEmpty());
            EXPECT_TRUE(picture.contains(surface));
            // The surface is the drawing's screen or pad, not its frame.
            EXPECT_LT(surface.width() * surface.height(), picture.width() * picture.height() * 9 / 10);
            // The rubber covers exactly the surface, so a position in the drag below is also a
            // position on the drawn tablet.
            EXPECT_EQ(editor.rubber()->geometry(), surface);

            const QRect quarter = editor.areaPictureRect();
            EXPECT_EQ(quarter.topLeft(), surface.topLeft());
            // The slack of one pixel takes in rounding and the integer halves above: 625 / 2 is
            // 312, slightly less than half.
            EXPECT_NEAR(quarter.width(), surface.width() / 2.0, 1.0);
            EXPECT_NEAR(quarter.height(), surface.height() / 2.0, 1.0);

            editor.SetWorkRect(QRectF(0, 0, TW, TH));
            EXPECT_EQ(editor.areaPictureRect(), surface);

            // A drag over the whole surface (from its first pixel inside the
            // corner: QTest reads (0, 0) as the centre) is the whole tablet
            // again, within two picture pixels.
            drag(editor.rubber(), QPoint(1, 1), QPoint(surface.width() - 1, surface.height() - 1));
            const QRect dragged = editor.GetWorkRect();
            // Tablet units per picture pixel, the finest step a drag can make. On a surface 250
            // wide, px would be 4: the left edge may be off by 5 units and the right by 9.
            // QRect::right() is the last column inside, hence the + 1 below.
            const double px = double(TW) / surface.width(), py = double(TH) / surface.height();
            EXPECT_NEAR(dragged.left(), 0, px + 1);
            EXPECT_NEAR(dragged.top(), 0, py + 1);
            EXPECT_NEAR(dragged.right() + 1, TW, 2 * px + 1);
            EXPECT_NEAR(dragged.bottom() + 1, TH, 2 * py + 1);
        }
    }
}

namespace {

// A mapping page on the fixture's tablet, with a caption window in CGlobalData::Show_Info. The
// tests feed pen reports straight into the tablet's SetAreaAction() while the page's dialog is
// open.
class PenCapture : public MappingTest
{
protected:
    void SetUp() override
    {
        MappingTest::SetUp();
        setTabletSize(1000, 1000);
        caption = std::make_unique<MyLrc>();
        CGlobalData::Show_Info = caption.get();
        page = std::make_unique<PreferencesMapping>();
        page->InitTablet(tablet.get(), false);
        // Forgets the commands sent while the page was set up, so that the lists compared below
        // hold the capture's own.
        clearSent();
    }
    void TearDown() override
    {
        // The page goes while the caption it may use still exists, and the global pointer is
        // cleared before the caption is deleted.
        page.reset();
        CGlobalData::Show_Info = nullptr;
        caption.reset();
        MappingTest::TearDown();
    }
    static TabletDataEX tap(uint32_t x, uint32_t y)
    {
        TabletDataEX r;
        r.wFlags = 0x01;
        r.bBtnMask = 1;
        r.bBtnDown = 1;
        r.nX = x;
        r.nY = y;
        return r;
    }
    // Runs "Define Portion" with `inside` run once the dialog is up.
    void definePortion(std::function<void(WorkareaSettingDlg *)> inside)
    {
        // Choosing the entry opens the dialog and does not return until it closes, so the test's
        // steps are queued from the signal and run in the dialog's own event loop. They must end
        // by closing the dialog, or the call never returns. With the dialog as context, the timer
        // is dropped if the dialog dies first.
        QObject::connect(page.get(), &PreferencesMapping::editorOpened, page.get(), [inside](QWidget *dialog) {
            QTimer::singleShot(0, dialog, [dialog, inside] { inside(static_cast<WorkareaSettingDlg *>(dialog)); });
        });
        page->form()->comb_tablet->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // the slot is called directly.
        page->on_comb_tablet_activated(1);
    }

    std::unique_ptr<MyLrc> caption;
    std::unique_ptr<PreferencesMapping> page;
};

} // namespace

TEST_F(PenCapture, TwoTapsFillTheBoxesAndTheModeEndsEveryWay)
{
    QRect shown;
    bool waitingBetween = false;
    definePortion([&](WorkareaSettingDlg *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btn_setworkarea")), Qt::LeftButton);
        // Read between the button and the first tap: the dialog waits and the tablet's flag is up
        // at the same time.
        waitingBetween = dialog->waitingForPen() && tablet->m_bSetAreaMode.load() == 1;
        TabletDataEX first = tap(1000, 2000), second = tap(5080, 7112);
        tablet->SetAreaAction(first);
        tablet->SetAreaAction(second);
        // Lets anything the taps have queued reach the dialog before its boxes are read.
        QApplication::processEvents();
        const Ui::WorkAreaSettingWidget *f = dialog->findChild<WorkAreaSettingWidget *>()->form();
        shown = QRect(f->spinBox_TX->value(), f->spinBox_TY->value(), f->spinBox_TW->value(), f->spinBox_TH->value());
        dialog->form()->btn_ok->click();
    });
    EXPECT_TRUE(waitingBetween);
    EXPECT_EQ(shown, QRect(19, 39, 80, 100));
    EXPECT_EQ(workArea(), QRectF(19, 39, 80, 100));
    // One command turns the mode on and two turn it off; the cancelled rounds below, with a single
    // tap, show just one off.
    EXPECT_EQ(mouseCommands(), (QList<QPair<int, int>>{{9, 1}, {9, 0}, {9, 0}}));
    EXPECT_EQ(tablet->m_bSetAreaMode.load(), 0);

    // Cancel, and Escape, while waiting: the mode ends, the flag is cleared,
    // the caption closed and the area kept.
    for (int key : {0, int(Qt::Key_Escape)}) {
        clearSent();
        // The handler of the previous definePortion() is still connected to the page; left there,
        // it would run in the new dialog too and press OK.
        QObject::disconnect(page.get(), &PreferencesMapping::editorOpened, nullptr, nullptr);
        definePortion([&](WorkareaSettingDlg *dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btn_setworkarea")), Qt::LeftButton);
            // With no text for the current language the caption has nothing to show, so its being
            // hidden is accepted then.
            EXPECT_TRUE(caption->isVisible() || CGlobalData::LanguageText(QStringLiteral("PreferMapping.TabeltHelpInfo1")).isEmpty());
            // Only one of the two taps is given, so the capture is still half done when the dialog
            // closes.
            TabletDataEX first = tap(1000, 2000);
            tablet->SetAreaAction(first);
            if (key)
                QTest::keyClick(dialog, Qt::Key(key));
            else
                dialog->form()->btn_cancel->click();
        });
        EXPECT_EQ(workArea(), QRectF(19, 39, 80, 100));
        EXPECT_EQ(mouseCommands(), (QList<QPair<int, int>>{{9, 1}, {9, 0}}));
        EXPECT_EQ(tablet->m_bSetAreaMode.load(), 0);
        EXPECT_FALSE(caption->isVisible());
    }
}

TEST_F(PenCapture, TheDeviceLeavingWhileWaitingTouchesNothingOfIt)
{
    definePortion([&](WorkareaSettingDlg *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btn_setworkarea")), Qt::LeftButton);
        // The order is the point of the test: the device object is gone before the dialog that
        // waits for its pen is closed, so closing has to manage without it. OnHideDialog() also
        // ends the dialog's event loop and lets definePortion() return.
        tablet->m_DeviceList.clear();
        tablet.reset();  // the removal deletes the device object
        page->OnHideDialog();  // ... and the window closes the page's dialogs
        (void)dialog;
    });
    EXPECT_EQ(mouseCommands(), (QList<QPair<int, int>>{{9, 1}, {9, 0}}));
    EXPECT_EQ(page->Tablet(), nullptr);
}
