// The guide's HID layer over the HID double: what reaches the guide, what
// is listed, the 1 ms read, the queue of 32, the close and the unplug, and
// the string descriptors.

#include "GuideFixture.h"

#include "guide/HidApi.h"
#include "platform/VirtualHidDevice.h"
#include "platform/VirtualHidManager.h"
#include "support/SampleDevices.h"
#include "support/Bounds.h"
#include "support/Spin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using namespace quill;
using namespace quill::guide;
using namespace quill::test;

namespace {

// Copies the fields out during the call, path included, so no event depends on the info record
// after the callback returns. Here state is 1 for an arrival and 2 for a removal.
struct Recorder : HotPlugReceiver
{
    void ReceviceTabletAddAndRemoveDevice(hid_device_info *info) override
    {
        events.push_back({info->product_id, info->state, info->max_output_report_len, QString::fromLatin1(info->path)});
    }
    struct Event
    {
        int product;
        int state;
        int maxOutput;
        QString path;
    };
    std::vector<Event> events;
};

const Address kAddress{0x5c, 0x10, 0x28, 0xbd, 0x52, 0x04};

class HidApiTest : public GuideFixture
{
protected:
    void SetUp() override
    {
        GuideFixture::SetUp();
        // Arrivals from here on reach the recorder. The base TearDown clears the global again
        // before the recorder is destroyed.
        g_main_windows = &recorder;
    }
    hid_device *openNew(uint16_t product = 0x5204)
    {
        const uint32_t id = attach(guideDevice(product, 0x14, kAddress));
        lastId = id;
        // The temporary QByteArray lives until the end of this full expression, so the pointer is
        // valid throughout the call but must not be kept. The result can be null, and the caller
        // closes the handle.
        return hid_open_path(hidPathOf(id).toLatin1().constData());
    }
    Recorder recorder;
    uint32_t lastId = 0;
};

std::vector<uint8_t> numbered(int n)
{
    // The number travels in the third byte, where the tests read it back as buffer[2], so it must
    // fit in 0 to 255.
    return {2, 0xF8, uint8_t(n)};
}

} // namespace

TEST_F(HidApiTest, OnlyInterfacesWithEightByteOutputReportsReachTheGuideBothWays)
{
    // The lengths 7 and 8 sit on either side of the limit, so a comparison that is off by one
    // fails here.
    const uint32_t small = attach(guideDevice(0x5201, 0x10, kAddress, 0x8B10, 0x4EE8, 5080, 7));
    const uint32_t large = attach(guideDevice(0x5202, 0x10, kAddress, 0x8B10, 0x4EE8, 5080, 8));
    ASSERT_TRUE(spinUntil([&] { return recorder.events.size() == 1; }));
    // The wait above ends at the first event. This pause gives an unwanted second one time to turn
    // up before the count is checked again.
    spinFor(50);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].product, 0x5202);
    EXPECT_EQ(recorder.events[0].state, 1);
    EXPECT_EQ(recorder.events[0].maxOutput, 8);
    EXPECT_EQ(recorder.events[0].path, hidPathOf(large));

    detach(small);
    detach(large);
    ASSERT_TRUE(spinUntil([&] { return recorder.events.size() == 2; }));
    spinFor(50);
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[1].product, 0x5202);
    EXPECT_EQ(recorder.events[1].state, 2);
}

TEST_F(HidApiTest, ListsOnlyTheVendorsInterfacesAndBothIdsMustMatch)
{
    auto other = guideDevice(0x5204, 0x14, kAddress);
    other.properties.vendorId = 0x1234;
    attach(other);
    const uint32_t ours = attach(guideDevice(0x5204, 0x14, kAddress));

    hid_device_info *all = hid_enumerate(0, 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->vendor_id, 0x28BD);
    EXPECT_EQ(all->product_id, 0x5204);
    EXPECT_EQ(all->max_output_report_len, 64);
    EXPECT_EQ(all->state, 0);
    EXPECT_EQ(QString::fromLatin1(all->path), hidPathOf(ours));
    EXPECT_EQ(all->next, nullptr);
    hid_free_enumeration(all);

    // Zero works as a wildcard when both ids are zero, but a vendor with product 0 matches
    // nothing. The hidapi library differs here: it treats a zero in either place as matching
    // everything.
    EXPECT_EQ(hid_enumerate(0x28BD, 0), nullptr);
    hid_device_info *exact = hid_enumerate(0x28BD, 0x5204);
    ASSERT_NE(exact, nullptr);
    hid_free_enumeration(exact);
    hid_device_info *one = hid_devie_enumerate1(ours);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->product_id, 0x5204);
    EXPECT_EQ(one->next, nullptr);
    hid_free_enumeration(one);
    EXPECT_EQ(hid_devie_enumerate1(ours + 1), nullptr);
}

TEST_F(HidApiTest, AnEmptyReadWaitsAboutOneMillisecond)
{
    hid_device *handle = openNew();
    ASSERT_NE(handle, nullptr);
    unsigned char buffer[32];
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(hid_read(handle, buffer, sizeof buffer), 0);
    const qint64 us = timer.nsecsElapsed() / 1000;
    // The lower bound catches a read that returns at once, with which a polling loop would spin.
    EXPECT_GE(us, 500);
    EXPECT_LT(us, 100000); // a loaded machine may be slow, never a blocking read
    hid_close(handle);
}

TEST_F(HidApiTest, FortyReportsBetweenReadsLeaveTheThirtyTwoNewestOldestFirst)
{
    hid_device *handle = openNew();
    ASSERT_NE(handle, nullptr);
    for (int i = 0; i < 40; ++i)
        inject(lastId, numbered(i));
    unsigned char buffer[32];
    // Of the reports 0 to 39 the queue of 32 keeps the last 40 - 32 = 8 onwards, so the first read
    // gives 8 and the last 39. The read after them returns 0.
    for (int i = 8; i < 40; ++i) {
        ASSERT_EQ(hid_read(handle, buffer, sizeof buffer), 3);
        EXPECT_EQ(buffer[2], i);
    }
    EXPECT_EQ(hid_read(handle, buffer, sizeof buffer), 0);
    // A report longer than the buffer is cut to it.
    inject(lastId, std::vector<uint8_t>(40, 7));
    EXPECT_EQ(hid_read(handle, buffer, sizeof buffer), 32);
    hid_close(handle);
}

TEST_F(HidApiTest, CloseRightAfterOpenReturnsAtOnceAndStopsTheReports)
{
    hid_device *handle = openNew();
    ASSERT_NE(handle, nullptr);
    QElapsedTimer timer;
    timer.start();
    hid_close(handle);
    // Not after a read's wait for a report that never comes.
    EXPECT_LT(timer.elapsed(), atOnceOrNeverMs());
    // Starting from true makes the check fail if the lambda does not run. The question is asked on
    // the HID thread, like the fixture's other calls to the double.
    bool callback = true;
    runOnHidThread([&] { callback = hid->hasInputCallback(lastId); });
    EXPECT_FALSE(callback);
}

TEST_F(HidApiTest, AfterAnUnplugReadsDrainThenFailAndTheCloseLeavesTheDeviceAlone)
{
    hid_device *handle = openNew();
    ASSERT_NE(handle, nullptr);
    inject(lastId, numbered(1));
    inject(lastId, numbered(2));
    detach(lastId);
    unsigned char buffer[32];
    EXPECT_EQ(hid_read(handle, buffer, sizeof buffer), 3);
    EXPECT_EQ(buffer[2], 1);
    EXPECT_EQ(hid_read(handle, buffer, sizeof buffer), 3);
    // With the queue empty, an unplugged device gives -1 where a connected one gives 0, which is
    // how a reader tells the end from a pause.
    EXPECT_EQ(hid_read(handle, buffer, sizeof buffer), -1);
    const unsigned char report[10] = {2, 0xB0, 4};
    EXPECT_EQ(hid_write(handle, report, sizeof report), -1);
    // The same service id given to a new device must not lose its callback.
    hid_close(handle);
    EXPECT_EQ(hid_open_path(hidPathOf(lastId).toLatin1().constData()), nullptr);
}

TEST_F(HidApiTest, StringDescriptorsDropTheirTwoHeaderBytes)
{
    auto device = guideDevice(0x5204, 0x14, kAddress);
    std::vector<uint8_t> body;
    for (int i = 0; i < 20; ++i)
        body.push_back(uint8_t(0x40 + i));
    // Replaces the address descriptor by a longer one: 22 is the 2 header bytes plus the 20 body
    // bytes 0x40 to 0x53.
    device.strings[103] = {22, 3};
    device.strings[103].insert(device.strings[103].end(), body.begin(), body.end());
    const uint32_t id = attach(device);
    hid_device *handle = hid_open_path(hidPathOf(id).toLatin1().constData());
    ASSERT_NE(handle, nullptr);

    unsigned char out[16];
    std::fill(std::begin(out), std::end(out), 0xEE);
    // The size counts the two header bytes although they are not delivered, so 16 yields 14 body
    // bytes, 0x40 to 0x4D. The last two bytes of the buffer keep their 0xEE.
    EXPECT_EQ(hid_get_indexed_string2(handle, 103, out, 16), 0);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(out[i], 0x40 + i);
    EXPECT_EQ(out[14], 0xEE);
    EXPECT_EQ(out[15], 0xEE);

    // A descriptor the device does not have leaves the buffer as it was.
    std::fill(std::begin(out), std::end(out), 0xEE);
    // The result is 0 here as well, so it does not tell whether the descriptor exists. A caller
    // has to prepare the buffer and look at its contents.
    EXPECT_EQ(hid_get_indexed_string2(handle, 77, out, 16), 0);
    EXPECT_EQ(out[0], 0xEE);

    // 110 is read as 62 body bytes and two zero bytes.
    unsigned char type[64];
    std::fill(std::begin(type), std::end(type), 0xEE);
    hid_get_indexed_string2(handle, 110, type, 64);
    EXPECT_EQ(type[1], 0x14);
    // Unlike the read of 103, which left its last two bytes alone, this one overwrites them with
    // zeros. The 0xEE filled in before makes the difference visible.
    EXPECT_EQ(type[62], 0);
    EXPECT_EQ(type[63], 0);

    unsigned char start[10] = {2, 0xB0, 4};
    EXPECT_EQ(hid_write(handle, start, sizeof start), 10);
    // One entry also shows that opening the device and reading its strings sent no output report.
    ASSERT_EQ(writesTo(id).size(), 1u);
    hid_close(handle);
}

// The real virtual-device manager: a device attached before the guide
// starts is listed by its first enumeration.
TEST(GuideHidStart, TheFirstEnumerationListsTheDevicesAttachedAtStart)
{
    QTemporaryDir folder;
    platform::VirtualHidDevice tablet(sampleDevice("5204"));
    ASSERT_TRUE(tablet.plugIn(folder.path(), QStringLiteral("tablet")));
    const QString path = folder.path();
    // The path is captured by value because the layer keeps the factory and calls it while the
    // guide's thread waits in hid_enumerate.
    setHidManagerFactory([path] { return std::make_unique<platform::VirtualHidManager>(path); });
    // The device end answers from this thread's event loop while the guide waits.
    hid_device_info *list = nullptr;
    std::atomic<bool> done{false};
    std::thread guideThread([&] {
        list = hid_enumerate(0, 0);
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    // Joining straight away would deadlock: the enumeration waits for answers that this thread's
    // event loop has to deliver. The list is read after the join, which makes the other thread's
    // write visible.
    while (!done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    guideThread.join();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->product_id, 0x5204);
    hid_free_enumeration(list);
    // This test has no fixture to clean up after it, so it stops the layer itself, while the
    // tablet and its folder still exist, and then removes the factory for the tests that follow.
    hidLayerShutdown();
    setHidManagerFactory({});
}
