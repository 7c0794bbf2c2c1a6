#pragma once
// Time as the programs see it. Code that measures intervals (double clicks,
// delays) asks a Clock, so tests can move time by hand.

#include <cstdint>

namespace quill::platform {

class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds on a clock that never goes back (the system's uptime).
    virtual int64_t monotonicMs() const = 0;
    // Seconds since 1970 as a double, for the wall clock the design reads.
    virtual double wallSeconds() const = 0;
};

class SystemClock final : public Clock
{
public:
    int64_t monotonicMs() const override;
    double wallSeconds() const override;
};

// A clock that moves only when a test says so.
class TestClock final : public Clock
{
public:
    int64_t monotonicMs() const override { return m_ms; }
    double wallSeconds() const override { return 1.7e9 + m_ms / 1000.0; }
    void advanceMs(int64_t ms) { m_ms += ms; }
    void setMs(int64_t ms) { m_ms = ms; }

private:
    int64_t m_ms = 1000;
};

// The clock the program uses; the system clock unless a test installed another.
Clock &clock();
void setClock(Clock *clock); // nullptr restores the system clock

} // namespace quill::platform
