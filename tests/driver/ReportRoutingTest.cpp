/*
 * Injects raw input reports into devices on a HID double and checks where each one ends up: in a
 * notification for the agent, in the device's pen path, in both or in neither. Other tests go the
 * opposite way, calling a device's commands and comparing the bytes written to the double.
 * addRecorder must come first, since it lists the device, switches it on and empties the records
 * of writes and posts. Those records pile up, so tests clear them between cases, and they set the
 * device's public state directly where a case depends on it. Delayed work runs only as advance
 * moves the time.
 */
#include "HidDriverFixture.h"

#include "driver/DriverNames.h"

#include <cstring>

using namespace quill;
using namespace quill::driver;
using namespace quill::test;

namespace {

// A device whose pen path records the statuses that reach it.
class PenRecorder : public CTablet
{
public:
    using CTablet::CTablet;
    // The status byte of each report that got this far, in order of arrival, including passes the
    // driver adds by itself.
    std::vector<uint8_t> penStatuses;
    // Does not call the base method, so a pen report ends here and moves no pointer.
    void OnPostTabletMouseData(const uint8_t *report, int) override { penStatuses.push_back(report[1]); }
};

// Keeps one numbering for all devices of a test, so that several recorders can stand on the same
// double side by side.
class RoutingTest : public HidDriverTest
{
protected:
    // A listed device on the double, switched on, with a recording pen path.
    PenRecorder *addRecorder(const DeviceSpec &spec = DeviceSpec{})
    {
        // The double must know the device; the list gets our own object, as
        // the manager would make it, before the channel switch.
        platform::TestHidManager::Device d = spec.build();
        // Counts up from 5001, so two recorders in one test never share a service id.
        const uint32_t id = ++m_nextId;
        // Has to precede addDevice: otherwise the arrival could make the manager list an object of
        // its own for the same id, and reports might miss the recorder.
        hid.setMatching({{0xFFFF, 0xFFFF}}); // arrivals of the double do not reach the manager
        hid.addDevice(d, id);
        auto device = std::make_unique<PenRecorder>(id);
        device->IsVendorTablet();
        device->GetProperties();
        device->OnDeviceArrived();
        // Borrowed pointer, taken before the move; it is good for as long as the device stays in
        // the list.
        PenRecorder *raw = device.get();
        EXPECT_TRUE(CTablet::AddDevice(std::move(device)));
        raw->SwitchDeviceChannel();
        // Lets the work the switch put off run out before both records are emptied, so a test
        // counts only what it causes itself.
        advance(800);
        hid.clearWrites();
        center.posted.clear();
        return raw;
    }

    // The ASSERT leaves only this helper: after a failed injection the calling test is marked as
    // failed but runs on.
    void send(PenRecorder *d, const std::vector<uint8_t> &report) { ASSERT_TRUE(hid.injectInputReport(d->m_ServiceID, report)); }

    // Counts the device packets posted since center.posted was last cleared, for all devices
    // together.
    int packets() const { return posted(kDevicePacket); }

private:
    uint32_t m_nextId = 5000;
};

} // namespace

// For each row the three flags are put on the device, one report of 64 bytes is sent, and both
// destinations are counted. The agent and the pen path are checked apart, because a report may go
// to both.
TEST_F(RoutingTest, TheRoutingTableDecidesAgentAndPenPath)
{
    // The three flags in the middle are input; notify and pen are what is expected, a posted
    // packet and an entry in penStatuses.
    struct Row
    {
        int status;
        bool workArea, radial, forward;
        bool notify, pen;
    };
    // The flags matter for pen statuses. A plain 0xA0 reaches the pen path alone; with workArea it
    // goes to the agent alone; 0xA1 with radial goes to both. The 0x20 row sets all three flags
    // and still stays off the pen path, so the work area wins over the other two.
    const Row rows[] = {
        {0xF0, false, false, false, true, false},  // keys and dial: the agent's
        {0xF0, false, true, true, true, false},    // ... whatever the flags
        {0xB4, false, false, false, true, false},  // replies
        {0xB5, false, true, false, true, false},
        {0xA0, true, false, false, true, false},   // setting a work area with the pen
        {0x20, true, true, true, true, false},
        {0xC0, false, false, false, true, true},   // the pen left
        {0xA1, false, true, false, true, true},    // radial menu open
        {0x21, false, false, true, true, true},    // reports forwarded
        {0xA0, false, false, false, false, true},  // plain pen reports stay in the driver
        {0x2F, false, false, false, false, true},
        {0xE1, false, false, false, true, true},   // eraser ends go both ways
        {0x60, false, false, false, true, true},
        {0x90, false, false, false, true, false},  // anything else: the agent's
        {0x00 + 0x40, false, false, false, true, false},
    };
    PenRecorder *d = addRecorder();
    uint8_t keys = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.status << " work " << r.workArea << " radial " << r.radial
                                        << " forward " << r.forward);
        d->m_PenWorkArea = r.workArea;
        d->m_RadialMenuOpen = r.radial;
        d->m_ForwardReports = r.forward;
        // A hover status left over from another row could put an extra hover pass before a touch,
        // and the pen rows expect exactly one entry.
        d->m_LastStatus = 0;
        center.posted.clear();
        d->penStatuses.clear();
        // Each key report says another key state: a repeated one is not posted.
        send(d, bytes({2, r.status, r.status == 0xF0 ? ++keys : 0}, 64));
        EXPECT_EQ(packets(), r.notify ? 1 : 0);
        EXPECT_EQ(d->penStatuses.size(), r.pen ? 1u : 0u);
        if (r.notify) {
            const auto &n = center.posted.back();
            // The packet carries the report at its full length. The product id is decimal text,
            // 0x5201 being 20993, and the address is an M followed by its bytes in lowercase hex.
            EXPECT_EQ(n.userInfo.value(QStringLiteral("TabletPacket")).toByteArray().size(), 64);
            EXPECT_EQ(n.userInfo.value(QStringLiteral("ProductID")).toString(), QStringLiteral("20993"));
            EXPECT_EQ(n.userInfo.value(QStringLiteral("MacAddress")).toString(), QStringLiteral("M5c1028bd0001"));
        }
    }
}

// The rows build on one another: a report is held back only when its keys and address match the
// last key report passed on and its dial byte is zero. A dial byte is a step, not a state, so an
// identical report with a step in it must still go out.
TEST_F(RoutingTest, AKeyReportRepeatingTheKeyStatePassedOnIsNotPostedAgain)
{
    // A remote's key report: its keys from byte 2, its dial's step in byte 7,
    // the address of the remote behind a receiver from byte 12.
    auto keyReport = [](int keys, int dial, int address) {
        // The address lies past the listed bytes, so it is set afterwards; the vector is already
        // filled up to 32 bytes.
        std::vector<uint8_t> r = bytes({2, 0xF0, keys, 0, 0, 0, 0, dial}, 32);
        r[12] = uint8_t(address);
        return r;
    };
    struct Row
    {
        const char *what;
        std::vector<uint8_t> report;
        bool posted;
    };
    // Address 2 replaces address 1 as the state to compare with, so the first remote's unchanged
    // 0x01 counts as news again. The 0xB4 report shows that other reports are posted between key
    // reports without being taken for one.
    const Row rows[] = {
        {"a key goes down", keyReport(0x01, 0, 1), true},
        {"the same state again", keyReport(0x01, 0, 1), false},
        {"and again", keyReport(0x01, 0, 1), false},
        {"a dial step with the key held", keyReport(0x01, 0x01, 1), true},
        {"the same step again: a second step", keyReport(0x01, 0x01, 1), true},
        {"the key still held, no step", keyReport(0x01, 0, 1), false},
        {"another remote behind the receiver", keyReport(0x01, 0, 2), true},
        {"the first one again", keyReport(0x01, 0, 1), true},
        {"the key comes up", keyReport(0, 0, 1), true},
        {"nothing held, again", keyReport(0, 0, 1), false},
        {"a status report in between", bytes({2, 0xB4, 0x10}, 32), true},
        {"the key goes down again", keyReport(0x01, 0, 1), true},
    };
    // One device serves all rows, since the state compared with is kept from one report to the
    // next.
    PenRecorder *d = addRecorder();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        center.posted.clear();
        send(d, r.report);
        EXPECT_EQ(packets(), r.posted ? 1 : 0);
    }
}

// Three reports go in and four statuses reach the pen path: the first 0xA1 follows a hover and
// gets an extra 0xA0 ahead of it, the second follows a touch and gets none.
TEST_F(RoutingTest, TouchAfterHoverIsPrecededByAHoverPassAtTheSamePoint)
{
    PenRecorder *d = addRecorder();
    send(d, bytes({2, 0xA0, 0x10, 0x20}, 64));
    send(d, bytes({2, 0xA1, 0x11, 0x21, 0x50}, 64));
    send(d, bytes({2, 0xA1, 0x12, 0x22, 0x60}, 64));
    EXPECT_EQ(d->penStatuses, (std::vector<uint8_t>{0xA0, 0xA0, 0xA1, 0xA1}));
    EXPECT_EQ(d->m_LastStatus, 0xA1);
}

// The slot is kept for each device. 0xC0 does not say which pen left, so the device has to go by
// its own last pen report.
TEST_F(RoutingTest, PenSlotFollowsEachDevicesOwnLastReport)
{
    PenRecorder *a = addRecorder();
    DeviceSpec otherSpec;
    // Another address makes the second recorder a different tablet of the same product.
    otherSpec.address[5] = 2;
    PenRecorder *b = addRecorder(otherSpec);
    struct Step
    {
        PenRecorder *device;
        int status;
        int slotA, slotB;
    };
    // In these steps 0x20 and 0x61 select slot 1 and 0xA0 selects slot 0, while 0xC0 leaves the
    // slot as it was. In the third step a stays at 1 although b has just reported its first pen.
    // Both devices are checked after each step, so a change that spills over to the other one
    // shows.
    const Step steps[] = {
        {a, 0x20, 1, 0},  // second pen on a
        {b, 0xA0, 1, 0},  // first pen on b
        {a, 0xC0, 1, 0},  // a's pen leaves: still the second pen, whatever b did
        {b, 0xC0, 1, 0},  // b's pen leaves: the first pen
        {a, 0xA0, 0, 0},
        {a, 0xC0, 0, 0},
        {b, 0x61, 0, 1},  // second pen's eraser end
        {b, 0xC0, 0, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << s.status);
        send(s.device, bytes({2, s.status}, 64));
        EXPECT_EQ(a->m_PenSlot, s.slotA);
        EXPECT_EQ(b->m_PenSlot, s.slotB);
    }
}

TEST_F(RoutingTest, StatusRepliesSetTheOrientationAndConnectsSwitchTheDeviceOn)
{
    PenRecorder *d = addRecorder();
    // Byte 6 carries the orientation, and byte 4 must be 9 for it to count: the third reply has 8
    // there, so its 1 is ignored. All three are posted to the agent nevertheless.
    send(d, bytes({2, 0xB5, 0, 5, 9, 1, 1}, 64));
    EXPECT_EQ(d->m_Rotated, 1);
    send(d, bytes({2, 0xB5, 0, 5, 9, 1, 0}, 64));
    EXPECT_EQ(d->m_Rotated, 0);
    send(d, bytes({2, 0xB5, 0, 5, 8, 1, 1}, 64));
    EXPECT_EQ(d->m_Rotated, 0);
    EXPECT_EQ(packets(), 3);
    EXPECT_TRUE(d->penStatuses.empty());

    struct Case
    {
        int flags, slot;
        bool switches;
    };
    // The switch goes out when bit 1 of flags is set and the slot is 1 or 2. 0x03 shows that bit 0
    // does no harm, and 0x01 that it is not enough by itself.
    for (const Case &c : {Case{0x02, 2, true}, Case{0x03, 1, true}, Case{0x02, 3, false}, Case{0x01, 1, false},
                          Case{0x00, 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.flags << " slot " << c.slot);
        hid.clearWrites();
        center.posted.clear();
        send(d, bytes({2, 0xF8, c.flags, c.slot, 0x20, 0, 0, 0, 0, 0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}, 64));
        EXPECT_EQ(packets(), 1);
        if (c.switches) {
            ASSERT_EQ(hid.writes().size(), 1u);
            // The connecting device's address, bytes 10 to 15 of the report, is copied to the same
            // place in the answer, so the switch names the device that connected.
            EXPECT_EQ(hid.writes()[0].report,
                      bytes({2, 0xB0, 4, 0, 0, 0, 0, 0, 0, 0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}, 64));
        } else {
            EXPECT_TRUE(hid.writes().empty());
        }
    }
}

// The reports end before a byte their handling needs. The 0xB5 one has six bytes while the
// orientation is in byte 6; the 0xF8 one has 15 while its address runs to byte 15, which takes 16.
TEST_F(RoutingTest, ReportsShorterThanTheirStepsAreDropped)
{
    PenRecorder *d = addRecorder();
    d->m_RadialMenuOpen = 1; // every pen report would otherwise reach both sides
    for (const auto &r : {bytes({2}), bytes({2, 0xA0, 1, 2, 3, 4, 5, 6, 7}), bytes({2, 0xB5, 0, 5, 9, 1}),
                          bytes({2, 0xF8, 2, 1, 0x20, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5})}) {
        send(d, r);
    }
    EXPECT_EQ(packets(), 0);
    EXPECT_TRUE(d->penStatuses.empty());
    EXPECT_TRUE(hid.writes().empty());
    EXPECT_EQ(d->m_LastStatus, 0); // no dropped report counts as the last one
    send(d, bytes({2, 0xF0})); // two bytes are all a key report needs here
    EXPECT_EQ(packets(), 1);
}

// One post goes out for each of bits 1 to 3 that differs between the two states; bit 0 does not
// count. From 0x03 to 0x09 bits 1 and 3 change, which gives two posts, and 0x04 to 0x04 gives
// none.
TEST_F(RoutingTest, EachChangedBarrelBitPostsThePenReportOnce)
{
    struct Case
    {
        uint8_t last, now;
        int posts;
    };
    const Case cases[] = {
        {0x00, 0x01, 0}, {0x01, 0x00, 0}, {0x00, 0x02, 1}, {0x02, 0x00, 1},
        {0x00, 0x06, 2}, {0x03, 0x09, 2}, {0x0E, 0x00, 3}, {0x04, 0x04, 0},
    };
    PenRecorder *d = addRecorder();
    const auto report = bytes({2, 0xA2}, 64);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.last) << " -> " << int(c.now));
        center.posted.clear();
        d->m_LastButtons = c.last;
        d->m_Buttons = c.now;
        // Called directly, not through an injected report, so that the two button states set above
        // are the ones compared.
        d->SendMouseDataToUI(report.data(), int(report.size()));
        EXPECT_EQ(packets(), c.posts);
    }
}

// Repeated changes are not merged, so a caller gets as many notifications as it makes calls.
TEST_F(RoutingTest, EveryDisplayChangeGivesOneScreenChangePerDevice)
{
    PenRecorder *a = addRecorder();
    for (int i = 0; i < 3; ++i)
        a->OnScreenReconfigured();
    EXPECT_EQ(posted(kScreenChange), 3);
    EXPECT_EQ(center.posted.back().userInfo.value(QStringLiteral("ProductID")).toString(), QStringLiteral("20993"));
}

TEST_F(RoutingTest, DeviceReportsGoOutAtTheDevicesOwnSize)
{
    DeviceSpec small;
    small.maxOut = 8;
    PenRecorder *d = addRecorder(small);
    // The channel switch fits eight bytes; the battery query's address does not.
    PenRecorder *big = addRecorder();

    struct Case
    {
        const char *what;
        std::function<bool(CTablet *)> call;
        std::vector<uint8_t> expected; // zero-filled to the size
    };
    // The value is cut to one byte on the wire: 0x1234 goes out as 0x34. Asking for light 3 sends
    // 2 in byte 4, and selector 2 sends 0 in place of the value 5.
    const Case cases[] = {
        {"set light 1", [](CTablet *t) { return t->SetControlTabletLight(0x1234, 1); }, bytes({2, 0xB4, 1, 1, 1, 0x34})},
        {"set light 2", [](CTablet *t) { return t->SetControlTabletLight(7, 2); }, bytes({2, 0xB4, 1, 1, 2, 7})},
        {"query light", [](CTablet *t) { return t->FindControlTabletLightValue(3); }, bytes({2, 0xB4, 1, 0, 2})},
        {"dial mode 1", [](CTablet *t) { return t->ChangelWheelMode(5, 1); }, bytes({2, 0xB4, 2, 1, 0, 1, 5})},
        {"touch mode", [](CTablet *t) { return t->ChangelWheelMode(5, 2); }, bytes({2, 0xB4, 2, 1, 0, 2, 0})},
    };
    for (PenRecorder *t : {d, big}) {
        const size_t size = t == d ? 8 : 64;
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " size " << size);
            hid.clearWrites();
            EXPECT_TRUE(c.call(t));
            ASSERT_EQ(hid.writes().size(), 1u);
            std::vector<uint8_t> expected = c.expected;
            expected.resize(size, 0);
            EXPECT_EQ(hid.writes()[0].report, expected);
        }
    }
    // The whole value is remembered, although only its low byte was sent.
    EXPECT_EQ(big->m_LedValue1, 0x1234);
    EXPECT_EQ(big->m_LedValue2, 7);
    TABLETLEDCONTROL control;
    hid.clearWrites();
    // Fills the structure from the remembered values and also writes a query for light 1; the
    // double sends no reply here.
    EXPECT_TRUE(big->GetControlTabletLight(&control));
    EXPECT_EQ(control.light1, 0x1234);
    EXPECT_EQ(control.light2, 7);
    EXPECT_EQ(hid.writes()[0].report, bytes({2, 0xB4, 1, 0, 1}, 64));

    hid.clearWrites();
    EXPECT_FALSE(d->GetDeviceBettary()); // does not fit: refused
    // Bytes 10 to 15 are not zero and cannot go into an eight-byte report, so the call is refused,
    // not cut short. In plain everything past byte 2 is zero, so cutting it to eight bytes loses
    // nothing.
    uint8_t addressed[32] = {2, 0xB4, 8, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(d->ChangeDuangGongMode(addressed));
    EXPECT_TRUE(hid.writes().empty());
    uint8_t plain[32] = {2, 0xB4, 8};
    EXPECT_TRUE(d->ChangeDuangGongMode(plain));
    EXPECT_EQ(hid.writes()[0].report, bytes({2, 0xB4, 8}, 8));

    hid.device(big->m_ServiceID)->writeResult = platform::kHidIoError;
    EXPECT_FALSE(big->ChangeDuangGongMode(plain)); // a failed write is a failure
    EXPECT_FALSE(big->SetControlTabletLight(1, 1));
    // The failed call carried the value 1, so a light value is remembered only once its write has
    // succeeded.
    EXPECT_EQ(big->m_LedValue1, 0x1234);
}

// A command whose device handle is zero returns false and writes nothing. By the last call both
// handles are zero, since m_ReportDevice is not put back.
TEST_F(RoutingTest, ReportsNeedTheirDevice)
{
    PenRecorder *d = addRecorder();
    d->m_ReportDevice = 0; // before the channel switch
    EXPECT_FALSE(d->SetControlTabletLight(1, 1));
    EXPECT_FALSE(d->ChangelWheelMode(1, 1));
    d->m_HidDevice = 0; // no USB access at arrival
    uint8_t report[32] = {2, 0xB4, 1, 1, 0, 0, 1, 2, 3};
    EXPECT_FALSE(d->ChangeDuangGongMode(report));
    EXPECT_TRUE(hid.writes().empty());
}

TEST_F(RoutingTest, ScreenInformationFollowsOneAndAHalfSecondsLater)
{
    PenRecorder *d = addRecorder();
    d->GetScreenInfo();
    // One millisecond short of the delay nothing may be written yet; the next millisecond brings
    // all three queries at once.
    advance(1499);
    EXPECT_TRUE(hid.writes().empty());
    advance(1);
    ASSERT_EQ(hid.writes().size(), 3u);
    EXPECT_EQ(hid.writes()[0].report, bytes({2, 0xB5, 0, 0xF0, 0, 0}, 64));
    EXPECT_EQ(hid.writes()[1].report, bytes({2, 0xB5, 0, 0x10, 0xF0, 0}, 64));
    EXPECT_EQ(hid.writes()[2].report, bytes({2, 0xB5, 0, 0x05, 0x02, 0}, 64));

    hid.clearWrites();
    d->GetScreenInfo();
    // The request still waiting must lapse with its device. From here on d is not used, because
    // the list owned the object.
    CTablet::RemoveDevice(d->m_ServiceID);
    advance(1500);
    EXPECT_TRUE(hid.writes().empty());
}

// The call is made on the tablet but the report goes to the device named by productId, and of two
// with the same product the one listed first gets it.
TEST_F(RoutingTest, PairingGoesToTheFirstDeviceOfTheProduct)
{
    DeviceSpec dongle;
    dongle.productId = 0x5211;
    dongle.deviceClass = 0x80;
    PenRecorder *tablet = addRecorder();
    PenRecorder *first = addRecorder(dongle);
    dongle.address[5] = 9;
    PenRecorder *second = addRecorder(dongle);
    tagPenTabletColor pair;
    pair.productId = 0x5211;
    pair.report[0] = 2;
    pair.report[1] = 0xB4;
    pair.report[2] = 0x20;
    EXPECT_TRUE(tablet->SendUSBPairDevice(pair));
    ASSERT_EQ(hid.writes().size(), 1u);
    EXPECT_EQ(hid.writes()[0].serviceId, first->m_ServiceID);
    (void)second;
    // Its low 16 bits are 0x5211 again, so comparing only those would find the dongle and write a
    // second report.
    pair.productId = 0x15211; // the high half counts
    EXPECT_FALSE(tablet->SendUSBPairDevice(pair));
    EXPECT_EQ(hid.writes().size(), 1u);
}
