#include "driver/ReportGate.h"

#include <algorithm>

namespace quill::driver {

namespace {

constexpr int64_t kCost = 1000; // one report, in the credit's thousandths
constexpr int64_t kFullCredit = int64_t(ReportGate::kBurst) * kCost;

constexpr uint8_t kStatusWireless = 0xF8;

} // namespace

ReportGate::ReportGate(Post post, Later later, Tell tell)
    : m_post(std::move(post)), m_later(std::move(later)), m_tell(std::move(tell)), m_credit(kFullCredit)
{
}

bool ReportGate::isReplaceable(const uint8_t *report, int length)
{
    if (!report || length < 2)
        return false;
    const uint8_t status = report[1];
    const bool reply = status >= 0xB0 && status <= 0xBF;
    return !reply && status != kStatusWireless;
}

void ReportGate::refill(int64_t nowMs)
{
    if (m_creditMs >= 0 && nowMs > m_creditMs)
        m_credit = std::min(kFullCredit, m_credit + (nowMs - m_creditMs) * kReportsPerSecond);
    if (nowMs > m_creditMs)
        m_creditMs = nowMs;
}

void ReportGate::sendHeld()
{
    m_holding = false;
    m_credit = std::max<int64_t>(0, m_credit - kCost);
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
        m_credit = std::max<int64_t>(0, m_credit - kCost);
        m_post(report, length);
        return;
    }
    if (!m_holding && m_credit >= kCost) {
        m_credit -= kCost;
        m_post(report, length);
        return;
    }
    if (m_holding) {
        ++m_passedOver;
        m_lastPassedOverMs = nowMs;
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
