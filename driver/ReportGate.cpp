#include "driver/ReportGate.h"

#include <algorithm>

namespace quill::driver {

namespace {

constexpr int64_t kCost = 1000; // one report, in the credit's thousandths
constexpr int64_t kFullCredit = int64_t(ReportGate::kBurst) * kCost;
// How far a device's changes of state may run ahead of its pace.
constexpr int64_t kMostOwed = kFullCredit;

constexpr uint8_t kStatusKeysAndDial = 0xF0;
constexpr uint8_t kStatusPenOut = 0xC0;
constexpr uint8_t kReportTabletKeys = 0x06;

// The bytes that say which keys or pen buttons are down, and whether the
// report steps the dial, by the report's kind; false for a report that says
// more than how things stand.
bool discreteBytes(const uint8_t *report, int length, int *first, int *count, bool *dialStep)
{
    if (!report || length < 2)
        return false;
    *dialStep = false;
    if (report[0] == kReportTabletKeys) {
        *first = 1;
        *count = 4;
        return true;
    }
    const uint8_t status = report[1];
    if (status == kStatusKeysAndDial) {
        *first = 2;
        *count = 5;
        *dialStep = length > 7 && report[7] != 0;
        return true;
    }
    // The pen: its buttons and tip are in the status.
    if (status == kStatusPenOut || (status & 0x30) == 0x20) {
        *first = 1;
        *count = 1;
        return true;
    }
    return false;
}

uint8_t byteAt(const uint8_t *report, int length, int i)
{
    return i < length ? report[i] : 0;
}

} // namespace

ReportGate::ReportGate(Post post, Later later, Tell tell)
    : m_post(std::move(post)), m_later(std::move(later)), m_tell(std::move(tell)), m_credit(kFullCredit)
{
}

bool ReportGate::isReplaceable(const uint8_t *report, int length)
{
    int first = 0, count = 0;
    bool dialStep = false;
    return discreteBytes(report, length, &first, &count, &dialStep);
}

bool ReportGate::supersedes(const uint8_t *held, int heldLength, const uint8_t *later, int laterLength)
{
    int first = 0, count = 0, laterFirst = 0, laterCount = 0;
    bool dialStep = false, laterDialStep = false;
    if (!discreteBytes(held, heldLength, &first, &count, &dialStep)
        || !discreteBytes(later, laterLength, &laterFirst, &laterCount, &laterDialStep) || dialStep
        || held[0] != later[0] || held[1] != later[1])
        return false;
    for (int i = first; i < first + count; ++i) {
        if (byteAt(held, heldLength, i) != byteAt(later, laterLength, i))
            return false;
    }
    return true;
}

void ReportGate::refill(int64_t nowMs)
{
    if (m_creditMs >= 0 && nowMs > m_creditMs)
        m_credit = std::min(kFullCredit, m_credit + (nowMs - m_creditMs) * kReportsPerSecond);
    if (nowMs > m_creditMs)
        m_creditMs = nowMs;
}

void ReportGate::spend()
{
    m_credit = std::max<int64_t>(-kMostOwed, m_credit - kCost);
}

void ReportGate::sendHeld()
{
    m_holding = false;
    spend();
    m_post(m_held.data(), int(m_held.size()));
}

void ReportGate::pass(const uint8_t *report, int length, bool replaceable, int64_t nowMs)
{
    refill(nowMs);
    if (m_holding && m_credit >= kCost)
        sendHeld();
    if (!replaceable) {
        // What only this report says goes now, after the one held back, so
        // that the agent reads the two in the order they came.
        if (m_holding)
            sendHeld();
        spend();
        m_post(report, length);
        return;
    }
    if (!m_holding && m_credit >= kCost) {
        m_credit -= kCost;
        m_post(report, length);
        return;
    }
    if (m_holding) {
        if (!supersedes(m_held.data(), int(m_held.size()), report, length) && m_credit > -kMostOwed) {
            // A change of state: what the held report says goes now, on
            // credit.
            sendHeld();
        } else {
            ++m_passedOver;
            m_lastPassedOverMs = nowMs;
        }
    }
    // The buffer keeps its room from one report to the next.
    m_held.assign(report, report + std::max(0, length));
    m_holding = true;
    askLater(nowMs);
}

void ReportGate::flush(int64_t nowMs)
{
    if (m_flushDueMs >= 0 && nowMs >= m_flushDueMs)
        m_flushDueMs = -1;
    refill(nowMs);
    if (m_holding && m_credit >= kCost)
        sendHeld();
    if (m_passedOver && !m_holding && nowMs - m_lastPassedOverMs >= kQuietMs) {
        const uint64_t told = m_passedOver;
        m_passedOver = 0;
        m_tell(told);
    }
    askLater(nowMs);
}

void ReportGate::askLater(int64_t nowMs)
{
    int64_t delay = -1;
    if (m_holding)
        delay = std::max<int64_t>(1, (kCost - m_credit + kReportsPerSecond - 1) / kReportsPerSecond);
    else if (m_passedOver)
        delay = std::max<int64_t>(1, m_lastPassedOverMs + kQuietMs - nowMs);
    // A flush asked for already that comes no later serves; one that comes
    // later (the look at a flood's end) must not keep a held report waiting.
    if (delay < 0 || (m_flushDueMs >= 0 && m_flushDueMs <= nowMs + delay))
        return;
    m_flushDueMs = nowMs + delay;
    m_later(int(delay));
}

} // namespace quill::driver
