// The report parser, fed sequences of reports through one instance as the
// packet entry does.

#include "agent/devicelink/CParseTabletData.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace quill;

namespace {

QByteArray bytes(const char *text)
{
    // The spaces only make the report text readable. "02 F0 04" becomes "02F004" and decodes to
    // three bytes, so the size of the result is the report length the parser is given.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A 32-byte report: the given bytes, then zeros, the sender's id at 12 to 17.
QByteArray full(const char *text)
{
    // The text may give at most 32 bytes, since the padding count is 32 minus what it decoded to.
    QByteArray r = bytes(text);
    r.append(QByteArray(32 - r.size(), '\0'));
    // Six bytes replace six, so the report stays 32 long. Anything the text put at offsets 12 to
    // 17 is overwritten, so test data belongs below 12.
    r.replace(12, 6, bytes("5c 10 28 bd 52 02"));
    return r;
}

struct Expect
{
    // Compared on every step, unlike the fields below.
    uint16_t flags;
    // Only checked where given (-1: not checked).
    int mask = -1;
    int down = -1;
    int curKey3 = -1;
    int preKey3 = -1;
    int ringIndex = -1;
    // Has no "not checked" value because -1 is a real direction. It is compared only when
    // ringIndex is given.
    int ringDir = 0;
};

struct Step
{
    QByteArray report;
    Expect expect;
};

struct Sequence
{
    const char *name;
    std::vector<Step> steps;
};

} // namespace

TEST(ParseTabletData, SequencesOfReports)
{
    // Each expectation depends on the reports before it in its sequence, so the order of steps
    // matters. In the key 3 sequence, byte 04 is bit 2, so CurKey[2] is 1 at once while PreKey[2]
    // becomes 1 only from the second report. In the keyboard-style one, bytes 00 00 F8 FF read low
    // byte first give 0xFFF80000: bit 19 is key 20 and the rest name no key. In the barrel
    // sequence the same tip report is fed three times, because one call reports one button change:
    // the release of mask 2, then the press of mask 1, then no change.
    const Sequence sequences[] = {
        {"key 3 held for three reports, then released",
         {{full("02 F0 04"), {0x02, -1, -1, 1, 0}},
          {full("02 F0 04"), {0x02, -1, -1, 1, 1}},
          {full("02 F0 04"), {0x02, -1, -1, 1, 1}},
          {full("02 F0 00"), {0x02, -1, -1, 0, 1}},
          {full("02 F0 00"), {0x00}}}},
        {"keyboard-style report, key 20 and bits past it",
         {{bytes("06 00 00 F8 FF"), {0x02, -1, -1, 0, 0}}, {bytes("06 00 00 00 00"), {0x02}}, {bytes("06"), {0x00}}}},
        {"barrel then tip: the release goes first, the press follows",
         {{bytes("02 A2 10 00 20 00 00 01 00 00"), {0x09, 0x02, 1}},
          {bytes("02 A1 10 00 20 00 00 01 00 00"), {0x09, 0x02, 0}},
          {bytes("02 A1 10 00 20 00 00 01 00 00"), {0x09, 0x01, 1}},
          {bytes("02 A1 10 00 20 00 00 01 00 00"), {0x09, 0x00}}}},
        {"pen without buttons after pen without buttons",
         {{bytes("02 A0 10 00 20 00"), {0x01}}, {bytes("02 A0 10 00 20 00"), {0x01}}}},
        {"out of range with the tip down",
         {{bytes("02 A1 10 00 20 00 00 01"), {0x09, 0x01, 1}}, {bytes("02 C0"), {0x09, 0x01, 0}}, {bytes("02 C0"), {0x01}}}},
        {"dial codes",
         {{full("02 F0 00 00 00 00 00 FF"), {0x04, -1, -1, -1, -1, 0, -1}},
          {full("02 F0 00 00 00 00 00 01"), {0x04, -1, -1, -1, -1, 0, 1}},
          {full("02 F0 00 00 00 00 00 10"), {0x04, -1, -1, -1, -1, 1, 1}},
          {full("02 F0 00 00 00 00 00 20"), {0x04, -1, -1, -1, -1, 1, -1}},
          {full("02 F0 00 00 00 00 00 40"), {0x00}}}},
        {"replies",
         {{full("02 B1 0A 01 02"), {0x00}},
          {full("02 B1 0A 00 02"), {0x10}},
          {full("02 B4 08 01 05"), {0x10}},
          {full("02 F2 01 50 01"), {0x10}},
          {full("02 F2 00 50 01"), {0x00}},
          {full("02 B5 01 01 01 03"), {0x00}}}},
        {"other statuses", {{bytes("02 91 00"), {0x80}}, {bytes("02"), {0x80}}, {QByteArray(), {0x80}}}},
    };
    for (const Sequence &s : sequences) {
        SCOPED_TRACE(s.name);
        // One parser per sequence: held keys and buttons carry over from step to step, but not
        // into the next sequence.
        CParseTabletData parser;
        int n = 0;
        for (const Step &step : s.steps) {
            // Labels a failure with the step's position in its sequence, counted from 0.
            SCOPED_TRACE(n++);
            TabletDataEX out;
            // Even the one-byte and the empty report must return true; what the parser made of
            // them shows in the flags.
            ASSERT_TRUE(parser.ParseData(reinterpret_cast<const uint8_t *>(step.report.constData()),
                                         step.report.size(), &out));
            const Expect &e = step.expect;
            EXPECT_EQ(out.wFlags, e.flags);
            // Zero counts as given, so the last barrel step does check that the mask is empty.
            if (e.mask >= 0) {
                EXPECT_EQ(out.bBtnMask, e.mask);
            }
            if (e.down >= 0) {
                EXPECT_EQ(out.bBtnDown, e.down);
            }
            if (e.curKey3 >= 0) {
                EXPECT_EQ(out.KeyData.CurKey[2], e.curKey3);
            }
            if (e.preKey3 >= 0) {
                EXPECT_EQ(out.KeyData.PreKey[2], e.preKey3);
            }
            if (e.ringIndex >= 0) {
                EXPECT_EQ(out.nRingIndex, e.ringIndex);
                EXPECT_EQ(out.nRingDir, e.ringDir);
            }
        }
    }
}

TEST(ParseTabletData, FieldsOfPenReportsAndReplies)
{
    // The parser and the output are both reused through this test, so a field that a report does
    // not set would still show the previous value.
    CParseTabletData parser;
    TabletDataEX out;
    // 16 bytes: 16-bit coordinates, tilts read, the device key left alone.
    const QByteArray short16 = bytes("02 A0 34 12 78 56 FF 1F 05 FB 77 66 5c 10 28 bd");
    std::strcpy(out.DevKey, "Mcaller");
    ASSERT_TRUE(parser.ParseData(reinterpret_cast<const uint8_t *>(short16.constData()), short16.size(), &out));
    EXPECT_EQ(out.nX, 0x1234u);
    EXPECT_EQ(out.nY, 0x5678u);
    EXPECT_EQ(out.nPressure, 0x1FFFu);
    EXPECT_EQ(out.cTiltX, 0x05);
    // The tilt is compared as the raw byte, 251, not as -5.
    EXPECT_EQ(out.cTiltY, 0xFB);
    EXPECT_EQ(out.bStatus, 0xA0);
    EXPECT_STREQ(out.DevKey, "Mcaller");

    // 32 bytes: bits 16 to 23 of X and Y, and the sender's key.
    const QByteArray wide = full("02 A0 34 12 78 56 FF 1F 05 FB 01 02");
    ASSERT_TRUE(parser.ParseData(reinterpret_cast<const uint8_t *>(wide.constData()), wide.size(), &out));
    EXPECT_EQ(out.nX, 0x011234u);
    EXPECT_EQ(out.nY, 0x025678u);
    // The key is the letter M followed by the six id bytes in lowercase hex.
    EXPECT_STREQ(out.DevKey, "M5c1028bd5202");

    // Eight bytes: no tilts.
    const QByteArray eight = bytes("02 A0 01 00 02 00 03 00");
    ASSERT_TRUE(parser.ParseData(reinterpret_cast<const uint8_t *>(eight.constData()), eight.size(), &out));
    // The wide report left 5 here, so zero proves that a report too short for tilts clears them.
    EXPECT_EQ(out.cTiltX, 0);
    EXPECT_EQ(out.nPressure, 3u);

    struct Reply
    {
        const char *report;
        int kind, v1, v2;
    };
    // The values do not sit at the same place in each reply: the first value is byte 4 for B1 and
    // B4 (02 and 05), but byte 3 for F2 (0x50).
    const Reply replies[] = {{"02 B1 0A 00 02", 16, 2, 0}, {"02 B4 08 01 05", 1, 5, 1}, {"02 F2 01 50 01", 8, 0x50, 1}};
    for (const Reply &r : replies) {
        const QByteArray b = full(r.report);
        ASSERT_TRUE(parser.ParseData(reinterpret_cast<const uint8_t *>(b.constData()), b.size(), &out));
        EXPECT_EQ(out.nReplyKind, r.kind) << r.report;
        EXPECT_EQ(out.nReplyValue1, r.v1);
        EXPECT_EQ(out.nReplyValue2, r.v2);
    }
    // Without an output to fill, the call must fail even for a report that parsed above.
    EXPECT_FALSE(parser.ParseData(reinterpret_cast<const uint8_t *>(wide.constData()), wide.size(), nullptr));
}

TEST(ParseTabletData, EveryKeyBitIsItsOwnKeyAndBitsPastTheTwentiethAreNone)
{
    // The remote's report carries its key bits from byte 2, the keyboard-style
    // one from byte 1; the same key goes down, stays, and goes up in both.
    struct Layout
    {
        const char *name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        QByteArray (*report)(uint32_t bits);
    };
    const Layout layouts[] = {
        {"remote", [](uint32_t bits) {
             // The four key bytes go to offsets 2 to 5, clear of the id at 12. Lowest bits come
             // first: bit 9 sets 0x02 in byte 3.
             QByteArray r = full("02 F0");
             for (int b = 0; b < 4; ++b)
                 r[2 + b] = char(bits >> (8 * b));
             return r;
         }},
        {"keyboard-style", [](uint32_t bits) {
             QByteArray r = bytes("06 00 00 00 00");
             for (int b = 0; b < 4; ++b)
                 r[1 + b] = char(bits >> (8 * b));
             return r;
         }},
    };
    auto parse = [](CParseTabletData &parser, const QByteArray &report) {
        TabletDataEX out;
        parser.ParseData(reinterpret_cast<const uint8_t *>(report.constData()), report.size(), &out);
        return out;
    };
    // Taking a reference to an array of exactly 20 makes a change in the key count fail to
    // compile. Comparing the whole list of indices, counted from 0, also catches a stray second
    // key.
    auto keysDown = [](const uint8_t (&keys)[20]) {
        std::vector<int> down;
        for (int k = 0; k < 20; ++k)
            if (keys[k])
                down.push_back(k);
        return down;
    };
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.name);
        for (int key = 0; key < 20; ++key) {
            SCOPED_TRACE(key);
            // A fresh parser for each key, so the first press must show no previous keys.
            CParseTabletData parser;
            const TabletDataEX press = parse(parser, layout.report(1u << key));
            EXPECT_EQ(keysDown(press.KeyData.CurKey), std::vector<int>{key});
            EXPECT_TRUE(keysDown(press.KeyData.PreKey).empty());
            const TabletDataEX held = parse(parser, layout.report(1u << key));
            EXPECT_EQ(keysDown(held.KeyData.PreKey), std::vector<int>{key});
            const TabletDataEX release = parse(parser, layout.report(0));
            // Only the key flag is tested here.
            EXPECT_EQ(release.wFlags & 0x02, 0x02);
            EXPECT_TRUE(keysDown(release.KeyData.CurKey).empty());
            // The release report still names the key in PreKey, which is how a reader can tell
            // which key went up.
            EXPECT_EQ(keysDown(release.KeyData.PreKey), std::vector<int>{key});
        }
        // Bits 20 and up name no key: such a report neither presses nor releases.
        CParseTabletData parser;
        // 0xFFF00000 sets bits 20 to 31 and leaves all twenty key bits clear.
        const TabletDataEX past = parse(parser, layout.report(0xFFF00000u));
        EXPECT_EQ(past.wFlags & 0x02, 0);
        EXPECT_TRUE(keysDown(past.KeyData.CurKey).empty());
    }
}
