/*
 * Pins the product table and the decoding of what a device reports about itself. Lookups go by
 * product id and yield the interface number, the display flag and the size correction, while two
 * decoders turn raw bytes into tablet limits and text. The expected values are written out here
 * instead of being taken from the table, so an edit to a covered entry has to be repeated in these
 * rows.
 */
#include "common/DeviceTable.h"

#include <gtest/gtest.h>
#include <vector>

using namespace quill;

TEST(DeviceTable, ElevenProductsWithTheirInterfaceAndKind)
{
    struct Row { uint16_t pid; int mi; bool display; };
    const Row rows[] = {
        {0x5201, 2, false}, {0x5202, 2, false}, {0x5203, 2, false}, {0x5204, 2, false},
        {0x5205, 2, false}, {0x520A, 2, true},  {0x520B, 2, true},  {0x520C, 0, true},
        {0x520D, 0, true},  {0x5211, 0, false}, {0x5214, 2, false},
    };
    // The rows below would not notice an added model; the count does.
    size_t count = 0;
    deviceModels(&count);
    EXPECT_EQ(count, 11u);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.pid);
        EXPECT_TRUE(isKnownProduct(r.pid));
        EXPECT_EQ(interfaceNumberOf(r.pid), r.mi);
        EXPECT_EQ(isTouchMonitorProduct(r.pid), r.display);
    }
    // These ids lie just before or in the gaps between known ones, so a lookup by range would fail
    // here.
    for (uint16_t other : {0x5200, 0x5206, 0x5209, 0x520E, 0x5212, 0x5213})
        EXPECT_FALSE(isKnownProduct(other)) << other;
}

TEST(DeviceTable, TabletParametersInBothLayouts)
{
    // Numbers are little-endian. In the first case 34 12 followed by 01 02 gives a width of
    // 0x02011234, FF 1F gives 8191 and D8 13 gives 5080; bytes 12 and 13 hold values that must be
    // ignored.
    struct Case { std::vector<uint8_t> bytes; int64_t x, y; int32_t pressure, lpi; };
    const Case cases[] = {
        // Length 18: bytes 14 and 15 extend the width, 16 and 17 the height.
        {{18, 3, 0x34, 0x12, 0x78, 0x56, 0, 0, 0xFF, 0x1F, 0xD8, 0x13, 0x77, 0x66, 0x01, 0x02, 0x03, 0x04},
         0x02011234, 0x04035678, 8191, 5080},
        // Any other length: byte 12 extends the width, byte 13 the height.
        {{14, 3, 0x34, 0x12, 0x78, 0x56, 0, 0, 0x00, 0x20, 0xD8, 0x13, 0x01, 0x02},
         0x011234, 0x025678, 8192, 5080},
        // A short answer: what was not sent reads as zero, and no pressure is 8191.
        {{6, 3, 0x10, 0x27}, 10000, 0, 8191, 0},
    };
    for (const Case &c : cases) {
        // The size passed is the number of bytes really present. In the last case the first byte
        // says 6 but only four bytes exist, so the height must not be read from beyond them.
        TabletParameters p = decodeTabletParameters(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(p.maxX, c.x);
        EXPECT_EQ(p.maxY, c.y);
        EXPECT_EQ(p.maxPressure, c.pressure);
        EXPECT_EQ(p.resolution, c.lpi);
    }
}

TEST(DeviceTable, SizeCorrectionsApplyOnlyOutsideTheModelsRange)
{
    // The pairs straddle the limits. For 0x520A, widths 50000 to 104999 need no correction, even
    // with a height of 0. For 0x520B either a width of 68636 or a height of 37999 is enough to
    // apply it.
    struct Case { uint16_t pid; int64_t w, h; bool applies; };
    const Case cases[] = {
        {0x520A, 49999, 30000, true}, {0x520A, 50000, 30000, false}, {0x520A, 104999, 0, false},
        {0x520A, 105000, 59000, true},
        {0x520B, 68635, 38000, false}, {0x520B, 68636, 38000, true}, {0x520B, 60000, 37999, true},
        {0x520C, 0, 0, true}, {0x520C, 1, 0, false},
        {0x520D, 0, 500, true}, {0x520D, 40000, 0, false},
        {0x5201, 0, 0, false},
    };
    for (const Case &c : cases) {
        const DeviceModel *m = findDeviceModel(c.pid);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->sizeCorrection.appliesTo(c.w, c.h), c.applies) << std::hex << c.pid << std::dec << " " << c.w << "x" << c.h;
    }
    EXPECT_TRUE(findDeviceModel(0x520C)->sizeCorrection.clearsVendorId);
    EXPECT_FALSE(findDeviceModel(0x520A)->sizeCorrection.clearsVendorId);
}

TEST(DeviceTable, DescriptorTextTakesTheLowBytesAndStopsAtThirtyOneCharacters)
{
    std::vector<uint8_t> d(64, 0);
    d[0] = 64;
    d[1] = 3;
    // Two header bytes leave room for 31 two-byte characters in 64 bytes: A to Z, then A to E. The
    // 56-byte buffer is larger, so it is not what ends the text.
    for (int i = 2; i < 64; i += 2) {
        d[i] = static_cast<uint8_t>('A' + (i / 2 - 1) % 26);
        d[i + 1] = 0x04; // high byte dropped
    }
    char text[56];
    descriptorText(d.data(), d.size(), text, sizeof text);
    EXPECT_EQ(std::string(text), "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE");

    const uint8_t v[] = {8, 3, '1', 0, '.', 0, '2', 0};
    // The buffer still holds the longer text, so "1.2" comes out right only if the end is
    // terminated anew.
    descriptorText(v, sizeof v, text, sizeof text);
    EXPECT_EQ(std::string(text), "1.2");
}

TEST(DeviceTable, TheGuidesRowsAreSixOfTheDriversProductsWithTheirModelNames)
{
    size_t count = 0;
    const tagOketDevice *rows = guideDeviceRows(&count);
    // The loop indexes both six-entry arrays by this count, so a different count must stop the
    // test. Two products share the name "PenTablet", so only the id tells them apart.
    ASSERT_EQ(count, 6u);
    const char *names[] = {"PenTablet", "Tsk_Remote", "PenTablet", "PenTabletBrisk", "DisplayTabletZiruz", "DisplayTabletNessa"};
    const uint16_t products[] = {0x5201, 0x5202, 0x5203, 0x5204, 0x520A, 0x520B};
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(rows[i].VendorId, kVendorId);
        EXPECT_EQ(rows[i].ProductId, products[i]);
        EXPECT_EQ(rows[i].StartCode, 4);
        EXPECT_STREQ(rows[i].DeviceName, names[i]);
        EXPECT_TRUE(isKnownProduct(uint16_t(rows[i].ProductId)));
    }
}
