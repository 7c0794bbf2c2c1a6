#pragma once
// How fast one device's reports go to the agent. Every report the agent gets
// costs a bus notification and a turn of the agent's main thread, which takes
// them in order: a device that sends faster than that turn (a fault, or a
// program that plays a device) would make the agent fall ever further
// behind, with all it hears after (a device plugged in, the replies to its
// commands) waiting behind the pile. No person's device comes near the rate
// allowed here; above it, a report that only says how things stand now (the
// keys held, the pen's place and buttons) waits for its turn and gives its
// place to a later one that says the same and more: the same keys and pen
// buttons down, only a newer place. A later report that says otherwise (a
// key pressed or let go, a tap, a step of the dial) sends the one held at
// once, on credit the device pays back before anything more of it goes, so
// no press, release or step is lost; only a device that changes faster than
// that credit covers (no person's) loses some. Replies and the wireless
// link's reports, which say what no later report repeats, always go at once
// and in order.
//
// Plain code on the driver's main thread: the owner says what time it is and
// runs flush() when asked to.

#include <cstdint>
#include <functional>
#include <vector>

namespace quill::driver {

class ReportGate
{
public:
    // Reports a second one device may send to the agent, and how many may
    // go at once after a quiet spell.
    static constexpr int kReportsPerSecond = 2000;
    static constexpr int kBurst = 200;
    // A flood is over, and told in one log line, after this long with no
    // report passed over.
    static constexpr int64_t kQuietMs = 1000;

    using Post = std::function<void(const uint8_t *report, int length)>;
    // Asks for flush() to be called in `delayMs` milliseconds.
    using Later = std::function<void(int delayMs)>;
    // One line about a flood that ended, with the reports it passed over.
    using Tell = std::function<void(uint64_t passedOver)>;

    ReportGate(Post post, Later later, Tell tell);

    // A report for the agent, at `nowMs`. `replaceable`: a later report of
    // the device says all this one says.
    void pass(const uint8_t *report, int length, bool replaceable, int64_t nowMs);
    // Sends the report held back once its turn has come, and tells of a
    // flood that has ended.
    void flush(int64_t nowMs);

    // Whether `report` (its status in byte 1) only says how things stand.
    static bool isReplaceable(const uint8_t *report, int length);
    // Whether `later` says all that `held` says: both only say how things
    // stand, with the same keys and pen buttons down, and `held` turns no
    // dial.
    static bool supersedes(const uint8_t *held, int heldLength, const uint8_t *later, int laterLength);

private:
    void refill(int64_t nowMs);
    void spend();
    void sendHeld();
    void askLater(int64_t nowMs);

    Post m_post;
    Later m_later;
    Tell m_tell;
    // In thousandths of a report, so that each millisecond adds whole ones;
    // below zero while what a change of state sent on credit is paid back.
    int64_t m_credit;
    int64_t m_creditMs = -1;
    std::vector<uint8_t> m_held;
    bool m_holding = false;
    int64_t m_flushDueMs = -1; // the earliest flush asked for, -1 for none
    uint64_t m_passedOver = 0;
    int64_t m_lastPassedOverMs = 0;
};

} // namespace quill::driver
