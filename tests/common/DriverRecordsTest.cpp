/*
 * Checks the driver's fixed-size binary records against byte images laid out by hand. Most tests
 * decode an image, compare the fields, then encode the record and expect the same image back. That
 * second step covers bytes no field check looks at, including the gaps, which must stay zero. The
 * last test covers the step before decoding, where input of any length is brought to the record's
 * size.
 */
#include "common/DriverRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace quill;

namespace {

// Fixtures are written byte by byte at the offsets of the wire layout, not
// through the codec, so that a shifted field shows up.
template <size_t N>
struct Fixture
{
    // Zeroed at the start, so a test writes only the bytes it cares about and the rest count as
    // expected zeros.
    std::array<uint8_t, N> b{};
    // Writes consecutive bytes from the offset and returns the fixture for chaining. The array's
    // at() throws if a byte would fall past the end of the record.
    Fixture &at(size_t offset, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t v : bytes)
            b.at(offset++) = v;
        return *this;
    }
    // Copies the characters without a terminator; the zeroed byte after them serves as one. The
    // copy is not bounds-checked, so offset plus length must stay within N.
    Fixture &text(size_t offset, const char *s)
    {
        std::memcpy(b.data() + offset, s, std::strlen(s));
        return *this;
    }
};

} // namespace

TEST(DriverRecords, DeviceAttributesMatchTheirByteLayout)
{
    Fixture<840> f;
    f.text(0, "Ma1b2c3d4e5f6")
        .text(14, "vid_28BD&pid_520C&mi_00_4871")
        .text(270, "PID_520C")
        .text(335, "Pen Display 13")
        .text(503, "V1.02")
        .text(559, "SN42")
        .text(615, "ICD")
        .at(672, {0x32, 0x00})
        .at(676, {0x1C, 0x0C, 0x01, 0x00})  // MaxX 68,636
        .at(680, {0xD0, 0x96, 0x00, 0x00})  // MaxY 38,608
        .at(684, {0xD8, 0x13})              // LDPI 5080
        .at(686, {0x47, 0x05})              // Width 1351
        .at(688, {0xF8, 0x02})              // Height 760
        .at(692, {0xFF, 0x1F, 0x00, 0x00})  // MaxPressure 8191
        .at(696, {0x01, 0x32, 0x07})
        .at(752, {1, 2, 3, 4, 5, 6, 7, 8})
        .at(764, {1, 1, 0x20, 8, 1}).text(769, "M010203040506").at(783, {1, 2, 3, 4, 5, 6})
        .at(792, {0x01, 0x52, 0x00, 0x00})  // slot 0 nPid 0x5201
        .at(796 + 2, {0x80})                // slot 1 DevType
        .at(828, {0xBD, 0x28})
        .at(830, {0x0C, 0x52})
        .at(832, {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6});

    tagDeviceAttributes r = decodeDeviceAttributes(f.b);
    EXPECT_STREQ(r.mac, "Ma1b2c3d4e5f6");
    EXPECT_STREQ(r.DevicePath, "vid_28BD&pid_520C&mi_00_4871");
    EXPECT_STREQ(r.Pid, "PID_520C");
    EXPECT_STREQ(r.ProductName, "Pen Display 13");
    EXPECT_STREQ(r.ICVersion, "V1.02");
    EXPECT_STREQ(r.SerialNumber, "SN42");
    EXPECT_STREQ(r.ICData, "ICD");
    EXPECT_EQ(r.TabletType, 0x32);
    EXPECT_EQ(r.MaxX, 68636u);
    EXPECT_EQ(r.MaxY, 38608u);
    EXPECT_EQ(r.LDPI, 5080);
    EXPECT_EQ(r.Width, 1351);
    EXPECT_EQ(r.Height, 760);
    EXPECT_EQ(r.MaxPressure, 8191u);
    EXPECT_EQ(r.classCode(), 0x32);
    EXPECT_EQ(r.Version[7], 8);
    // The two pairing slots are 32 bytes each and start at 764 and 796. Slot 0's product id is
    // therefore at 764 + 28 = 792, slot 1's type at 796 + 2 = 798, and the next field starts at
    // 828.
    EXPECT_TRUE(r.tagDonglePairInfo[0].bPair);
    EXPECT_EQ(r.tagDonglePairInfo[0].DevType, 0x20);
    EXPECT_STREQ(r.tagDonglePairInfo[0].MacAddr, "M010203040506");
    EXPECT_EQ(r.tagDonglePairInfo[0].mac[5], 6);
    EXPECT_EQ(r.tagDonglePairInfo[0].nPid, 0x5201);
    EXPECT_EQ(r.tagDonglePairInfo[1].DevType, 0x80);
    EXPECT_EQ(r.vend_vid, 0x28BD);
    EXPECT_EQ(r.vend_pid, 0x520C);
    EXPECT_EQ(r.origin_mac[0], 0xa1);
    EXPECT_EQ(encode(r), f.b);

    // The sizes in hundredths of an inch follow from the tablet size.
    tagDeviceAttributes fresh;
    // The resolution has to be set before the size, because setTabletSize computes the inch sizes
    // from it: 68636 * 100 / 5080 is 1351.1, cut to 1351, and 38608 * 100 / 5080 is exactly 760.
    fresh.LDPI = 5080;
    fresh.setTabletSize(68636, 38608);
    EXPECT_EQ(fresh.Width, 1351);
    EXPECT_EQ(fresh.Height, 760);
    // A resolution of zero must give zero sizes without dividing by it, and must replace the 1351
    // and 760 left from the first call.
    fresh.LDPI = 0;
    fresh.setTabletSize(68636, 38608);
    EXPECT_EQ(fresh.Width, 0);
    EXPECT_EQ(fresh.Height, 0);
}

TEST(DriverRecords, AnUnreadableDeviceGivesAnEmptyIdentity)
{
    // Only the key and the path are filled in; every other byte of the encoded record has to come
    // from the defaults and be zero.
    tagDeviceAttributes r;
    std::strcpy(r.mac, "M000000000000");
    std::strcpy(r.DevicePath, "vid_28BD&pid_5201&mi_02_1001");
    Fixture<840> f;
    f.text(0, "M000000000000").text(14, "vid_28BD&pid_5201&mi_02_1001");
    EXPECT_EQ(encode(r), f.b);
}

TEST(DriverRecords, SmallRecordsMatchTheirByteLayout)
{
    // The offsets match those of a pairing slot in the device attributes: key at 5, raw address at
    // 19, product id at 28.
    Fixture<32> info;
    info.at(0, {1, 0, 0x21, 8, 1}).text(5, "Mffeeddccbbaa").at(19, {0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa})
        .at(28, {0x14, 0x52, 0, 0});
    tagDeviceInfo i = decodeDeviceInfo(info.b);
    EXPECT_TRUE(i.bPair);
    EXPECT_FALSE(i.bConnect);
    EXPECT_EQ(i.DevType, 0x21);
    EXPECT_EQ(i.KeyNum, 8);
    EXPECT_EQ(i.RingNum, 1);
    EXPECT_STREQ(i.MacAddr, "Mffeeddccbbaa");
    EXPECT_EQ(i.nPid, 0x5214);
    EXPECT_EQ(encode(i), info.b);

    Fixture<64> color;
    // The selector takes eight bytes and the product id four, so 14 52 01 00 reads as 0x15214. The
    // report starts at 26, which puts its index 31 at byte 57.
    color.at(0, {0x11, 0x10, 0, 0, 0, 0, 0, 0}).at(8, {0x14, 0x52, 0x01, 0x00}).text(12, "M0a0b0c0d0e0f")
        .at(26, {0x02, 0xB4, 0x05}).at(57, {0x99});
    tagPenTabletColor c = decodePenTabletColor(color.b);
    EXPECT_EQ(c.selector, 0x1011);
    EXPECT_EQ(c.productId, 0x15214); // the high half is kept, so it matches no 16-bit id
    EXPECT_STREQ(c.deviceKey, "M0a0b0c0d0e0f");
    EXPECT_EQ(c.report[0], 0x02);
    EXPECT_EQ(c.report[2], 0x05);
    EXPECT_EQ(c.report[31], 0x99);
    EXPECT_EQ(encode(c), color.b);

    Fixture<24> control;
    // The fields are signed: eight FF bytes read as -1, and FE FF FF FF as -2.
    control.at(0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).at(8, {2, 0, 0, 0}).at(12, {0x80, 0, 0, 0})
        .at(16, {0xFE, 0xFF, 0xFF, 0xFF});
    ControlRecord k = decodeControlRecord(control.b);
    EXPECT_EQ(k.selector, -1);
    EXPECT_EQ(k.first, 2);
    EXPECT_EQ(k.second, 0x80);
    EXPECT_EQ(k.third, -2);
    EXPECT_EQ(encode(k), control.b);

    Fixture<24> led;
    // light2 comes before light1 in the bytes; the different values 7 and 9 would expose a swap.
    led.at(12, {7, 0, 0, 0}).at(16, {9, 0, 0, 0});
    TABLETLEDCONTROL l = decodeLedControl(led.b);
    EXPECT_EQ(l.light2, 7);
    EXPECT_EQ(l.light1, 9);
    EXPECT_EQ(encode(l), led.b);

    Fixture<144> key;
    // Key codes stand eight bytes apart from offset 16, so index 9 is at 16 + 9 * 8 = 88.
    key.at(0, {3}).at(8, {1, 0}).at(10, {2, 0}).at(16, {55}).at(24, {56}).at(88, {0xAA});
    KeyRecord r = decodeKeyRecord(key.b);
    EXPECT_EQ(r.selector, 3);
    EXPECT_EQ(r.pressed, 1);
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.keyCodes[0], 55);
    EXPECT_EQ(r.keyCodes[1], 56);
    EXPECT_EQ(r.keyCodes[9], 0xAA);
    EXPECT_EQ(encode(r), key.b);
}

TEST(DriverRecords, ShortInputsAreZeroFilledAndLongOnesCut)
{
    // Nine bytes fill the selector and the lowest byte of the next field; the other 15 of the 24
    // must read as zero.
    std::vector<uint8_t> shortInput = {5, 0, 0, 0, 0, 0, 0, 0, 1};
    ControlRecord s = decodeControlRecord(fixedRecord<ControlRecord::kSize>(shortInput.data(), shortInput.size()));
    EXPECT_EQ(s.selector, 5);
    EXPECT_EQ(s.first, 1);
    EXPECT_EQ(s.second, 0);

    std::vector<uint8_t> longInput(40, 0xFF);
    auto cut = fixedRecord<ControlRecord::kSize>(longInput.data(), longInput.size());
    EXPECT_EQ(cut.size(), 24u);
    EXPECT_EQ(decodeControlRecord(cut).third, -1);
    // A null pointer with length zero is accepted and gives an all-zero record.
    EXPECT_EQ(fixedRecord<8>(nullptr, 0), (std::array<uint8_t, 8>{}));
}
