/*
 * Checks the list of devices that CTablet keeps: lookup by position, pointer and handle, removal,
 * and the limit on its size. Devices go in through RecordingTablet::add(), and the static CTablet
 * calls then answer from that one list, so the order of the adds decides the positions.
 */
#include "RecordingTablet.h"

#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::driver;
using quill::test::RecordingTablet;

namespace {

class DeviceList : public test::DeviceListTest
{
};

} // namespace

TEST_F(DeviceList, LookupByPositionFallsBackToTheFirstDevice)
{
    EXPECT_EQ(CTablet::FindDevicePtr(0), nullptr);
    auto *a = RecordingTablet::add(1001, 0x5201, 0x10);
    auto *b = RecordingTablet::add(1002, 0x520C, 0x32);
    EXPECT_EQ(CTablet::GetDeviceCount(), 2);
    EXPECT_EQ(CTablet::FindDevicePtr(1), b);
    // A position past the end or below zero gives the first device, not null; the empty list above
    // had none to give.
    EXPECT_EQ(CTablet::FindDevicePtr(5), a);
    EXPECT_EQ(CTablet::FindDevicePtr(-1), a);
    EXPECT_EQ(CTablet::FindDeviceIndex(b), 1);
}

TEST_F(DeviceList, HandlesAreAboveTenUniqueAndDieWithTheirDevice)
{
    auto *a = RecordingTablet::add(1001, 0x5201, 0x10);
    auto *b = RecordingTablet::add(1002, 0x5201, 0x10);
    uint64_t handleB = b->handle();
    EXPECT_GT(a->handle(), 10u);
    EXPECT_NE(a->handle(), handleB);
    EXPECT_EQ(CTablet::FindDeviceByHandle(handleB), b);

    EXPECT_TRUE(CTablet::RemoveDevice(1002));
    EXPECT_EQ(CTablet::FindDeviceByHandle(handleB), nullptr);
    EXPECT_FALSE(CTablet::RemoveDevice(1002));
    auto *c = RecordingTablet::add(1002, 0x5201, 0x10);
    EXPECT_NE(c->handle(), handleB); // a handle is never handed out twice
}

TEST_F(DeviceList, TheHundredAndFirstDeviceIsNotTaken)
{
    // The ids run from 1000 to 1099, so 2000 below is a new id and is refused for the limit alone.
    for (unsigned i = 0; i < CTablet::kMaxDevices; ++i)
        ASSERT_NE(RecordingTablet::add(1000 + i, 0x5201, 0x10), nullptr);
    EXPECT_EQ(RecordingTablet::add(2000, 0x5201, 0x10), nullptr);
    EXPECT_EQ(CTablet::GetDeviceCount(), 100);
    EXPECT_EQ(center.posted.size(), 100); // no arrival for the one not taken
}
