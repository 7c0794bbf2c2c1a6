#pragma once
// A stand-in driver's answer held until the test lets it through. What the
// test does meanwhile is shown not to wait for that answer with certainty:
// the answer cannot come before the test lets it, so no clock is read.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quill::test {

class Gate
{
public:
    // `capMs` keeps a test that fails from hanging: a pass waits no longer.
    explicit Gate(int capMs = 60000)
        : m_capMs(capMs)
    {
    }
    ~Gate() { openForGood(); }

    // In the held thread: waits until the test lets one pass through.
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::milliseconds(m_capMs), [this] { return m_open || m_permits > 0; });
        if (m_permits > 0)
            --m_permits;
        --m_waiting;
        m_changed.notify_all();
    }
    // How many passes wait now.
    int waiting() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiting;
    }
    // Lets `n` passes through, now or when they come.
    void let(int n = 1)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_permits += n;
        m_changed.notify_all();
    }
    // Every pass from now on goes straight through.
    void openForGood()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    const int m_capMs;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    int m_permits = 0;
    bool m_open = false;
};

} // namespace quill::test
