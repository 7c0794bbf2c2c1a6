// The pace of one device's reports to the agent: a burst goes at once, a
// flood at the gate's rate with a report that says how things stand now
// giving its place to a later one, the last report always arrives, what
// only one report says goes at once and in order, and a flood is told once.

#include "driver/ReportGate.h"

#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>

#include <map>

using namespace quill::driver;

namespace {

QByteArray keys(uint8_t state, uint8_t counter = 0)
{
    QByteArray r(32, '\0');
    r[0] = 0x02;
    r[1] = char(0xF0);
    r[2] = char(state);
    r[20] = char(counter);
    return r;
}

class ReportGateTest : public ::testing::Test
{
protected:
    int64_t now = 5000;
    std::multimap<int64_t, int> flushes; // when each flush asked for is due
    QList<QByteArray> posted;
    QList<uint64_t> told;
    ReportGate gate{[this](const uint8_t *r, int n) { posted << QByteArray(reinterpret_cast<const char *>(r), n); },
                    [this](int delayMs) {
                        EXPECT_GT(delayMs, 0);
                        flushes.emplace(now + delayMs, 0);
                    },
                    [this](uint64_t passedOver) { told << passedOver; }};

    void pass(const QByteArray &r)
    {
        gate.pass(reinterpret_cast<const uint8_t *>(r.constData()), r.size(),
                  ReportGate::isReplaceable(reinterpret_cast<const uint8_t *>(r.constData()), r.size()), now);
    }
    // Time moves on; the flushes asked for meanwhile run when they are due.
    void passMs(int64_t ms)
    {
        const int64_t until = now + ms;
        while (!flushes.empty() && flushes.begin()->first <= until) {
            now = flushes.begin()->first;
            flushes.erase(flushes.begin());
            gate.flush(now);
        }
        now = until;
    }
};

} // namespace

TEST_F(ReportGateTest, WhatOnlyOneReportSaysIsNeverReplaced)
{
    struct Case
    {
        const char *what;
        QByteArray report;
        bool replaceable;
    };
    const Case cases[] = {
        {"the remote's keys", keys(0x01), true},
        {"a pen report", QByteArray::fromHex("02a1100020003000"), true},
        {"the pen leaving", QByteArray::fromHex("02c0000000000000"), true},
        {"a picture reply", QByteArray::fromHex("02b5000509010100"), false},
        {"a battery reply", QByteArray::fromHex("02b1020a01000000"), false},
        {"the wireless link", QByteArray::fromHex("02f8030120000000"), false},
        {"the battery's level", QByteArray::fromHex("02f2016400000000"), false},
        {"the tablet's keys", QByteArray::fromHex("0601000000"), true},
        {"a report without a status", QByteArray::fromHex("02"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportGate::isReplaceable(reinterpret_cast<const uint8_t *>(c.report.constData()), c.report.size()),
                  c.replaceable)
            << c.what;
}

TEST_F(ReportGateTest, ABurstGoesAtOnceAFloodAtTheGatesPaceAndItsLastReportAlwaysArrives)
{
    // A quiet device's burst goes whole and at once.
    for (int n = 0; n < ReportGate::kBurst; ++n)
        pass(keys(uint8_t(n % 2), uint8_t(n)));
    ASSERT_EQ(posted.size(), ReportGate::kBurst);
    EXPECT_TRUE(flushes.empty());

    // Then a flood of 20 reports a millisecond for a second: the agent gets
    // the gate's rate, each report it gets the newest at its time.
    const int before = posted.size();
    for (int ms = 0; ms < 1000; ++ms) {
        for (int n = 0; n < 20; ++n)
            pass(keys(0x01, uint8_t(n)));
        passMs(1);
    }
    const int perSecond = posted.size() - before;
    EXPECT_GE(perSecond, ReportGate::kReportsPerSecond - 2);
    EXPECT_LE(perSecond, ReportGate::kReportsPerSecond + 2);
    // The flood ends with every key up: that report arrives, last.
    pass(keys(0x00, 0xEE));
    passMs(10);
    EXPECT_EQ(posted.last(), keys(0x00, 0xEE));
    EXPECT_EQ(posted.count(keys(0x00, 0xEE)), 1);
}

TEST_F(ReportGateTest, AReplyGoesAtOnceAfterTheReportHeldBeforeIt)
{
    for (int n = 0; n < ReportGate::kBurst; ++n)
        pass(keys(0x01, uint8_t(n)));
    pass(keys(0x01, 0xF1)); // held: no credit left
    pass(keys(0x01, 0xF2)); // says the same and more: takes its place
    const QByteArray reply = QByteArray::fromHex("02b5000509010100");
    pass(reply);
    ASSERT_GE(posted.size(), 2);
    EXPECT_EQ(posted.mid(posted.size() - 2), (QList<QByteArray>{keys(0x01, 0xF2), reply}));
    EXPECT_EQ(posted.count(keys(0x01, 0xF1)), 0);
    // Nothing is left to send.
    const int sent = posted.size();
    passMs(1000);
    EXPECT_EQ(posted.size(), sent);
}

TEST_F(ReportGateTest, AReportHeldAfterALullWaitsItsTurnNotTheLookAtTheFloodsEnd)
{
    for (int n = 0; n < ReportGate::kBurst + 10; ++n)
        pass(keys(0x01, uint8_t(n)));
    passMs(300); // the held report went; a look at the flood's end is due later
    for (int n = 0; n < ReportGate::kBurst + 1; ++n)
        pass(keys(0x01, uint8_t(n)));
    pass(keys(0x00, 0xEE));
    passMs(2);
    EXPECT_EQ(posted.last(), keys(0x00, 0xEE));
}

TEST_F(ReportGateTest, AFloodIsToldOnceASecondAfterItEndsWithTheReportsItPassedOver)
{
    // Two floods with a short lull in between are one flood.
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < ReportGate::kBurst + 100; ++n)
            pass(keys(0x01, uint8_t(n)));
        passMs(500);
    }
    EXPECT_TRUE(told.isEmpty());
    passMs(600);
    ASSERT_EQ(told.size(), 1);
    EXPECT_GT(told[0], 0u);
    EXPECT_EQ(told[0] + uint64_t(posted.size()), uint64_t(2 * (ReportGate::kBurst + 100)));
    // Quiet from then on: nothing more is told or asked for.
    passMs(5000);
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(flushes.empty());
}

TEST_F(ReportGateTest, NoPressReleaseTapOrDialStepIsLostInAFlood)
{
    // A flood of reports with nothing down, and now and then a change: each
    // change arrives, and so does the state after it (the key let go, the
    // pen lifted), however little credit the flood leaves.
    QByteArray dial = keys(0x00, 0);
    dial[7] = 0x01;
    const QByteArray penTip = QByteArray::fromHex("02a1100020003000");
    const QByteArray penHover = QByteArray::fromHex("02a0100020003000");
    const struct
    {
        const char *what;
        QList<QByteArray> changes;
    } cases[] = {
        {"a key pressed, let go by the flood's next report", {keys(0x02, 0xA1)}},
        {"two steps of the dial", {dial, dial}},
        {"a tap of the pen", {penTip, penHover}},
    };
    constexpr int kRounds = 50;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        posted.clear();
        passMs(10000);
        for (int round = 0; round < kRounds; ++round) {
            for (int n = 0; n < 40; ++n)
                pass(keys(0x00, uint8_t(n)));
            for (const QByteArray &change : c.changes)
                pass(change);
            passMs(1);
        }
        pass(keys(0x00, 0xEE));
        passMs(1000);
        for (const QByteArray &change : c.changes)
            EXPECT_EQ(posted.count(change), kRounds * c.changes.count(change));
        // What came after each change's last report arrives after it.
        for (int i = 0; i < posted.size(); ++i) {
            if (posted[i] != c.changes.last())
                continue;
            ASSERT_LT(i + 1, posted.size()) << "nothing after the last change";
            EXPECT_EQ(posted[i + 1].left(3), keys(0x00).left(3)) << i;
        }
        // The flood's pace still holds: its burst, 50 ms at the gate's rate
        // and what the changes took on credit.
        EXPECT_LE(posted.size(), 2 * ReportGate::kBurst + ReportGate::kReportsPerSecond / 20 + 2);
    }
}
