#pragma once
// The reports a reader thread reads from one device, on their way to the
// main thread. At most `capacity` wait: a reader that finds the queue full
// waits for room, so a device that sends faster than the main thread hands
// its reports on backs up into the system's own buffer for it (which keeps
// what it can, as for any reader that falls behind), never into this
// program's memory or its event queue. The main thread takes the reports a
// few at a time, so that what else waits for it is not held up.
//
// Each slot is allocated once: nothing is allocated per report.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace quill::platform {

class ReportQueue
{
public:
    ReportQueue(size_t reportSize, size_t capacity);

    // The reader's side. `wake` runs, on the reader's thread, when a report
    // comes to a queue the main thread has found empty: it asks the main
    // thread to take(). False, with nothing queued, once stop() was called.
    bool put(const uint8_t *report, size_t length, const std::function<void()> &wake);

    // The main thread's side: the next report into `out` (resized to it);
    // false when none waits, after which the next put() wakes it again.
    bool take(std::vector<uint8_t> &out);

    // Lets a reader waiting for room go; put() refuses from then on.
    void stop();

private:
    std::mutex m_lock;
    std::condition_variable m_room;
    const size_t m_reportSize;
    const size_t m_capacity;
    std::vector<uint8_t> m_slots;
    std::vector<size_t> m_lengths;
    size_t m_head = 0;
    size_t m_count = 0;
    bool m_awake = false; // the main thread was asked to take and has not found the queue empty since
    bool m_stopped = false;
};

} // namespace quill::platform
