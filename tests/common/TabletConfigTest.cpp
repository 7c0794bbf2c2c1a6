/*
 * Pins the 144-byte little-endian record that decodeTabletConfig and encodeTabletConfig exchange
 * with tagTabletConfig. The fixture supplies the raw bytes; the first test decodes them, compares
 * the fields and encodes them back to the same bytes. The other two tests vary the input: a
 * payload cut short, absent or too long, and one whose padding bytes are not zero. The tests share
 * no state, since each starts from its own vector.
 */
#include "common/TabletConfig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quill;

namespace {

// The fixture is written byte by byte at the record's offsets, independently of
// the struct, so a layout slip in either direction shows.
std::vector<uint8_t> fixture()
{
    // Offsets that no put() call writes stay zero. The round trip relies on this at the padding
    // bytes 26-27, 82-83 and 142-143, which the encoder sends as zero.
    std::vector<uint8_t> b(144, 0);
    // The offset is passed by value, so advancing it moves only within one call. The caller keeps
    // offset plus byte count within 144.
    auto put = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t v : bytes)
            b[at++] = v;
    };
    put(0, {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}); // DeviceId
    put(8, {0x34, 0x12});             // DeviceControl 0x1234
    put(10, {0x0C, 0x52});            // ProductId 0x520C
    put(12, {0x01, 0x00});            // DeviceRingNum 1
    put(14, {0x08, 0x00});            // DeviceKeyNum 8
    put(16, {0x02, 0x00});            // ScreenId 2
    // Two's complement, low byte first: 0xFB00 is 64256, and 64256 - 65536 = -1280. Reading the
    // field as unsigned would show here.
    put(18, {0x00, 0xFB});            // SX -1280
    put(20, {0x10, 0x00});            // SY 16
    put(22, {0x80, 0x07});            // SW 1920
    put(24, {0x38, 0x04});            // SH 1080
    // An IEEE single, low byte first: 0x3FC00000 is 1.5. The floats start at 28 rather than at 26,
    // where SH ends, so that they fall on a multiple of four.
    put(28, {0x00, 0x00, 0xC0, 0x3F}); // TX 1.5
    put(32, {0x00, 0x00, 0x20, 0x40}); // TY 2.5
    put(36, {0x00, 0x00, 0x7A, 0x44}); // TW 1000
    put(40, {0x00, 0x00, 0x16, 0x44}); // TH 600
    put(44, {0x03, 0x00});            // Orientation 3
    put(46, {0x05, 0x00});            // PannelId
    put(48, {0x06, 0x00});            // PannelStyle
    put(50, {0x0A, 0x00});            // PictureRect[0].X 10
    // Four rectangles of four 16-bit values run from offset 50, so the last H sits at 50 + 3 * 8 +
    // 6 = 80. The first X and the last H together pin both ends of the array.
    put(80, {0xFF, 0xFF});            // PictureRect[3].H -1
    put(84, {0x00, 0x00, 0x00, 0x3F}); // Opacity 0.5
    put(88, {0x00, 0x00, 0x00, 0x40}); // fKX 2
    // 0x3F666666 is the float nearest to 0.9, which has no exact binary form.
    put(92, {0x66, 0x66, 0x66, 0x3F}); // fKY 0.9
    put(96, {0x00, 0x00, 0x80, 0x3F}); // fXLC 1
    put(100, {0x00, 0x00, 0x80, 0xBF}); // fYLC -1
    put(104, {0x01, 0x00});           // DisablePressure
    put(106, {0x02, 0x00});           // DisableInfo
    put(108, {0x03, 0x00});           // DisableQuickKey
    put(110, {0x04, 0x00});           // RotateDisableKey
    put(112, {0x01, 0x00});           // PrecisionMode
    put(114, {0x64, 0x00, 0xC8, 0x00, 0x2C, 0x01, 0x90, 0x01}); // PrecisionRect 100 200 300 400
    put(122, {0x01, 0x00});           // PenOffSet
    put(124, {0xFD, 0xFF});           // PenOffSetX -3
    put(126, {0x07, 0x00});           // PenOffSetY 7
    put(128, {0x01});                 // LargePen_RelativeCoords
    put(129, {0x00});                 // ThinPen_RelativeCoords
    put(130, {0x0A, 0x00});           // LargePen_Speed 10
    put(132, {0x14, 0x00});           // ThinPen_Speed 20
    put(134, {0x01});                 // LargePen_DisablePenTilt
    put(135, {0x00});                 // ThinPen_DisablePenTilt
    put(136, {0x01});                 // LargePen_DisablePenButtons
    put(137, {0x01});                 // ThinPen_DisablePenButtons
    put(138, {0x00});                 // LargePen_DisableTipClick
    put(139, {0x01});                 // ThinPen_DisableTipClick
    put(140, {0x09, 0x00});           // DisbleChangeScreen
    return b;
}

} // namespace

TEST(TabletConfig, DecodesEveryFieldAtItsOffsetAndEncodesTheSameBytes)
{
    const std::vector<uint8_t> bytes = fixture();
    const tagTabletConfig c = decodeTabletConfig(bytes.data(), bytes.size());
    EXPECT_EQ(c.DeviceId, 0x0102030405060708ull);
    EXPECT_EQ(c.DeviceControl, 0x1234);
    EXPECT_EQ(c.ProductId, 0x520C);
    EXPECT_EQ(c.DeviceRingNum, 1);
    EXPECT_EQ(c.DeviceKeyNum, 8);
    EXPECT_EQ(c.ScreenId, 2);
    EXPECT_EQ(c.SX, -1280);
    EXPECT_EQ(c.SY, 16);
    EXPECT_EQ(c.SW, 1920);
    EXPECT_EQ(c.SH, 1080);
    EXPECT_FLOAT_EQ(c.TX, 1.5f);
    EXPECT_FLOAT_EQ(c.TY, 2.5f);
    EXPECT_FLOAT_EQ(c.TW, 1000.f);
    EXPECT_FLOAT_EQ(c.TH, 600.f);
    EXPECT_EQ(c.Orientation, 3);
    EXPECT_EQ(c.PannelId, 5);
    EXPECT_EQ(c.PannelStyle, 6);
    EXPECT_EQ(c.PictureRect[0].X, 10);
    EXPECT_EQ(c.PictureRect[3].H, -1);
    EXPECT_FLOAT_EQ(c.Opacity, 0.5f);
    EXPECT_FLOAT_EQ(c.fKX, 2.f);
    EXPECT_FLOAT_EQ(c.fKY, 0.9f);
    EXPECT_FLOAT_EQ(c.fXLC, 1.f);
    EXPECT_FLOAT_EQ(c.fYLC, -1.f);
    EXPECT_EQ(c.DisablePressure, 1);
    EXPECT_EQ(c.DisableInfo, 2);
    EXPECT_EQ(c.DisableQuickKey, 3);
    EXPECT_EQ(c.RotateDisableKey, 4);
    EXPECT_EQ(c.PrecisionMode, 1);
    EXPECT_EQ(c.PrecisionRect[0], 100);
    EXPECT_EQ(c.PrecisionRect[1], 200);
    EXPECT_EQ(c.PrecisionRect[2], 300);
    EXPECT_EQ(c.PrecisionRect[3], 400);
    EXPECT_EQ(c.PenOffSet, 1);
    EXPECT_EQ(c.PenOffSetX, -3);
    EXPECT_EQ(c.PenOffSetY, 7);
    EXPECT_EQ(c.LargePen_RelativeCoords, 1);
    EXPECT_EQ(c.ThinPen_RelativeCoords, 0);
    EXPECT_EQ(c.LargePen_Speed, 10);
    EXPECT_EQ(c.ThinPen_Speed, 20);
    EXPECT_EQ(c.LargePen_DisablePenTilt, 1);
    EXPECT_EQ(c.ThinPen_DisablePenTilt, 0);
    EXPECT_EQ(c.LargePen_DisablePenButtons, 1);
    EXPECT_EQ(c.ThinPen_DisablePenButtons, 1);
    EXPECT_EQ(c.LargePen_DisableTipClick, 0);
    EXPECT_EQ(c.ThinPen_DisableTipClick, 1);
    EXPECT_EQ(c.DisbleChangeScreen, 9);

    const QByteArray encoded = encodeTabletConfig(c);
    ASSERT_EQ(encoded.size(), 144);
    // Comparing whole records also covers what the field checks leave out, such as the two middle
    // rectangles, which must come back as zeros.
    EXPECT_EQ(encoded, QByteArray(reinterpret_cast<const char *>(bytes.data()), 144));
}

TEST(TabletConfig, ShortPayloadReadsZeroAndLongPayloadIsCut)
{
    std::vector<uint8_t> bytes = fixture();
    // Cut inside SH: its high byte and everything after must read as zero.
    tagTabletConfig shortOne = decodeTabletConfig(bytes.data(), 25);
    EXPECT_EQ(shortOne.SW, 1920);
    // SH is 0x0438 at offsets 24 and 25, and 25 bytes reach only offset 24. The low byte 0x38
    // remains, so the field reads 56 instead of 1080.
    EXPECT_EQ(shortOne.SH, 0x38);
    EXPECT_EQ(shortOne.TX, 0.f);
    EXPECT_EQ(shortOne.DisbleChangeScreen, 0);

    // A null pointer with length zero is a valid call and yields a zeroed record.
    EXPECT_EQ(decodeTabletConfig(nullptr, 0).ProductId, 0);

    // Growing the vector keeps the first 144 bytes and fills only the tail with 0xEE, so a decoder
    // that let the extra bytes count would fail the comparison below.
    bytes.resize(300, 0xEE);
    const tagTabletConfig longOne = decodeTabletConfig(bytes.data(), bytes.size());
    EXPECT_EQ(longOne.DisbleChangeScreen, 9);
    EXPECT_EQ(encodeTabletConfig(longOne), QByteArray(reinterpret_cast<const char *>(bytes.data()), 144));
}

TEST(TabletConfig, ReservedBytesAreNeitherKeptNorSent)
{
    std::vector<uint8_t> bytes(144, 0);
    // The gaps between fields: after SH, after the last rectangle, and at the end of the record.
    for (size_t at : {26, 27, 82, 83, 142, 143})
        bytes[at] = 0xAB;
    const QByteArray encoded = encodeTabletConfig(decodeTabletConfig(bytes.data(), bytes.size()));
    EXPECT_EQ(encoded, QByteArray(144, '\0'));
}
