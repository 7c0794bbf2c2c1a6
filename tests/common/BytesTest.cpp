/*
 * Checks the helpers that put integers, text and device addresses into fixed byte forms, and the
 * way back for integers and addresses.
 */
#include "common/Bytes.h"
#include "common/DeviceKey.h"

#include <gtest/gtest.h>

using namespace quill;

TEST(Bytes, IntegersAreLittleEndianWhateverTheirSign)
{
    uint8_t buf[8] = {};
    // In two's complement -2 is FE FF FF FF, lowest byte first.
    putLE<int32_t>(buf, -2);
    EXPECT_EQ(buf[0], 0xFE);
    EXPECT_EQ(buf[3], 0xFF);
    EXPECT_EQ(getLE<int32_t>(buf), -2);
    putLE<uint32_t>(buf, 0x74624636u);
    EXPECT_EQ(buf[0], 0x36);
    EXPECT_EQ(buf[1], 0x46);
    EXPECT_EQ(buf[2], 0x62);
    EXPECT_EQ(buf[3], 0x74);
    putLE<int64_t>(buf, 0x0102030405060708LL);
    EXPECT_EQ(getLE<int64_t>(buf), 0x0102030405060708LL);
}

TEST(Bytes, TextIsCutAtACharacterBoundaryAndAlwaysTerminated)
{
    struct Case { const char *in; size_t cap; const char *out; };
    const Case cases[] = {
        {"abc", 8, "abc"},
        {"abcdef", 4, "abc"},
        {"a\xC3\xA9", 3, "a"},            // é would need bytes 1-2 plus terminator
        {"a\xC3\xA9", 4, "a\xC3\xA9"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", 5, "\xE6\x97\xA5"},
        {"", 4, ""},
    };
    for (const Case &c : cases) {
        char buf[8];
        // Filling with 'x' first means that a zero found later was written by putText. "abc" with
        // a capacity of 8 must leave bytes 3 to 7 zero, not just byte 3.
        std::memset(buf, 'x', sizeof buf);
        putText(buf, c.cap, c.in);
        EXPECT_STREQ(buf, c.out) << c.in;
        for (size_t i = std::strlen(c.out); i < c.cap; ++i)
            EXPECT_EQ(buf[i], 0) << "byte " << i << " of " << c.in;
    }
}

TEST(DeviceKey, RoundTripsTheAddress)
{
    // The bytes mix leading zeros and letters: 0x02 must keep both digits, and 0xFF comes out in
    // lower case.
    const uint8_t mac[6] = {0x00, 0x1a, 0xFF, 0x10, 0x02, 0xab};
    EXPECT_EQ(deviceKeyFromAddress(mac), "M001aff1002ab");
    std::array<uint8_t, 6> back{};
    ASSERT_TRUE(addressFromDeviceKey("M001aff1002ab", back));
    EXPECT_EQ(0, std::memcmp(back.data(), mac, 6));
    // Refused in turn: a missing digit, a wrong first letter and a character that is not
    // hexadecimal.
    EXPECT_FALSE(addressFromDeviceKey("M001aff1002a", back));
    EXPECT_FALSE(addressFromDeviceKey("X001aff1002ab", back));
    EXPECT_FALSE(addressFromDeviceKey("M001aff1002ag", back));
}
