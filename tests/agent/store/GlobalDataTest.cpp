// The process-wide data: the display mask.

#include "StoreFixture.h"

#include <QThread>

#include <atomic>

using namespace quill;
using namespace quill::test;

namespace {

void resetDisplays(int screens, int ownDisplay)
{
    for (auto &entry : CGlobalData::DisplayContentArray)
        entry = tagDisplayContent();
    CGlobalData::ScreenNum = screens;
    CGlobalData::DisplayContentArray[0].Binding = int16_t(ownDisplay);
}

QString enabledFlags()
{
    QString flags;
    for (const auto &entry : CGlobalData::DisplayContentArray)
        flags += entry.Enabled ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}

} // namespace

TEST_F(StoreTest, DisplayMaskRoundTripsWithTheOwnDisplayForcedOn)
{
    const struct
    {
        int screens;
        int own;
        long mask;
        const char *flags;     // entries 0..9 after LoadDisableScreenValue
        const char *readBack;  // GetDisCheckScreenValue
    } cases[] = {
        {3, 0, 6, "1001000000", "6"},
        {3, 2, 6, "1011000000", "2"},
        {3, 2, 0, "1111000000", "0"},
        {2, 1, 7, "0100000000", "5"},    // the own display stays on, entry 0 may go off
        {12, 0, 0x3FF, "0000000000", "1023"},  // only entries 0 to 9 exist
        {-1, 0, 6, "0000000000", "0"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.flags);
        resetDisplays(test.screens, test.own);
        store->LoadDisableScreenValue(test.mask);
        EXPECT_EQ(enabledFlags(), QLatin1String(test.flags));
        const QString kept = store->GetDisCheckScreenValue();
        EXPECT_EQ(kept, QLatin1String(test.readBack));

        // The main window keeps the mask over a new enumeration.
        resetDisplays(test.screens, test.own);
        store->LoadDisableScreenValue(kept.toLong());
        EXPECT_EQ(enabledFlags(), QLatin1String(test.flags));
    }
    resetDisplays(0, 0);
}
