// The driver command client against an in-process driver: what each command
// carries, how replies are read, which tablet a command goes to.

#include "FakeDriver.h"

#include "agent/devicelink/CTBLDeviceControl.h"
#include "support/CapturedLog.h"
#include "support/Gate.h"
#include "support/Spin.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace quill;
using namespace quill::devicelink;
using quill::test::Command;
using quill::test::FakeDriver;

namespace {

// The tests call the command client and then read back what the fake driver recorded: command
// code, input size and bytes at fixed offsets. A test that needs known tablets first calls list(),
// which makes the client build its list and then drops the listing's own commands, so later counts
// cover only what the test sends. Other tests replace the driver's replies, hold them back at a
// gate or install a different event client, to show how status codes, timeouts and threads are
// handled.
constexpr uint64_t kTabletHandle = 0x1122334455667788ull;
// Eight different bytes in each handle make a truncated, shifted or byte-swapped one compare
// unequal.
constexpr uint64_t kRemoteHandle = 0x0102030405060708ull;

class CommandClient : public ::testing::Test
{
protected:
    FakeDriver driver;
    std::unique_ptr<QuillmereDriverSDK> client;

    void SetUp() override
    {
        // The order matters: 0x5201 sits at position 0 and 0x5202 at position 1, which the
        // listing's selectors and the "PID_0" and "PID_1" lookups depend on.
        driver.devices = {{kTabletHandle, 0x5201, "M5c1028bd5201", "vid_28BD&pid_5201&mi_02_12"},
                          {kRemoteHandle, 0x5202, "M5c1028bd5202", "vid_28BD&pid_5202&mi_02_123"}};
        client = std::make_unique<QuillmereDriverSDK>();
    }

    // Has to run before commands that pick their tablet from the client's list. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void list()
    {
        ASSERT_EQ(client->getConnectCount(), driver.devices.size());
        driver.clear();
    }

    // Expects exactly one recorded command. As it returns a value it cannot use ASSERT, so
    // value(0) hands back a default Command when nothing was sent, instead of indexing an empty
    // list.
    Command only()
    {
        const QList<Command> sent = driver.commands();
        EXPECT_EQ(sent.size(), 1);
        return sent.value(0);
    }
};

// These readers do no bounds check: the input's length has to be known before an offset is read.
uint64_t u64(const QByteArray &b, int at) { return qFromLittleEndian<uint64_t>(b.constData() + at); }
uint32_t u32(const QByteArray &b, int at) { return qFromLittleEndian<uint32_t>(b.constData() + at); }
uint16_t u16(const QByteArray &b, int at) { return qFromLittleEndian<uint16_t>(b.constData() + at); }

// The range is half open: zero(b, 12, 24) looks at bytes 12 to 23.
bool zero(const QByteArray &b, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (b.at(i) != 0)
            return false;
    return true;
}

} // namespace

TEST_F(CommandClient, ListingAsksCountHandlesAndIdentities)
{
    EXPECT_EQ(client->getConnectCount(), 2);
    const QList<Command> sent = driver.commands();
    // One count command plus two for each of the two tablets. It is an ASSERT because the lines
    // below index up to sent[4].
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[0].code, QStringLiteral("TDvg"));
    EXPECT_FALSE(sent[0].hasInput);
    const QString expected[] = {QStringLiteral("TbID"), QStringLiteral("tbF6"), QStringLiteral("TbID"),
                                QStringLiteral("tbF6")};
    // TbID carries a list position and tbF6 the handle belonging to that position, so the two
    // alternate tablet by tablet: 0, first handle, 1, second handle.
    const uint64_t selectors[] = {0, kTabletHandle, 1, kRemoteHandle};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sent[i + 1].code, expected[i]);
        ASSERT_EQ(sent[i + 1].input.size(), 8);
        EXPECT_EQ(u64(sent[i + 1].input, 0), selectors[i]);
    }
    const std::vector<tagDeviceAttributes> listed = client->listedTablets();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_STREQ(listed[1].mac, "M5c1028bd5202");
}

TEST_F(CommandClient, EveryCommandCarriesItsCodeSizeAndLayout)
{
    list();
    const uint8_t report[32] = {0x02, 0xB4, 0x01, 0x01, 0, 0, 0xFF, 0x80};
    tagTabletConfig config;
    // A marker that must turn up at byte 18 of the 144-byte inputs, showing that the record's
    // fields keep their place.
    config.SX = 100;
    tagPenNode pen;
    // Byte 10 holds the product id in the 144-byte inputs. Reading 1 there in the pen record shows
    // that the product id was not written over the pen index.
    pen.PenIndex = 1;

    struct Row
    {
        const char *code;
        int size;
        std::function<void()> send;
        uint64_t handle;
    };
    QuillmereDriverSDK &c = *client;
    // The rows use both tablets, so a client that sent everything to the first or the last listed
    // one would fail. The lambdas refer to locals of this test and must run before it returns.
    const Row rows[] = {
        {"tbF ", 144, [&] { c.SendTabletDataXmlConfigueToDriver(&config, 0x5202); }, kRemoteHandle},
        {"tbFF", 144, [&] { c.SetChangeScreenArea(&config, 0x5201); }, kTabletHandle},
        {"tbFx", 144, [&] { c.SetNotFoundScreenArea(&config, 0x5201); }, kTabletHandle},
        {"tbFH", 144, [&] { c.SetChangeTabletWorkArea(&config, 0x5201); }, kTabletHandle},
        {"tbF`", 144, [&] { c.SendMouseMode(&config, 0x5202); }, kRemoteHandle},
        {"tbF$", 12952, [&] { c.SetMacPenPressureData(&pen, 0x5201); }, kTabletHandle},
        {"tbFD", 24, [&] { c.SetChangeBEMode(1, 0x5201); }, kTabletHandle},
        {"tbFX", 24, [&] { c.setPenPressureHold(1, 0x5202); }, kRemoteHandle},
        {"tbFd", 24, [&] { c.SendOpenRadioMenuStatus(1, 0x5201); }, kTabletHandle},
        {"tbFt", 64, [&] { c.setScanGongleDevice(report, 0x5202, "M5c1028bd5202"); }, kRemoteHandle},
        {"tbFV", 64, [&] { c.setOtherHandler(report, 0x5202, "M5c1028bd5202"); }, kRemoteHandle},
        {"tbFp", 64, [&] { c.setRemoteTabletColor(report, 0x5202, "M5c1028bd5202"); }, kRemoteHandle},
        {"tbFr", 64, [&] { c.setPenTabletColor(report, 0x5201, nullptr); }, kTabletHandle},
        {"tbFb", 64, [&] { c.setUSBPairDevice(report, 0x5201, "M5c1028bd5201"); }, kTabletHandle},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        driver.clear();
        r.send();
        const Command sent = only();
        EXPECT_EQ(sent.code, QLatin1String(r.code));
        // Stops the test at a wrong size, since the size selects the layout checked below and its
        // fixed offsets.
        ASSERT_EQ(sent.input.size(), r.size);
        const QByteArray &b = sent.input;
        EXPECT_EQ(u64(b, 0), r.handle);
        const int productId = r.handle == kTabletHandle ? 0x5201 : 0x5202;
        switch (r.size) {
        case 24:
            EXPECT_EQ(u32(b, 8), 1u);
            EXPECT_TRUE(zero(b, 12, 24));
            break;
        case 144:
            EXPECT_EQ(u16(b, 10), productId);
            EXPECT_EQ(qFromLittleEndian<int16_t>(b.constData() + 18), 100);
            break;
        case 64: {
            // Here the product id is 32 bits wide at byte 8, unlike the 16 bits at byte 10 of the
            // configuration record.
            EXPECT_EQ(u32(b, 8), uint32_t(productId));
            // The key field is 14 bytes: 13 characters and a NUL. The 32-byte report follows at 12
            // + 14 = 26 and ends at 58, leaving six zero bytes up to 64.
            const QByteArray key = b.mid(12, 14);
            // The tbFr row passes a null key, so its tablet is found by product id alone and the
            // key field stays zero. Wrapping the text in QByteArray compares characters, not
            // pointers.
            const QByteArray expectedKey = r.code == QByteArray("tbFr")
                                               ? QByteArray(14, '\0')
                                               : QByteArray("M5c1028bd520") + (productId == 0x5201 ? '1' : '2') + '\0';
            EXPECT_EQ(key, expectedKey);
            EXPECT_EQ(b.mid(26, 32), QByteArray(reinterpret_cast<const char *>(report), 32));
            EXPECT_TRUE(zero(b, 58, 64));
            break;
        }
        case 12952:
            EXPECT_EQ(u16(b, 10), 1u); // the record's own pen slot
            break;
        }
    }
    // The caller's record is only read: it may be the live settings record,
    // which the worker reads meanwhile. The handle and product id go into
    // what is sent (checked above), not into it.
    EXPECT_EQ(config.DeviceId, 0u);
    EXPECT_EQ(config.ProductId, 0);
}

TEST_F(CommandClient, ACommandForNoListedTabletSendsNothing)
{
    list();
    const uint8_t report[32] = {0x02, 0xB4};
    // Selected once, then asked for a key no tablet has: no fallback.
    EXPECT_EQ(client->setRemoteTabletColor(report, 0x5202, "M5c1028bd5202"), 0);
    // The product id is that of a listed tablet, but a given key has to match too.
    EXPECT_EQ(client->setRemoteTabletColor(report, 0x5202, "M000000000000"), platform::procNotFound);
    EXPECT_EQ(client->SetChangeBEMode(1, 0x520C), platform::procNotFound);
    EXPECT_EQ(driver.commands().size(), 1);

    // The pen record goes nowhere while the driver lists nothing.
    driver.devices.clear();
    // The client keeps its list between calls, so it must ask again to learn that the tablets are
    // gone.
    client->getConnectCount();
    driver.clear();
    tagPenNode pen;
    client->SetMacPenPressureData(&pen, 0x5201);
    EXPECT_TRUE(driver.commands().isEmpty());
}

TEST_F(CommandClient, TabletsWithoutAHandleOrWithALateKey)
{
    // The first tablet yields no handle, so it gets no entry and is never asked for its identity,
    // yet the returned count is still the driver's 2.
    driver.failingIds = {kTabletHandle};
    // The second tablet's first identity reply has an empty key and the next one is complete,
    // which accounts for both tbF6 commands.
    driver.emptyKeyReplies[kRemoteHandle] = 1;
    EXPECT_EQ(client->getConnectCount(), 2);
    const std::vector<tagDeviceAttributes> listed = client->listedTablets();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_STREQ(listed[0].mac, "M5c1028bd5202");
    EXPECT_EQ(driver.commandsOf("tbF6").size(), 2); // asked again once for the key
}

TEST_F(CommandClient, IdentityLookupByPositionOrWholePath)
{
    list();
    struct Row
    {
        const char *path;
        int16_t productId; // 0: no match
    };
    // After "PID_" comes a list position, and missing or unreadable digits count as 0, so "PID_"
    // and "PID_x" find the first tablet. Position 7 is past the end. Other text must equal a whole
    // path.
    const Row rows[] = {
        {"PID_0", 0x5201},
        {"PID_1", 0x5202},
        {"PID_", 0x5201},
        {"PID_x", 0x5201},
        {"PID_7", 0},
        {"vid_28BD&pid_5202&mi_02_123", 0x5202},
        {"vid_28BD&pid_5201&mi_02_12", 0x5201},
        {"vid_28BD&pid_5201&mi_02_1", 0}, // a prefix of both
        {"_12", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.path);
        tagDeviceAttributes out;
        // A marker: a match replaces it with the tablet's own 0, while a miss leaves the caller's
        // record as it was.
        out.LDPI = 77;
        EXPECT_EQ(client->getHardDeviceInformation(&out, r.path, nullptr), r.productId != 0);
        EXPECT_EQ(out.vend_pid, r.productId);
        EXPECT_EQ(out.LDPI, r.productId ? 0 : 77);
    }
    // Lookups are answered from the client's list without asking the driver.
    EXPECT_TRUE(driver.commands().isEmpty());
}

TEST_F(CommandClient, RepliesAreReadWholeOrNotAtAll)
{
    struct Row
    {
        const char *name;
        std::function<void(platform::AEParams &)> reply;
        int32_t status;
    };
    const QString data = QStringLiteral("tbCD");
    const Row rows[] = {
        {"exact", [&](platform::AEParams &r) { r.insert(data, QByteArray("\x01\x02\x03\x04", 4)); }, 0},
        {"long", [&](platform::AEParams &r) { r.insert(data, QByteArray("\x01\x02\x03\x04\x05\x06", 6)); }, 0},
        {"short", [&](platform::AEParams &r) { r.insert(data, QByteArray("\x01\x02", 2)); }, kStatusShortReply},
        {"no data", [](platform::AEParams &) {}, platform::errAEDescNotFound},
        {"no result", [](platform::AEParams &r) { r.remove(QStringLiteral("tbRC")); }, platform::errAEDescNotFound},
        {"trEr",
         [&](platform::AEParams &r) {
             r.insert(QStringLiteral("tbRC"), platform::codeData(0x74724572));
             // Four bytes of data come with the refusal, so this row shows that a bad result code
             // wins over usable data.
             r.insert(data, QByteArray(4, '\x09'));
         },
         kStatusCommandFailed},
    };
    // Must come before the loop, which replaces the reply to TDvg, the count command that listing
    // starts with.
    list();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        driver.replies[QStringLiteral("TDvg")] = r.reply;
        // Filled with a marker so that a failed command can be seen to leave the caller's buffer
        // alone. A reply of six bytes is cut to the four asked for.
        uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(TabletDeviceIOControl(cmd::TDvg, nullptr, 0, out, 4), r.status);
        const QByteArray got(reinterpret_cast<const char *>(out), 4);
        EXPECT_EQ(got, r.status == 0 ? QByteArray("\x01\x02\x03\x04", 4) : QByteArray(4, '\xAA'));
    }
    // A count the driver did not give says nothing of its devices: the list
    // stays as it was, and the rebuild says it was not answered.
    bool complete = true;
    // The last row's refusal is still installed, so this count fails. The flag starts as true so
    // that false can only come from the client.
    EXPECT_EQ(client->getConnectCount(&complete), -1);
    EXPECT_FALSE(complete);
    EXPECT_EQ(client->listedTablets().size(), 2u);
}

namespace {
// A driver that never answers in time.
struct SilentClient : platform::AppleEventClient
{
    int timeout = 0;
    // Reports the timeout at once and keeps the limit it was given, so the test checks the limit
    // without waiting for it.
    platform::AppleEventReply send(const QString &, const platform::AppleEvent &, int timeoutMs) override
    {
        timeout = timeoutMs;
        platform::AppleEventReply r;
        r.error = platform::errAETimeout;
        return r;
    }
};
} // namespace

TEST(CommandTransport, ATimedOutCommandFailsAndAMissingDriverSendsNothing)
{
    SilentClient silent;
    platform::setAppleEventClient(&silent);
    uint8_t out[8] = {};
    EXPECT_EQ(TabletDeviceIOControl(cmd::TbID, out, 8, out, 8), platform::errAETimeout);
    EXPECT_GT(silent.timeout, 1000);
    EXPECT_LE(silent.timeout, 10000);

    platform::LocalAppleEventClient nobody; // no server registered
    platform::setAppleEventClient(&nobody);
    EXPECT_EQ(TabletDeviceIOControl(cmd::TDvg, nullptr, 0, out, 4), platform::procNotFound);
    // Both clients are locals of this test, so the global pointer must be cleared before they are
    // destroyed.
    platform::setAppleEventClient(nullptr);
}

TEST_F(CommandClient, TwoThreadsSendingAtOnceNeverMixTablets)
{
    list();
    constexpr int kRounds = 300;
    auto sendMany = [this](int productId, const char *key) {
        uint8_t report[32] = {0x02, 0xB4};
        for (int i = 0; i < kRounds; ++i)
            client->setRemoteTabletColor(report, productId, key);
    };
    std::thread a(sendMany, 0x5201, "M5c1028bd5201");
    std::thread b(sendMany, 0x5202, "M5c1028bd5202");
    a.join();
    b.join();
    const QList<Command> sent = driver.commands();
    ASSERT_EQ(sent.size(), 2 * kRounds);
    for (const Command &c : sent) {
        const uint64_t handle = u64(c.input, 0);
        const uint32_t productId = u32(c.input, 8);
        // The handle and product id within one command must belong together. Had the threads
        // shared a selected tablet, one could change it between the other's choice and its send.
        ASSERT_EQ(handle, productId == 0x5201 ? kTabletHandle : kRemoteHandle);
    }
}

TEST_F(CommandClient, ASlowDriverHoldsUpOnlyTheThreadThatWaitsForIt)
{
    list();
    // The driver answers the worker's command only when the test lets it.
    test::Gate answer;
    std::atomic<bool> answered{false};
    driver.replies.insert(QStringLiteral("tbFD"), [&](platform::AEParams &) {
        answer.pass();
        answered = true;
    });
    std::thread worker([this] { client->SetChangeBEMode(1, 0x5201); });
    // Waits until the worker's command is held in the driver. Otherwise the calls below might
    // finish before it was sent and prove nothing.
    ASSERT_TRUE(test::spinUntil([&] { return answer.waiting() > 0; }, 15000));

    // While the driver sits on that command, the list and another command
    // are the window's: both are done before the driver answers.
    EXPECT_EQ(client->listedTablets().size(), 2u);
    EXPECT_EQ(client->setPenPressureHold(1, 0x5202), 0);
    EXPECT_FALSE(answered.load()) << "waited for the slow command's answer";
    // The gate has to open before the join, as the worker returns only once its command is
    // answered.
    answer.openForGood();
    worker.join();
    EXPECT_TRUE(answered.load());
}

TEST_F(CommandClient, UnderReplyNotAwaitedTheMainThreadSendsWithoutWaitingAndLogsARefusalWhenItComes)
{
    list();
    // The driver answers only when the test lets it.
    test::Gate answer;
    std::atomic<bool> answered{false};
    driver.replies.insert(QStringLiteral("tbFD"), [&](platform::AEParams &reply) {
        answer.pass();
        reply.insert(QStringLiteral("tbRC"), platform::codeData(platform::fourCC("trEr")));
        answered = true;
    });
    test::CapturedLog log;
    const QString refused = QStringLiteral("Driver command 'tbFD' refused");

    {
        // Works for as long as the object lives, so the inner block limits it to this one call.
        ReplyNotAwaited notAwaited;
        EXPECT_EQ(client->SetChangeBEMode(1, 0x5201), kStatusNotAwaited);
    }
    EXPECT_FALSE(answered.load()) << "waited for the driver";
    ASSERT_TRUE(test::spinUntil([&] { return answer.waiting() > 0; }, 15000));
    // Gives a log entry written too early the time to show up before the check that there is none.
    test::spinFor(20);
    EXPECT_TRUE(log.matching(refused).isEmpty()) << "logged before the answer";
    answer.openForGood();
    EXPECT_TRUE(test::spinUntil([&] { return log.matching(refused).size() == 1; }, 5000));
    EXPECT_EQ(driver.commandsOf("tbFD").size(), 1);

    // On another thread, and for a reply's data, it changes nothing: the
    // caller waits and gets the real status.
    int32_t elsewhere = 0;
    std::thread other([&] {
        ReplyNotAwaited notAwaited;
        // The gate is open by now, so this call gets its answer: the same refusal, returned as a
        // status. Reading the plain integer is sound only after the join.
        elsewhere = client->SetChangeBEMode(1, 0x5201);
    });
    other.join();
    EXPECT_EQ(elsewhere, kStatusCommandFailed);
    ReplyNotAwaited notAwaited;
    EXPECT_EQ(client->getConnectCount(), 2);
    EXPECT_EQ(client->listedTablets().size(), 2u);
}
