// The screen tables without a window: the order of the screens, the
// enumeration from the display service, the window's saved places and what
// a settled change asks of the mapping page.

#include "agent/pages/display/ScreenTables.h"
#include "agent/store/DialogPos.h"
#include "agent/store/GlobalData.h"
#include "platform/TestDisplays.h"
#include "support/TempEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace quill;
using platform::TestDisplays;

namespace {

// The tables are static members of CGlobalData, so they outlive a test and whatever one test
// leaves in them would be seen by the next. Index 0 is cleared too, as it holds data of its own:
// the whole desktop in the rectangle tables, the pen display's entry in the display contents.
void clearTables()
{
    CGlobalData::ScreenNum = 0;
    CGlobalData::PrimaryID = 0;
    for (int k = 0; k < kDisplayEntries; ++k) {
        CGlobalData::ScreenArray[k] = QRect();
        CGlobalData::LogicScreenArray[k] = QRect();
        CGlobalData::DisplayContentArray[k] = tagDisplayContent();
    }
}

// Clears the shared tables on both sides of each test and owns the display service that a test
// registers through use().
class ScreenTables : public ::testing::Test
{
protected:
    void SetUp() override { clearTables(); }
    void TearDown() override
    {
        // The service is unregistered here because the fixture's members are destroyed only after
        // TearDown, so the platform never keeps a pointer to a destroyed TestDisplays.
        platform::setDisplays(nullptr);
        clearTables();
    }
    void use(std::vector<platform::DisplayRecord> layout)
    {
        // A second call within a test destroys the earlier service, so the new one has to be
        // registered before anything reads the displays again.
        displays = std::make_unique<TestDisplays>(std::move(layout));
        platform::setDisplays(displays.get());
    }
    std::unique_ptr<TestDisplays> displays;
};

struct SortCase
{
    const char *name;
    std::vector<QRect> listed;     // the system's order
    // A position counted from 1 in the listed order; the ten-screen case passes 0 and expects it
    // to stay 0.
    int primary;                   // PrimaryID before the sort
    std::vector<QRect> expected;   // positions 1.. after
    int expectedPrimary;
};

} // namespace

TEST_F(ScreenTables, SortsLeftToRightThenTopToBottom)
{
    std::vector<QRect> ten;
    for (int i = 9; i >= 0; --i)
        ten.push_back(QRect(i * 100, 0, 100, 100));
    std::vector<QRect> nine;
    for (int i = 1; i <= 9; ++i)
        nine.push_back(QRect(i * 100, 0, 100, 100));  // screen 0 at x 0 is the tenth: it never enters
    // In the first case the primary screen is listed first, at x 0; the screen at x -1920 takes
    // position 1, so PrimaryID has to follow from 1 to 2. Two equal rectangles must not swap,
    // which shows only in PrimaryID staying 2.
    const SortCase cases[] = {
        {"right screen primary, listed first", {QRect(0, 0, 1920, 1080), QRect(-1920, 0, 1920, 1080)}, 1,
         {QRect(-1920, 0, 1920, 1080), QRect(0, 0, 1920, 1080)}, 2},
        {"stacked with equal left edges", {QRect(0, 1080, 1920, 1080), QRect(0, 0, 1920, 1080)}, 2,
         {QRect(0, 0, 1920, 1080), QRect(0, 1080, 1920, 1080)}, 1},
        {"a negative left edge among three",
         {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024), QRect(-1280, 200, 1280, 720)}, 1,
         {QRect(-1280, 200, 1280, 720), QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}, 2},
        {"equal rectangles keep their order", {QRect(0, 0, 10, 10), QRect(0, 0, 10, 10)}, 2,
         {QRect(0, 0, 10, 10), QRect(0, 0, 10, 10)}, 2},
        {"ten screens, nine enter", ten, 0, std::vector<QRect>(nine.rbegin(), nine.rend()), 0},
    };
    for (const SortCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Screens start at index 1, so a listing of kDisplayEntries screens needs one slot more
        // than that.
        QRect source[kDisplayEntries + 1], sorted[kDisplayEntries + 1];
        const int n = int(c.listed.size());
        for (int i = 0; i < n && i < kDisplayEntries; ++i) {
            source[i + 1] = c.listed[size_t(i)];
            // The index stops at 9, so the tenth screen's name overwrites the ninth's instead of
            // landing past the last position that is sorted.
            std::snprintf(CGlobalData::DisplayContentArray[std::min(i + 1, 9)].Name, 128, "screen %d", i + 1);
        }
        // The sort takes the primary screen from this global and leaves its new position there, so
        // it must be set before each call.
        CGlobalData::PrimaryID = c.primary;
        // Ten listed screens: position 10 is past the table; only 1..9 are sorted.
        SortScreens(source, sorted, n, true, true);
        std::vector<QRect> got;
        for (int k = 1; k <= std::min(n, kMaxScreens); ++k) {
            got.push_back(sorted[k]);
            // With these arguments the sorted order is also written back to the source array.
            EXPECT_EQ(source[k], sorted[k]);
        }
        std::vector<QRect> want = c.expected;
        if (n == 10) {
            // The nine that entered, left to right: x 100 .. 900 were listed 9..1.
            want.clear();
            for (int i = 1; i <= 9; ++i)
                want.push_back(QRect(i * 100, 0, 100, 100));
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(CGlobalData::PrimaryID, c.expectedPrimary);
        // The cases share the global tables, so names and PrimaryID are reset before the next one.
        clearTables();
    }
}

// The same two screens are sorted twice: with the fourth argument false the display entries stay
// where they are, with true they move along with the rectangles.
TEST_F(ScreenTables, DisplayEntriesMoveWithTheirScreens)
{
    QRect source[kDisplayEntries], sorted[kDisplayEntries];
    source[1] = QRect(1920, 0, 1920, 1080);
    source[2] = QRect(0, 0, 1920, 1080);
    std::strcpy(CGlobalData::DisplayContentArray[1].Name, "right");
    std::strcpy(CGlobalData::DisplayContentArray[2].Name, "left");
    SortScreens(source, sorted, 2, false, false);
    EXPECT_STREQ(CGlobalData::DisplayContentArray[1].Name, "right");
    // Filled again so that the second sort starts from the unsorted order, whatever the first did
    // to the array.
    source[1] = QRect(1920, 0, 1920, 1080);
    source[2] = QRect(0, 0, 1920, 1080);
    SortScreens(source, sorted, 2, true, false);
    EXPECT_STREQ(CGlobalData::DisplayContentArray[1].Name, "left");
    EXPECT_STREQ(CGlobalData::DisplayContentArray[2].Name, "right");
}

TEST_F(ScreenTables, EnumerationFillsEveryTableFromTheDisplayService)
{
    // Listed right screen first (it is the main one at x 0), the pen display
    // turned a quarter on the left.
    use({TestDisplays::display(1, 0, 0, 1920, 1080, QStringLiteral("Office Monitor")),
         TestDisplays::display(2, -1600, 100, 1600, 900, QStringLiteral("Quillmere Pen Display"), 90)});
    CGlobalData::DisplayContentArray[0].Binding = 5;  // stale: cleared first
    const ScreenEnumeration e = EnumerateScreens(true, nullptr);
    EXPECT_TRUE(e.penScreenFound);
    // The names come in sorted order, not in the order listed: the pen display at x -1600 precedes
    // the monitor at x 0.
    EXPECT_EQ(e.names, QStringList({QStringLiteral("Quillmere Pen Display"), QStringLiteral("Office Monitor")}));
    EXPECT_EQ(CGlobalData::ScreenNum, 2);
    EXPECT_EQ(CGlobalData::PrimaryID, 2);
    // The desktop is the union of both screens: x from -1600 to 1919, y from 0 to 1079. The pen
    // display's rows, 100 to 999, lie within the monitor's, so they don't extend it.
    EXPECT_EQ(CGlobalData::ScreenArray[0], QRect(QPoint(-1600, 0), QPoint(1919, 1079)));
    EXPECT_EQ(CGlobalData::ScreenArray[1], QRect(-1600, 100, 1600, 900));
    EXPECT_EQ(CGlobalData::ScreenArray[2], QRect(0, 0, 1920, 1080));
    for (int k = 0; k < kDisplayEntries; ++k)
        EXPECT_EQ(CGlobalData::LogicScreenArray[k], CGlobalData::ScreenArray[k]) << k;
    // Entry 0 is the pen display's own: it repeats the values of the screen found by name and adds
    // that screen's position as its Binding.
    const tagDisplayContent &own = CGlobalData::DisplayContentArray[0];
    EXPECT_EQ(own.Binding, 1);  // its position in the sorted table, where it went
    // The 90 degrees given above are stored as 1, while the width stays the 1600 that the service
    // reported.
    EXPECT_EQ(own.Rotation, 1);
    EXPECT_EQ(own.Width, 1600);
    // Each entry carries its own screen's rotation.
    EXPECT_EQ(CGlobalData::DisplayContentArray[1].Rotation, 1);
    EXPECT_EQ(CGlobalData::DisplayContentArray[2].Rotation, 0);
    EXPECT_EQ(CGlobalData::DisplayContentArray[2].Height, 1080);
    EXPECT_EQ(CGlobalData::DisplayContentArray[1].Enabled, 1);

    // Enumerating again with fewer screens has to empty the positions no longer used, or the
    // screen that left would remain in position 2.
    use({TestDisplays::display(1, 0, 0, 1920, 1080, QStringLiteral("Office Monitor"))});
    EXPECT_FALSE(EnumerateScreens(true, nullptr).penScreenFound);
    EXPECT_EQ(CGlobalData::ScreenNum, 1);
    EXPECT_EQ(CGlobalData::ScreenArray[2], QRect());
}

TEST_F(ScreenTables, TenScreensFillNinePositions)
{
    std::vector<platform::DisplayRecord> layout;
    for (int i = 0; i < 10; ++i)
        layout.push_back(TestDisplays::display(uint32_t(i + 1), i * 800, 0, 800, 600));
    use(layout);
    EnumerateScreens(true, nullptr);
    EXPECT_EQ(CGlobalData::ScreenNum, 9);
    EXPECT_EQ(CGlobalData::ScreenArray[9], QRect(6400, 0, 800, 600));
    // The desktop spans all ten screens, 10 x 800, although the table stops at the ninth, whose
    // left edge is 8 x 800 = 6400.
    EXPECT_EQ(CGlobalData::ScreenArray[0].width(), 8000);
}

TEST_F(ScreenTables, SavedWindowPlacesComeFromDialogPos)
{
    test::TempEnvironment env;
    QPoint positions[kMaxScreens + 1];
    // Set to something other than the default, so that the (0, 0) expected below proves the read
    // overwrote it.
    positions[3] = QPoint(9, 9);
    ReadScreenPositions(positions, 3);  // no file: all (0, 0), and none made
    EXPECT_EQ(positions[3], QPoint());
    EXPECT_FALSE(dialogpos::Exists());

    ASSERT_TRUE(dialogpos::Write(QStringLiteral("position"), {{QStringLiteral("Screen1.x"), 40},
                                                             {QStringLiteral("Screen1.y"), 50},
                                                             {QStringLiteral("Screen2.x"), QStringLiteral("left")},
                                                             {QStringLiteral("Screen2.y"), 70}}));
    ReadScreenPositions(positions, 2);
    EXPECT_EQ(positions[1], QPoint(40, 50));
    EXPECT_EQ(positions[2], QPoint(0, 70));  // text where a number belongs reads 0
    // Position 2 still holds (0, 70) from the read before; asking for one screen must reset the
    // positions beyond it as well.
    ReadScreenPositions(positions, 1);
    EXPECT_EQ(positions[2], QPoint());
}

TEST_F(ScreenTables, SettledChangesAskTheMappingPageWhatTheyMust)
{
    const QRect one(0, 0, 1920, 1080), two(1920, 0, 1920, 1080);
    const QRect bothDesktop(0, 0, 3840, 1080);
    // Laid out like the screen tables: the desktop at index 0, then the screens from 1.
    const QRect rememberedTwo[] = {bothDesktop, one, two};
    struct Case
    {
        const char *name;
        QRect reference;
        std::vector<QRect> now;  // desktop, then screens
        bool skip, reinit, reset, rechecked;
    };
    // Each case is compared with the two remembered screens. Without a reference desktop all else
    // is skipped. Going down to one screen asks for a reset, while going up to three with the
    // first two in place asks only for a reinit. Moving the first screen by 100 is enough for a
    // recheck.
    const Case cases[] = {
        {"no reference desktop", QRect(), {bothDesktop, one, two}, true, false, false, false},
        {"rearranged, same desktop size", bothDesktop, {bothDesktop, two.translated(-1920, 0), one.translated(1920, 0)},
         false, true, false, true},
        {"second screen removed, the first unchanged", bothDesktop, {one, one}, false, true, true, false},
        {"first screen moved", bothDesktop, {QRect(0, 0, 5760, 1080), one.translated(100, 0), two},
         false, true, false, true},
        {"a screen added, the others unchanged", bothDesktop,
         {QRect(0, 0, 5760, 1080), one, two, QRect(3840, 0, 1920, 1080)}, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QRect screens[kDisplayEntries];
        for (size_t i = 0; i < c.now.size(); ++i)
            screens[i] = c.now[i];
        // Both counts leave out the desktop at index 0, hence the size less one here and 2 for the
        // three remembered rectangles.
        const MappingRecheck r = DecideMappingRecheck(c.reference, screens, int(c.now.size()) - 1, rememberedTwo, 2);
        EXPECT_EQ(r.skip, c.skip);
        EXPECT_EQ(r.reinit, c.reinit);
        EXPECT_EQ(r.reset, c.reset);
        EXPECT_EQ(r.rechecked, c.rechecked);
    }
}
