// The remote page on a simulated remote through the real driver: what the
// page assigns reaches the remote's screen, and the remote's key then plays
// it through the agent's packet worker and executor into the event log.

#include "RemotePageRoadFixture.h"

using namespace quill;
using quill::test::RemotePageRoad;
using quill::test::spinUntil;

TEST_F(RemotePageRoad, AKeyAssignedOnThePageIsLabelledAndPlayed)
{
    startPage();
    ASSERT_TRUE(page);
    remotestate::SetKeySet(record->CommonAppConfig, 0);

    // The page makes its profile live: colour, speed, then the profile's
    // colour again and its eight labels.
    int from = remoteReceived.size();
    page->UpdateRemoteOLEDText();
    ASSERT_TRUE(spinUntil([&] { return screen(from).size() >= 11; }, 10000)) << screen(from).join(" / ").toStdString();
    QStringList sent = screen(from);
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("colour "))) << sent[0].toStdString();
    EXPECT_TRUE(sent[1].startsWith(QStringLiteral("speed "))) << sent[1].toStdString();
    EXPECT_EQ(sent[2], sent[0]);
    for (int k = 1; k <= 8; ++k)
        EXPECT_TRUE(sent.value(2 + k).startsWith(QStringLiteral("text 0 %1 ").arg(k))) << sent.value(2 + k).toStdString();

    // Undo on key 3 of the live set: its label on the remote's screen.
    from = remoteReceived.size();
    page->OnNumberComboxChange(3, 2, 2, QStringLiteral("2|Undo|Command+Z|16777250:55+90:6"));
    ASSERT_TRUE(spinUntil([&] { return !screen(from).isEmpty(); }, 10000));
    EXPECT_EQ(screen(from), QStringList({"text 0 3 'Undo'"}));

    // The remote's key 3 now plays Command+Z.
    report(0x04, 0, 0);
    report(0, 0, 0);
    ASSERT_TRUE(spinUntil([&] { return keyLog().size() >= 4; }, 10000)) << keyLog().join(' ').toStdString();
    EXPECT_EQ(keyLog(), QStringList({"55v", "6v", "6^", "55^"}));
}
