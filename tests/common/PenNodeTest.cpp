#include "common/PenNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace quill;

namespace {

std::vector<uint8_t> fixture()
{
    std::vector<uint8_t> b(12952, 0);
    auto put = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t v : bytes)
            b[at++] = v;
    };
    put(0, {0x0B, 0, 0, 0, 0, 0, 0, 0});  // DeviceId 11
    put(8, {0x01});                       // the agent's flag byte
    put(10, {0x01, 0x00});                // PenIndex 1
    put(12, {0x00, 0x00, 0x00, 0x00,      // PenCurve p0 0
             0x00, 0x00, 0x00, 0x3F,      //          px 0.5
             0x00, 0x00, 0x00, 0x00,      //          py 0
             0x00, 0x00, 0x80, 0x3F});    //          p2 1
    put(28, {0xCD, 0xCC, 0xCC, 0x3D,      // EraseCurve p0 0.1
             0x00, 0x00, 0x80, 0x3E,      //            px 0.25
             0x00, 0x00, 0x40, 0x3F,      //            py 0.75
             0x66, 0x66, 0x66, 0x3F});    //            p2 0.9
    // Button slot 0 (the eraser end) at 48: link, then id 2, Actid 17, "a|b".
    put(48, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11});
    put(56, {0x02, 0x00, 0x11, 0x00, 'a', '|', 'b'});
    // Button slot 4 at 48 + 4 * 2576 = 10352: id -1, Actid 300, data "z".
    put(10352 + 8, {0xFF, 0xFF, 0x2C, 0x01, 'z'});
    put(12928, {0x00, 0x00, 0xA0, 0x3F}); // Tilt 1.25
    put(12932, {0x01, 0x00, 0x00, 0x00}); // HoverClick 1
    put(12936, {0x01});                   // PressHold
    put(12940, {0x00, 0x00, 0x40, 0x40}); // Speed 3
    put(12944, {0x00, 0x00, 0xA0, 0x40}); // Duration 5
    put(12948, {0x00, 0x00, 0x48, 0x42}); // Distance 50
    return b;
}

} // namespace

TEST(PenNode, DecodesEveryFieldAtItsOffsetAndEncodesTheSameBytes)
{
    const std::vector<uint8_t> bytes = fixture();
    tagPenNode pen;
    decodePenNode(bytes.data(), bytes.size(), pen);
    EXPECT_EQ(pen.DeviceId, 11u);
    EXPECT_EQ(pen.Flag, 1);
    EXPECT_EQ(pen.PenIndex, 1);
    EXPECT_FLOAT_EQ(pen.PenCurve.p0, 0.f);
    EXPECT_FLOAT_EQ(pen.PenCurve.px, 0.5f);
    EXPECT_FLOAT_EQ(pen.PenCurve.py, 0.f);
    EXPECT_FLOAT_EQ(pen.PenCurve.p2, 1.f);
    EXPECT_FLOAT_EQ(pen.EraseCurve.p0, 0.1f);
    EXPECT_FLOAT_EQ(pen.EraseCurve.px, 0.25f);
    EXPECT_FLOAT_EQ(pen.EraseCurve.py, 0.75f);
    EXPECT_FLOAT_EQ(pen.EraseCurve.p2, 0.9f);
    EXPECT_EQ(pen.PenBtn[0].Link, 0x1122334455667788ull);
    EXPECT_EQ(pen.PenBtn[0].Key.id, 2);
    EXPECT_EQ(pen.PenBtn[0].Key.Actid, 17);
    EXPECT_STREQ(pen.PenBtn[0].Key.data, "a|b");
    EXPECT_EQ(pen.PenBtn[4].Key.id, -1);
    EXPECT_EQ(pen.PenBtn[4].Key.Actid, 300);
    EXPECT_STREQ(pen.PenBtn[4].Key.data, "z");
    EXPECT_STREQ(pen.PenBtn[2].Key.data, "");
    EXPECT_FLOAT_EQ(pen.Tilt, 1.25f);
    EXPECT_EQ(pen.HoverClick, 1);
    EXPECT_EQ(pen.PressHold, 1);
    EXPECT_FLOAT_EQ(pen.Speed, 3.f);
    EXPECT_FLOAT_EQ(pen.Duration, 5.f);
    EXPECT_FLOAT_EQ(pen.Distance, 50.f);

    const QByteArray encoded = encodePenNode(pen);
    ASSERT_EQ(encoded.size(), 12952);
    EXPECT_EQ(encoded, QByteArray(reinterpret_cast<const char *>(bytes.data()), 12952));
}

TEST(PenNode, ShortPayloadLeavesTheRestZeroAndTextsStayTerminated)
{
    std::vector<uint8_t> bytes = fixture();
    tagPenNode pen;
    pen.Distance = 99; // must be overwritten: the record is replaced whole
    decodePenNode(bytes.data(), 44, pen);
    EXPECT_FLOAT_EQ(pen.EraseCurve.p2, 0.9f);
    EXPECT_EQ(pen.PenBtn[0].Key.id, 0);
    EXPECT_EQ(pen.Tilt, 0.f);
    EXPECT_EQ(pen.Distance, 0.f);

    // A text that fills its whole array is cut by one byte rather than read
    // past its end.
    std::memset(bytes.data() + 48 + 8 + 4, 'x', 2560);
    decodePenNode(bytes.data(), bytes.size(), pen);
    EXPECT_EQ(std::strlen(pen.PenBtn[0].Key.data), 2559u);
}
