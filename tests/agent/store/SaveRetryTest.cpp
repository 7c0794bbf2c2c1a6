// Settings a full disk kept from being saved are tried again after a pause
// that grows to a minute, on a clock the test moves; the window is told once
// per spell of failing saves; the program's end tries once more.

#include "StoreFixture.h"

#include "agent/store/SaveRetry.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"

namespace quill::test {
namespace {

// A store whose writes fail while `failing` is set; when each was tried.
class FullDiskStore : public XMLHelp
{
public:
    using XMLHelp::XMLHelp;
    bool failing = false;
    QList<int64_t> triedAt;

protected:
    bool CommitFile(const QString &path, const QByteArray &bytes) override
    {
        triedAt << platform::clock().monotonicMs();
        return !failing && XMLHelp::CommitFile(path, bytes);
    }
};

class SaveRetryTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        platform::setClock(&clock);
        platform::setManualMainQueue(&queue);
        disk = std::make_unique<FullDiskStore>(configPath, templatePath, folder + QStringLiteral("/apps/"));
        ASSERT_TRUE(disk->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    }
    void TearDown() override
    {
        platform::setManualMainQueue(nullptr);
        platform::setClock(nullptr);
        StoreTest::TearDown();
    }

    // A change of the tablet's preferences, saved.
    bool change()
    {
        record->pTabletData->TabletConfig.SX = ++sx;
        return disk->SavePreferenceConfig(record.get(), 17);
    }
    bool inFile() const { return config().contains(QStringLiteral("<SX>%1</SX>").arg(sx).toUtf8()); }
    void advance(int64_t ms)
    {
        clock.advanceMs(ms);
        queue.runDue(clock.monotonicMs());
    }

    platform::TestClock clock;
    platform::ManualMainQueue queue;
    std::unique_ptr<FullDiskStore> disk;
    std::unique_ptr<tagDevicesXMLData> record = tabletRecord();
    int16_t sx = 100;
};

TEST_F(SaveRetryTest, TriesAfterAGrowingPauseUntilTheSettingsAreOnTheDisk)
{
    SaveRetry retry(*disk);
    int told = 0;
    QObject::connect(&retry, &SaveRetry::SavingFails, [&] { ++told; });

    disk->failing = true;
    EXPECT_FALSE(change());
    EXPECT_EQ(told, 1);
    // A second change while the disk is full: no second word.
    EXPECT_FALSE(change());
    EXPECT_EQ(told, 1);
    for (int i = 0; i < 3; ++i)
        advance(SaveRetry::kLongestPauseMs);
    EXPECT_FALSE(inFile());

    // Space again: the next try writes, and then there are no more.
    disk->failing = false;
    advance(SaveRetry::kLongestPauseMs);
    EXPECT_TRUE(inFile());
    EXPECT_FALSE(disk->HasUnsavedSettings());
    const int tries = disk->triedAt.size();
    advance(10 * SaveRetry::kLongestPauseMs);
    EXPECT_EQ(disk->triedAt.size(), tries);
    EXPECT_EQ(told, 1);
}

TEST_F(SaveRetryTest, ThePausesGrowFromOneSecondToAMinute)
{
    SaveRetry retry(*disk);
    disk->failing = true;
    EXPECT_FALSE(change());
    disk->triedAt.clear();
    const int64_t start = clock.monotonicMs();
    // In steps of 100 ms: when each try came.
    while (clock.monotonicMs() - start < 5 * SaveRetry::kLongestPauseMs)
        advance(100);
    QList<int64_t> pauses;
    int64_t last = start;
    for (int64_t at : disk->triedAt) {
        pauses << at - last;
        last = at;
    }
    EXPECT_EQ(pauses, (QList<int64_t>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
}

TEST_F(SaveRetryTest, TheWindowIsToldOncePerSpellOfFailingSaves)
{
    SaveRetry retry(*disk);
    int told = 0;
    QObject::connect(&retry, &SaveRetry::SavingFails, [&] { ++told; });
    const struct
    {
        const char *what;
        std::function<void()> step;
        int told; // after the step
    } steps[] = {
        {"a save fails", [&] { disk->failing = true; EXPECT_FALSE(change()); }, 1},
        {"its tries fail", [&] { advance(3 * SaveRetry::kFirstPauseMs); }, 1},
        {"another change fails", [&] { EXPECT_FALSE(change()); }, 1},
        {"a change succeeds", [&] { disk->failing = false; EXPECT_TRUE(change()); }, 1},
        {"a later one fails", [&] { disk->failing = true; EXPECT_FALSE(change()); }, 2},
        {"a try succeeds", [&] { disk->failing = false; advance(SaveRetry::kFirstPauseMs); }, 2},
        {"and a later change fails", [&] { disk->failing = true; EXPECT_FALSE(change()); }, 3},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        EXPECT_EQ(told, s.told);
    }
}

TEST_F(SaveRetryTest, TheProgramsEndTriesOnceMore)
{
    SaveRetry retry(*disk);
    EXPECT_TRUE(retry.SaveNow());
    disk->triedAt.clear();
    EXPECT_TRUE(retry.SaveNow());
    EXPECT_TRUE(disk->triedAt.isEmpty()) << "nothing to save, nothing written";

    disk->failing = true;
    EXPECT_FALSE(change());
    EXPECT_FALSE(retry.SaveNow());
    disk->failing = false;
    EXPECT_TRUE(retry.SaveNow());
    EXPECT_TRUE(inFile());
}

} // namespace
} // namespace quill::test
