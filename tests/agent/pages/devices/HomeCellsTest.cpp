// What each home tile shows for a device or a pen, and the cells' removal.

#include "agent/pages/devices/HomeCells.h"

#include <gtest/gtest.h>

using namespace quill::pages;

// Checks the plain data behind the home tiles, with no widgets involved. SetHomeCellInfo turns a
// type, a kind and a configuration name into a cell, and RemoveCellByItem later finds that cell
// again by its list entry. The entry pointer is therefore the link between the two, compared by
// address only.
TEST(HomeCells, PictureTitleGaugeAndRenameButtonByTypeAndKind)
{
    // A made-up address that points to no object: it may be stored and compared, but following it
    // would be undefined.
    auto *entry = reinterpret_cast<QListWidgetItem *>(0x10);
    const struct
    {
        // Kinds 0 and -1 give a device tile with the passed name; 1 and 2 give a pen with its own
        // title, and 3 leaves picture and title empty.
        int type, kind;
        const char *config;
        const char *icon, *title;
        bool battery, rename;
    } rows[] = {
        {0x12, 0, "PenTablet", ":/image/Res/Home_PenTablet12.png", "Mine", true, false},
        {0x15, 0, "PenTablet", ":/image/Res/Home_PenTablet12.png", "Mine", true, false},
        {0x10, 0, "PenTabletBrisk", ":/image/Res/Home_PenTabletBrisk.png", "Mine", true, false},
        {0x30, 0, "DisplayTabletZiruz", ":/image/Res/Home_DisplayTabletZiruz.png", "Mine", false, true},
        {0x32, -1, "DisplayTabletQZ", ":/image/Res/Home_DisplayTabletQZ.png", "Mine", false, true},
        {0x20, 0, "", ":/image/Res/Remote.png", "Mine", true, true},
        {0x21, 0, "", ":/image/Res/Remote21.png", "Mine", true, true},
        {0x12, 1, "", ":/image/Res/Large Pen12.png", "3-Button Pen", false, false},
        {0x11, 2, "", ":/image/Res/Thin Pen.png", "Thin Pen", false, false},
        {0x11, 3, "", "", "", false, false},
    };
    for (const auto &r : rows) {
        const tagHomeCellInfo cell = SetHomeCellInfo(r.type, entry, QStringLiteral("Mine"), r.kind, QLatin1String(r.config));
        // The type is printed in decimal, so a failure marked 18/1 belongs to the row with 0x12
        // and kind 1.
        EXPECT_EQ(cell.icon, QLatin1String(r.icon)) << r.type << "/" << r.kind;
        EXPECT_EQ(cell.title, QString::fromUtf8(r.title)) << r.type << "/" << r.kind;
        EXPECT_EQ(cell.bShowBattery, r.battery) << r.type << "/" << r.kind;
        EXPECT_EQ(cell.bShowRenameButton, r.rename) << r.type << "/" << r.kind;
        EXPECT_EQ(cell.item, entry);
        EXPECT_EQ(cell.level, 0);
    }
}

TEST(HomeCells, RemovalTakesTheFirstCellOfTheEntryWhereverItIs)
{
    auto *a = reinterpret_cast<QListWidgetItem *>(0x10);
    auto *b = reinterpret_cast<QListWidgetItem *>(0x20);
    QList<tagHomeCellInfo> cells;
    for (int i = 0; i < 10; ++i)
        cells << SetHomeCellInfo(0x12, i == 9 ? b : a, QString::number(i), 0, QStringLiteral("PenTablet"));
    EXPECT_TRUE(RemoveCellByItem(cells, b)); // the tenth: not shown, still removed
    EXPECT_EQ(cells.size(), 9);
    EXPECT_FALSE(RemoveCellByItem(cells, b));
    // Nine cells share this entry, titled 0 to 8. One call takes only the first of them, which
    // leaves 1 at the front.
    EXPECT_TRUE(RemoveCellByItem(cells, a));
    EXPECT_EQ(cells.first().title, QStringLiteral("1"));
}
