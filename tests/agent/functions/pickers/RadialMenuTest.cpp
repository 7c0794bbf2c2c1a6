// The radial menu: the ring's hit test and repaints, items run through the
// executor and the menu closing or staying, the drag handle, Escape, the
// labels, and the close button's report for the device's slot.

#include "AssignmentFixture.h"
#include "tests/agent/functions/ActionFixture.h"
#include "tests/agent/functions/ExecutorFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/functions/pickers/RadialDialog.h"
#include "agent/functions/pickers/RadialWidget.h"
#include "agent/widgets/TextWidgets.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>

namespace quill::test {
namespace {

// The ring is 400 across here, so (200, 200) is its centre and y grows downwards. Sectors run
// clockwise from 0, just above the left axis, to 7, just below it. The dead centre includes a
// distance of 27 but not 28: (219, 219) is about 26.9 away and gives -1. A point on a diagonal
// goes to the sector nearer the vertical axis, so (100, 100) is 1 and not 0.
TEST(RadialRing, HitTest)
{
    struct Case
    {
        int x, y;
        int sector;
    };
    const Case cases[] = {
        {0, 200, 0},   {30, 200, 0},   // left
        {200, 0, 1},   {200, 100, 1},  // above: dx = 0 is safe
        {400, 200, 4}, {260, 200, 4},  // right
        {200, 400, 6}, {200, 300, 6},  // below
        {200, 200, -1}, {227, 200, -1}, {200, 173, -1}, {219, 219, -1}, // the dead centre
        {228, 200, 4},                 // just outside it
        // Borders between sectors: the diagonals and the axes' neighbours.
        {100, 100, 1}, {300, 100, 2}, {300, 300, 5}, {100, 300, 6},
        {0, 199, 0}, {0, 201, 7}, {199, 0, 1}, {201, 0, 2},
        {400, 199, 3}, {400, 201, 4}, {199, 400, 6}, {201, 400, 5},
        {150, 100, 1}, {100, 150, 0}, {250, 100, 2}, {300, 150, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RadialWidget::HitSector(200.0, c.x, c.y), c.sector) << c.x << "," << c.y;
}

// Sends the move straight to the ring, so the real pointer plays no part. Events are processed
// before returning because a repaint asked for by update() is only posted; without that,
// paintCount() could be read too early.
void moveTo(QWidget *ring, int x, int y)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(ring, &move);
    QApplication::processEvents();
}

// Sends a press without a release, which is enough: an item runs, and the menu may close, on the
// press alone.
void pressAt(QWidget *ring, int x, int y)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ring, &press);
    QApplication::processEvents();
}

TEST(RadialRing, RepaintsOnlyWhenTheSectorChanges)
{
    RadialWidget ring;
    ring.show();
    // The first exposure brings paints of its own. They have to be over before the count is taken,
    // or they would be mistaken for repaints caused by a move.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&ring));
    QApplication::processEvents();
    moveTo(&ring, 150, 100);
    const int first = ring.paintCount();
    EXPECT_EQ(ring.currentSector(), 1);
    EXPECT_EQ(ring.state(), 1);
    // Both points stay in sector 1: from the centre they are 40 left and 140 up, then 80 left and
    // 160 up, so more up than left each time. The count must therefore stand still.
    moveTo(&ring, 160, 60);
    moveTo(&ring, 120, 40);
    EXPECT_EQ(ring.paintCount(), first);
    moveTo(&ring, 250, 100);
    EXPECT_EQ(ring.currentSector(), 2);
    EXPECT_GT(ring.paintCount(), first);

    // Leaving must drop the hover as well as the state, otherwise the ring would go on showing a
    // sector the pointer has left.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&ring, &leave);
    EXPECT_EQ(ring.state(), 0);
    EXPECT_EQ(ring.lastHover(), RadialWidget::kNone);
}

// Opens a menu on a set with items 0, 1, 4 and 5 filled and the others left as they are made.
// Calls to the executor land in `sink` instead of posting keys. The dialog keeps the pointer to
// `set`, reads it again in RelashLabel and writes the pin into it, so `set` has to outlive the
// dialog.
class RadialMenu : public ::testing::Test
{
protected:
    RadialMenu()
    {
        setActionSink(&sink);
        set = std::make_unique<tagRadialSetNode>();
        // The string's fields are split by bars: the name comes second, the keys as text third and
        // the key codes fourth. The number after each colon is the one posted, here 55 and 8.
        putKey(set->Items[0].node, 2, 2, "2|Copy|Command+c|16777250:55+67:8");
        putKey(set->Items[1].node, 5, 505, "");
        putKey(set->Items[4].node, 2, 2, "2||Shift+Command+abcdef|16777248:56");
        putKey(set->Items[5].node, 2, 2, "2");
        // This lock belongs to one item and keeps the menu open after that item runs. The set's
        // own lock pins the menu for every item.
        set->Items[1].lock = 1;
        dialog = std::make_unique<RadialDialog>();
        dialog->SetTabletId(0);
        // Init also shows the menu; no test calls show().
        dialog->Init(set.get());
        ring = dialog->findChild<RadialWidget *>(QStringLiteral("radialwidget"));
    }
    ~RadialMenu() override
    {
        // The dialog goes first, while the sink and the set it uses still exist. The sink and the
        // close handler are process-wide, so they are cleared lest the next test reach a member or
        // a captured local that is gone.
        dialog.reset();
        setActionSink(nullptr);
        RadialDialog::SetCloseHandler(nullptr);
    }

    FunctionTexts texts;
    RecordingSink sink;
    std::unique_ptr<tagRadialSetNode> set;
    std::unique_ptr<RadialDialog> dialog;
    // A child of the dialog and owned by it, so it must not be used once the dialog is reset.
    RadialWidget *ring = nullptr;
};

TEST_F(RadialMenu, AnItemRunsPressedAndReleasedThenCloses)
{
    EXPECT_TRUE(dialog->isVisible());
    pressAt(ring, 20, 170); // sector 0
    const QString copy = QStringLiteral("2|Copy|Command+c|16777250:55+67:8");
    // The two calls differ only in the fourth value, true for the press and false for the release.
    // The item's string reaches the executor unchanged.
    EXPECT_EQ(sink.keys, (QList<KeyCall>{{2, 2, copy, true, false}, {2, 2, copy, false, false}}));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(RadialMenu, AnItemPostsItsKeysDownAndUp)
{
    setActionSink(nullptr); // the executor's own runners
    Trace trace;
    TraceSink keys(trace);
    TraceSleeper sleeps;
    sleeps.trace = &trace;
    platform::setEventSink(&keys);
    devicelink::setSleeper(&sleeps);
    // This press takes the same way as in the test before, but with no action sink set the
    // executor turns the string into key events, which `keys` writes into the trace.
    pressAt(ring, 20, 170);
    // Both globals point at locals of this test, so they are cleared before those go out of scope.
    devicelink::setSleeper(nullptr);
    platform::setEventSink(nullptr);
    // The trace is shared with the sleeper, so only entries made of a key number and v or ^ are
    // kept. The modifier 55 has to go down first and come up last, around key 8.
    QStringList posted = trace.entries.filter(QRegularExpression(QStringLiteral("^[0-9]+[v^]$")));
    EXPECT_EQ(posted.join(QLatin1Char(' ')), QStringLiteral("55v 8v 8^ 55^"));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(RadialMenu, PinnedOrKeepOpenItemsStay)
{
    pressAt(ring, 150, 60); // sector 1 keeps the menu open
    EXPECT_EQ(sink.keys.size(), 2);
    EXPECT_TRUE(dialog->isVisible());

    // BtnLock_2 pins the menu and BtnLock, shown while it is pinned, releases it. Item 0 has no
    // lock of its own, so the same press at (20, 170) leaves the menu open when pinned and closes
    // it afterwards.
    dialog->findChild<QPushButton *>(QStringLiteral("BtnLock_2"))->click();
    EXPECT_EQ(set->lock, 1);
    EXPECT_FALSE(dialog->findChild<QPushButton *>(QStringLiteral("BtnLock"))->isHidden());
    pressAt(ring, 20, 170);
    EXPECT_TRUE(dialog->isVisible());

    dialog->findChild<QPushButton *>(QStringLiteral("BtnLock"))->click();
    EXPECT_EQ(set->lock, 0);
    pressAt(ring, 20, 170);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(RadialMenu, EscapeAndTheDeadCentreDoNothing)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // An ordinary QDialog closes on Escape; the menu has to stay open.
    QApplication::sendEvent(dialog.get(), &escape);
    EXPECT_TRUE(dialog->isVisible());
    pressAt(ring, 200, 200);
    EXPECT_TRUE(sink.keys.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(RadialMenu, TheDragHandleMovesTheMenuAndRunsNothing)
{
    auto *handle = dialog->findChild<QPushButton *>(QStringLiteral("Button_switch"));
    const QPoint before = dialog->pos();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // A drag in Qt's terms: the event's own button is none while the left one is listed as held.
    // From (10, 10) to (40, 25) is 30 right and 15 down, the distance the whole menu has to
    // travel.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 25), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(40, 25));
    EXPECT_EQ(dialog->pos(), before + QPoint(30, 15));
    EXPECT_TRUE(sink.keys.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(RadialMenu, Labels)
{
    auto label = [this](int i) { return dialog->itemLabel(i)->text(); };
    EXPECT_EQ(label(0), QStringLiteral("Copy"));
    EXPECT_EQ(label(1), QStringLiteral("Function 505"));
    // The full text would be Shift+Ctrl+abcdef, 17 characters, so the last two are dropped. Only a
    // single letter is turned into its capital, so abcd stays small.
    EXPECT_EQ(label(4), QStringLiteral("Shift+Ctrl+abcd")); // unnamed: its keys as shown, cut to 15
    EXPECT_EQ(label(5), QString());                         // a short string's fields read empty
    EXPECT_TRUE(label(2).isEmpty());                        // id 0 is no function
    EXPECT_EQ(dialog->form() != nullptr, true);

    putKey(set->Items[2].node, 5, 515, ""); // undo is not offered in the radial menu
    putKey(set->Items[3].node, 6, 601, "6|1|Notes|/x");
    // The labels do not follow the set by themselves; changed items show only after this call.
    // Item 3 is then labelled by its id although its string carries the name Notes.
    dialog->RelashLabel();
    EXPECT_TRUE(label(2).isEmpty());
    EXPECT_EQ(label(3), QStringLiteral("Function 601"));
}

// An unnamed key stroke is labelled with its keys as the rest of the agent
// shows them on Linux (the pickers, the remote's page): Command is Ctrl,
// Option Alt, Control Super, a letter key its capital.
TEST_F(RadialMenu, AnUnnamedKeyStrokeNamesItsKeysAsThisSystemDoes)
{
    // The label is built from the third field, chord by chord at the commas. The last case has a
    // name in the second field, which wins over its keys.
    const struct
    {
        const char *data;
        const char *label;
    } cases[] = {
        {"2||Shift+Command+z|16777248:56+16777250:55+90:6", "Shift+Ctrl+Z"},
        {"2||Option+Control+f5|16777251:58+16777249:59+16777268:96", "Alt+Super+F5"},
        {"2||Command+c,Command+v|16777250:55+67:8,16777250:55+86:9", "Ctrl+C,Ctrl+V"},
        {"2|Paste twice|Command+v,Command+v|16777250:55+86:9", "Paste twice"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data);
        putKey(set->Items[0].node, 2, 2, c.data);
        dialog->RelashLabel();
        EXPECT_EQ(dialog->itemLabel(0)->text(), QString::fromUtf8(c.label));
    }
}

// In the agent's look (18-pixel bold labels), every label shows its whole
// name inside its own sector of the ring: a short name at full size, a long
// one wrapped or smaller, never cut or elided.
TEST(RadialLabels, ShowTheirWholeNameInsideTheirOwnSector)
{
    FunctionTexts texts;
    // The font and the style sheet belong to the whole application. The font is kept here and both
    // are put back at the end, so that later tests measure with the usual look.
    const QFont appFont = QApplication::font();
    useApplicationFont();
    useAgentLook();
    const QStringList names = {QStringLiteral("Copy"),          QStringLiteral("Open Settings"),
                               QStringLiteral("Gypsy jpg"),     QStringLiteral("Bildschirmtastatur anzeigen"),
                               QStringLiteral("Undo"),          QStringLiteral("Precision Mode"),
                               QStringLiteral("Shift+Ctrl+Alt"), QStringLiteral("Pan/Scroll")};
    tagRadialSetNode set;
    // Each item takes its name by index, so `names` needs at least kRadialItemCount entries. The
    // entry at 6 is overwritten just below by the unnamed chord.
    for (int i = 0; i < kRadialItemCount; ++i)
        putKey(set.Items[i].node, 2, 2, QStringLiteral("2|%1|Command+c|16777250:55+67:8").arg(names[i]).toUtf8().constData());
    // An unnamed keystroke shows its keys, up to 15 characters.
    putKey(set.Items[6].node, 2, 2, "2||Shift+Command+z|16777248:56+16777250:55+90:6");
    auto dialog = std::make_unique<RadialDialog>();
    dialog->Init(&set);
    auto *ring = dialog->findChild<RadialWidget *>(QStringLiteral("radialwidget"));
    const double radius = ring->width() / 2.0;
    for (int i = 0; i < kRadialItemCount; ++i) {
        WholeTextLabel *label = dialog->itemLabel(i);
        const QString whole = i == 6 ? QStringLiteral("Shift+Ctrl+Z") : names[i];
        EXPECT_EQ(label->text(), whole);
        // QLabel::text() is not virtual, so the cast reaches the text really drawn, while the
        // label's own text() gives the whole name. The drawn one may hold zero-width spaces
        // (U+200B) as places to break a line, and these are taken out before comparing.
        const QString shown = static_cast<QLabel *>(label)->text();
        EXPECT_EQ(QString(shown).remove(QChar(0x200B)), whole) << "not elided";
        const QRect ink = QFontMetrics(label->font())
                              .boundingRect(label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap, shown);
        EXPECT_TRUE(label->contentsRect().contains(ink)) << qPrintable(whole) << " needs " << ink.width() << "x"
                                                         << ink.height();
        // The label's corners (in ring coordinates) lie in its sector.
        const QRect box(label->mapTo(ring, QPoint(0, 0)), label->size());
        // A sector's wedge and the ring's disc are both convex, so when the four corners lie
        // inside them the whole box does.
        for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
            EXPECT_EQ(RadialWidget::HitSector(radius, corner.x(), corner.y()), i) << qPrintable(whole);
            // HitSector does not check the outer edge: in the hit test above, (0, 199) lies
            // slightly more than 200 from the centre and still gets sector 0. The distance
            // therefore needs a check of its own.
            EXPECT_LT(std::hypot(corner.x() - radius, corner.y() - radius), radius) << qPrintable(whole);
        }
    }
    EXPECT_EQ(dialog->itemLabel(0)->shownPixelSize(), 18) << "a short name keeps the full size";
    EXPECT_GE(dialog->itemLabel(6)->shownPixelSize(), 14) << "a chord breaks after a plus sign";
    dialog.reset();
    qApp->setStyleSheet(QString());
    QApplication::setFont(appFont);
}

TEST_F(RadialMenu, EveryCloseIsReportedOnceWithTheSlotsDevice)
{
    QList<QPair<int, int>> closed;
    RadialDialog::SetCloseHandler([&closed](int slot, int productId) { closed.append({slot, productId}); });

    // No device in the slot: reported without a product id.
    dialog->findChild<QPushButton *>(QStringLiteral("BtnClose"))->click();
    EXPECT_FALSE(dialog->isVisible());
    // Closing a menu that is already closed must not be reported a second time, hence the single
    // entry expected below.
    dialog->close();
    EXPECT_EQ(closed, (QList<QPair<int, int>>{{0, 0}}));

    // Closed by an item, with a device in the slot.
    closed.clear();
    auto tablet = std::make_unique<CTablet>();
    tablet->m_DeviceAttributes.vend_pid = 0x5201;
    // The slot only borrows the tablet. It is emptied again after the press, before `tablet` goes,
    // so the array is not left with a dangling pointer.
    CGlobalData::TabletArray[3] = tablet.get();
    RadialDialog again;
    again.SetTabletId(3);
    again.Init(set.get());
    pressAt(again.findChild<RadialWidget *>(QStringLiteral("radialwidget")), 20, 170);
    CGlobalData::TabletArray[3] = nullptr;
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(closed, (QList<QPair<int, int>>{{3, 0x5201}}));
}

} // namespace
} // namespace quill::test
