/*
 * Plugs test devices into a HID manager played by the test and checks how the driver reads, lists,
 * switches on, serves and drops them. A test describes a device in a DeviceSpec, plugs it in for
 * an id, and uses that id to find the listed CTablet and the writes the device got. The fixture's
 * hid and center hold what was written and posted. The channel switch runs 800 ms after an
 * arrival, so a test that needs a switched device moves the time on with advance() or uses
 * plugAndSwitch().
 */
#include "HidDriverFixture.h"

#include "driver/DriverNames.h"
#include "support/CapturedLog.h"

#include <cstring>

using namespace quill;
using namespace quill::driver;
using namespace quill::test;

namespace {

// Builds the 18-byte string descriptor with the tablet's parameters, low byte first. Each size is
// split: its low half sits at bytes 2 to 5 and its high half at bytes 14 to 17. An x of 68636
// (0x10C1C) gives 1C 0C at bytes 2 and 3, and 01 00 at bytes 14 and 15.
std::vector<uint8_t> longLayout(uint32_t x, uint32_t y, uint16_t pressure, uint16_t lpi)
{
    return bytes({18, 3, int(x & 0xFF), int(x >> 8 & 0xFF), int(y & 0xFF), int(y >> 8 & 0xFF), 0, 0, pressure & 0xFF,
                  pressure >> 8, lpi & 0xFF, lpi >> 8, 0, 0, int(x >> 16 & 0xFF), int(x >> 24), int(y >> 16 & 0xFF),
                  int(y >> 24)});
}

// The 14-byte form has room for one high byte per size, at bytes 12 and 13, so a size is limited
// to 24 bits: 0x123456 gives 56 34 at byte 2 and 12 at byte 12.
std::vector<uint8_t> shortLayout(uint32_t x, uint32_t y, uint16_t pressure, uint16_t lpi)
{
    return bytes({14, 3, int(x & 0xFF), int(x >> 8 & 0xFF), int(y & 0xFF), int(y >> 8 & 0xFF), 0, 0, pressure & 0xFF,
                  pressure >> 8, lpi & 0xFF, lpi >> 8, int(x >> 16 & 0xFF), int(y >> 16 & 0xFF)});
}

} // namespace

TEST_F(HidDriverTest, ArrivalReadsTheIdentityWithTheModelsCorrections)
{
    // The values up to tablet are what the device reports; those after it are what the driver must
    // have made of them.
    struct Case
    {
        const char *name;
        uint16_t pid;
        uint8_t cls;
        std::vector<uint8_t> tablet;
        uint32_t maxX, maxY, pressure;
        int16_t lpi, vendor, tabletType;
        uint8_t classAfter;
        int16_t width, height;
    };
    // Width and height are hundredths of an inch, size * 100 / lpi rounded down: 68636 * 100 /
    // 5080 is 1351. They are kept in 16 bits, so the 32-bit case wraps: 0x01000010 gives 330260,
    // which is stored as 2580. The classes '0' and '2' are the characters 0x30 and 0x32. In the
    // two cases without a width the vendor becomes 0 and TabletType takes the class; in the others
    // the vendor stays 0x28BD and TabletType is 0.
    const Case cases[] = {
        {"pen display 0x520C without a width", 0x520C, 0x32, longLayout(0, 0, 16383, 5080),
         68636, 38608, 8191, 5080, 0, 0x32, 0x32, 1351, 760},
        {"32-bit sizes in the long layout", 0x5201, 0x10, longLayout(0x01000010, 0x00800020, 8191, 5080),
         0x01000010, 0x00800020, 8191, 5080, 0x28BD, 0, 0x10, int16_t(uint32_t(0x01000010) * 100u / 5080u),
         int16_t(uint32_t(0x00800020) * 100u / 5080u)},
        {"24-bit sizes in the short layout", 0x5201, 0x10, shortLayout(0x0123456, 0x054321, 8191, 5080),
         0x123456, 0x054321, 8191, 5080, 0x28BD, 0, 0x10, 23485, 6788},
        {"no maximum pressure", 0x5204, 0x14, shortLayout(35600, 20200, 0, 5080),
         35600, 20200, 8191, 5080, 0x28BD, 0, 0x14, 700, 397},
        {"0x520A out of range with class '0' keeps its corrected size", 0x520A, 0x30, longLayout(40000, 20000, 8191, 5000),
         105000, 59000, 8191, 5080, 0x28BD, 0, 0x30, 2066, 1161},
        {"0x520A in range with another class becomes the large display", 0x520A, 0x10, longLayout(60000, 30000, 4095, 5080),
         105000, 59000, 4095, 5080, 0x28BD, 0, 0x30, 2066, 1161},
        {"0x520A in range with class '0' keeps what it read", 0x520A, 0x30, longLayout(60000, 30000, 4095, 5080),
         60000, 30000, 4095, 5080, 0x28BD, 0, 0x30, 1181, 590},
        {"0x520B too wide becomes the small display", 0x520B, 0x10, longLayout(70000, 39000, 8191, 5080),
         68636, 38608, 8191, 5080, 0x28BD, 0, 0x32, 1351, 760},
        {"0x520D without a width", 0x520D, 0x10, longLayout(0, 0, 8191, 5080),
         105000, 59000, 8191, 5080, 0, 0x30, 0x30, 2066, 1161},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceSpec spec;
        spec.productId = c.pid;
        spec.deviceClass = c.cls;
        spec.tablet = c.tablet;
        const uint32_t id = plug(spec);
        CTablet *d = listed(id);
        ASSERT_NE(d, nullptr);
        const tagDeviceAttributes &a = d->m_DeviceAttributes;
        EXPECT_EQ(a.MaxX, c.maxX);
        EXPECT_EQ(a.MaxY, c.maxY);
        // The device holds the corrected size a second time in its own field, and the two must
        // agree.
        EXPECT_EQ(d->m_MaxX, int64_t(c.maxX));
        EXPECT_EQ(a.MaxPressure, c.pressure);
        EXPECT_EQ(a.LDPI, c.lpi);
        EXPECT_EQ(a.vend_vid, c.vendor);
        EXPECT_EQ(a.vend_pid, int16_t(c.pid));
        EXPECT_EQ(a.TabletType, c.tabletType);
        EXPECT_EQ(a.DeviceType[1], c.classAfter);
        EXPECT_EQ(a.Width, c.width);
        EXPECT_EQ(a.Height, c.height);
        // Nine bytes hold "PID_", four hex digits and the closing zero.
        char pid[9];
        std::snprintf(pid, sizeof pid, "PID_%04X", c.pid);
        EXPECT_STREQ(a.Pid, pid);
        // Each case takes its device away again, so the next one starts without it.
        hid.removeDevice(id);
    }
}

TEST_F(HidDriverTest, IdentityTextsAddressAndPath)
{
    DeviceSpec spec;
    spec.productId = 0x520C;
    spec.deviceClass = 0x32;
    spec.product = QStringLiteral("Pen Display \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
    spec.address = {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45};
    const uint32_t id = plug(spec, 4871);
    const CTablet *d = listed(id);
    ASSERT_NE(d, nullptr);
    const tagDeviceAttributes &a = d->m_DeviceAttributes;
    EXPECT_STREQ(a.DevicePath, "vid_28BD&pid_520C&mi_00_4871");
    // The text form is an M and the six address bytes in lower-case hex; origin_mac keeps the same
    // bytes raw, which is why it is compared with memcmp.
    EXPECT_STREQ(a.mac, "Mabcdef012345");
    EXPECT_EQ(std::memcmp(a.origin_mac, spec.address.data(), 6), 0);
    EXPECT_STREQ(a.SerialNumber, "SN1");
    EXPECT_STREQ(a.ICVersion, "V12");
    EXPECT_STREQ(a.ICData, "D7");
    EXPECT_EQ(a.Version[0], 1);
    EXPECT_EQ(a.Version[5], 6);
    EXPECT_EQ(a.Version[6], 0); // eight bytes are asked for, the header included
    // At most 55 bytes, never half a character.
    EXPECT_LE(std::strlen(a.ProductName), 55u);
    EXPECT_TRUE(QString::fromUtf8(a.ProductName).startsWith(QStringLiteral("Pen Display \u00e9")));
    // Half a character would decode to a replacement character and come back as other bytes, so an
    // equal round trip shows that the cut fell between characters.
    EXPECT_EQ(QString::fromUtf8(a.ProductName).toUtf8(), QByteArray(a.ProductName));
    // The whole list is compared, so a descriptor read twice, left out or read in another order
    // fails here. Number 100 holds the tablet's parameters.
    EXPECT_EQ(hid.descriptorReads(id), (std::vector<int>{100, 3, 4, 5, 110, 131, 103, 123}));

    ASSERT_EQ(posted(kDeviceArrived), 1);
    const auto &n = center.posted.front();
    EXPECT_EQ(n.object, QStringLiteral("QuillmereDriver"));
    EXPECT_EQ(n.userInfo.value(QStringLiteral("DevicePath")).toString(), QStringLiteral("vid_28BD&pid_520C&mi_00_4871"));
    EXPECT_EQ(n.userInfo.value(QStringLiteral("MacAddress")).toString(), QStringLiteral("Mabcdef012345"));
}

TEST_F(HidDriverTest, FailedDescriptorReadsGiveTheEmptyIdentityWithThePenRangeAsTheSize)
{
    // Without the tablet parameters, the pen's range in the report
    // descriptor, when it has one, is the tablet's size.
    for (bool usbAccess : {true, false}) {
        // Both answers to the access question are paired with and without a pen range, four
        // devices in all.
        for (int64_t penMaxX : {int64_t(0), int64_t(32767)}) {
            SCOPED_TRACE(testing::Message() << "USB access " << usbAccess << ", pen range " << penMaxX);
            DeviceSpec spec;
            platform::TestHidManager::Device device = spec.build();
            device.strings.clear(); // every request fails
            device.canReadDescriptors = usbAccess;
            device.properties.penMaxX = penMaxX;
            device.properties.penMaxY = penMaxX ? 18000 : 0;
            const uint32_t id = hid.addDevice(device);
            const CTablet *d = listed(id);
            ASSERT_NE(d, nullptr);
            const tagDeviceAttributes &a = d->m_DeviceAttributes;
            EXPECT_EQ(QByteArray(a.DevicePath), QStringLiteral("vid_28BD&pid_5201&mi_02_%1").arg(id).toLatin1());
            // With access the address is formatted from zeros when its read fails; without access
            // the text stays empty.
            EXPECT_STREQ(a.mac, usbAccess ? "M000000000000" : "");
            EXPECT_STREQ(a.Pid, "");
            EXPECT_EQ(a.MaxX, uint32_t(penMaxX));
            EXPECT_EQ(a.MaxY, penMaxX ? 18000u : 0u);
            // 32767 * 100 / 5080 is 645.
            EXPECT_EQ(a.Width, penMaxX ? 645 : 0); // hundredths of an inch at 5080 lpi
            EXPECT_EQ(a.MaxPressure, penMaxX ? 8192u : 0u);
            EXPECT_EQ(a.LDPI, penMaxX ? 5080 : 0);
            EXPECT_EQ(d->m_MaxX, penMaxX);
            EXPECT_EQ(a.DeviceType[1], 0);
            EXPECT_STREQ(a.SerialNumber, "");
            // The device's own pressure limit is 8192 in all four cases, while the attribute is 0
            // when there is no pen range.
            EXPECT_EQ(d->m_MaxPressure, 8192);
            // A device whose descriptors cannot be read is still listed, but with 0 in place of
            // its HID id.
            EXPECT_EQ(d->m_HidDevice, usbAccess ? id : 0u);
            hid.removeDevice(id);
        }
    }
}

// Each refused spec differs from the accepted default in one value, so each refusal has a single
// cause: another vendor, an input or output report of 7 bytes, or a product id the driver does not
// take.
TEST_F(HidDriverTest, OnlyTheVendorsDevicesWithRealReportsAreTakenAndEachOnce)
{
    DeviceSpec other;
    other.vendorId = 0x1234;
    DeviceSpec smallIn;
    smallIn.maxIn = 7;
    DeviceSpec smallOut;
    smallOut.maxOut = 7;
    DeviceSpec unknown;
    unknown.productId = 0x5206;
    for (const DeviceSpec *s : {&other, &smallIn, &smallOut, &unknown})
        plug(*s);
    EXPECT_EQ(CTablet::GetDeviceCount(), 0);
    EXPECT_EQ(posted(kDeviceArrived), 0);

    const uint32_t id = plug(DeviceSpec{});
    // Passing the id in makes this a second arrival of the same service; neither the list nor the
    // notices may grow.
    plug(DeviceSpec{}, id); // the same service arrives again
    EXPECT_EQ(CTablet::GetDeviceCount(), 1);
    EXPECT_EQ(posted(kDeviceArrived), 1);
}

TEST_F(HidDriverTest, ChannelSwitchFollowsArrivalAndOpensTheReportsAndTheBatteryQuery)
{
    DeviceSpec spec;
    spec.address = {1, 2, 3, 4, 5, 6};
    const uint32_t id = plug(spec);
    // One millisecond short of the delay nothing is written and no input callback is set; the next
    // step brings both.
    advance(799);
    EXPECT_TRUE(hid.writes().empty());
    EXPECT_FALSE(hid.hasInputCallback(id));
    advance(1);
    const auto writes = hid.writesTo(id);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], bytes({2, 0xB0, 4}, 64));
    // The battery query carries the device's address in bytes 10 to 15.
    EXPECT_EQ(writes[1], bytes({2, 0xB4, 0x10, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}, 64));
    EXPECT_TRUE(hid.hasInputCallback(id));
    EXPECT_EQ(listed(id)->m_ReportDevice, id);
}

TEST_F(HidDriverTest, ChannelSwitchLeavesGoneAndRefusingDevices)
{
    const uint32_t gone = plug(DeviceSpec{});
    DeviceSpec refusingSpec;
    refusingSpec.address[5] = 9;
    platform::TestHidManager::Device refusing = refusingSpec.build();
    // The writes fail on this device, while its arrival goes through as usual.
    refusing.writeResult = platform::kHidIoError;
    const uint32_t refuses = hid.addDevice(refusing);
    hid.removeDevice(gone);
    advance(800);
    EXPECT_TRUE(hid.writes().empty());
    EXPECT_FALSE(hid.hasInputCallback(refuses)); // no reports from a device that refused
    // The field is filled in although the switch failed, so it alone does not tell that reports
    // are coming; the input callback does.
    EXPECT_EQ(listed(refuses)->m_ReportDevice, refuses);
}

TEST_F(HidDriverTest, RemovalPostsOnceAndOtherDevicesKeepGettingReports)
{
    DeviceSpec tablet;
    DeviceSpec remote;
    remote.productId = 0x5202;
    remote.deviceClass = 0x20;
    remote.maxOut = 32;
    remote.address[5] = 2;
    const uint32_t a = plugAndSwitch(tablet);
    const uint32_t b = plugAndSwitch(remote);
    // Drops the channel switch and battery query, so the count of one further down covers the
    // colour report alone.
    hid.clearWrites();

    hid.removeDevice(a);
    EXPECT_EQ(posted(kDeviceRemoved), 1);
    EXPECT_EQ(center.posted.back().userInfo.value(QStringLiteral("DevicePath")).toString(),
              QStringLiteral("vid_28BD&pid_5201&mi_02_%1").arg(a));
    EXPECT_EQ(CTablet::GetDeviceCount(), 1);
    CTablet::RemoveDeviceMacthingCallback(a); // a removal of a device not listed changes nothing
    EXPECT_EQ(posted(kDeviceRemoved), 1);

    tagPenTabletColor color;
    color.productId = 0x5202;
    const uint8_t report[] = {2, 0xB4, 1, 1, 0, 0, 0xFF, 0, 0};
    std::memcpy(color.report, report, sizeof report);
    // The remote was listed second and is now the one device left, and the write must still reach
    // it by its own id.
    EXPECT_TRUE(listed(b)->SendChangeTabletColor(color));
    ASSERT_EQ(hid.writesTo(b).size(), 1u);
    EXPECT_EQ(hid.writesTo(b)[0], bytes({2, 0xB4, 1, 1, 0, 0, 0xFF}, 32)); // the remote's own report size
}

TEST_F(HidDriverTest, TheDevicesOwnInputIsHeldFromTheDesktopWhileTheDriverServesIt)
{
    // Held from the arrival on, before the channel switch: the desktop never
    // gets the pen twice.
    const uint32_t served = plug(DeviceSpec{});
    EXPECT_TRUE(hid.kernelInputHeld(served));
    // A device the driver cannot read stays the desktop's.
    DeviceSpec unreadableSpec;
    unreadableSpec.address[5] = 9;
    platform::TestHidManager::Device unreadable = unreadableSpec.build();
    // The open fails, so the device is listed below but its input is not held.
    unreadable.openResult = platform::kHidNotOpen;
    const uint32_t refused = hid.addDevice(unreadable);
    ASSERT_NE(listed(refused), nullptr);
    EXPECT_FALSE(hid.kernelInputHeld(refused));
    advance(800);
    EXPECT_TRUE(hid.kernelInputHeld(served));

    // When the driver ends it lets go, while the device is still attached.
    CTablet::Close();
    // The device is still attached, so the release below comes from Close() and not from a
    // removal.
    EXPECT_TRUE(hid.isAttached(served));
    EXPECT_FALSE(hid.kernelInputHeld(served));
}

TEST_F(HidDriverTest, SessionBecomingActiveReopensTheSwitchedDevices)
{
    const uint32_t a = plugAndSwitch(DeviceSpec{});
    DeviceSpec second;
    second.address[5] = 7;
    const uint32_t b = plug(second); // its channel switch has not run yet
    const int before = hid.openCount(a);
    CTablet::ReopenDevices();
    // The switched device is opened once more. The other keeps the single open from its arrival,
    // since its switch is still to come.
    EXPECT_EQ(hid.openCount(a), before + 1);
    EXPECT_EQ(hid.openCount(b), 1);
}


TEST_F(HidDriverTest, ADeviceGoneBeforeItsArrivalIsHandledIsNotTakenAndTheLogSaysWhy)
{
    const uint32_t id = plug(DeviceSpec{});
    hid.removeDevice(id);
    // The capture starts after the plug and the removal, so the lines checked below come from the
    // late callback.
    CapturedLog log;
    CTablet::Handle_DeviceMatchingCallback(id); // the arrival, late
    EXPECT_EQ(CTablet::GetDeviceCount(), 0);
    // This one notice is from the first, timely arrival; the late callback adds none.
    EXPECT_EQ(posted(kDeviceArrived), 1);
    // All three properties must show up in the log, so the first failed read may not end the
    // reading.
    for (const char *key : {"VendorID", "MaxOutputReportSize", "MaxInputReportSize"})
        EXPECT_TRUE(log.lines().contains(QStringLiteral("get %1 failed.").arg(QLatin1String(key)))) << key;
}
