/*
 * Passes reports between two threads through a ring of fixed-size slots under one lock. put()
 * blocks while the ring is full, and take() frees a slot and lets a waiting put() go on.
 */
#include "platform/ReportQueue.h"

#include <algorithm>
#include <cstring>

namespace quill::platform {

ReportQueue::ReportQueue(size_t reportSize, size_t capacity)
    : m_reportSize(std::max<size_t>(1, reportSize)), m_capacity(std::max<size_t>(1, capacity)),
      m_slots(m_reportSize * m_capacity), m_lengths(m_capacity)
{
}

bool ReportQueue::put(const uint8_t *report, size_t length, const std::function<void()> &wake)
{
    bool wakeNow = false;
    {
        std::unique_lock<std::mutex> locker(m_lock);
        m_room.wait(locker, [this] { return m_stopped || m_count < m_capacity; });
        if (m_stopped)
            return false;
        // With capacity 4, head 3 and count 2 the slot is (3 + 2) % 4 = 1.
        const size_t slot = (m_head + m_count) % m_capacity;
        // A report longer than a slot is cut to m_reportSize.
        const size_t n = std::min(length, m_reportSize);
        std::memcpy(&m_slots[slot * m_reportSize], report, n);
        m_lengths[slot] = n;
        ++m_count;
        wakeNow = !m_awake;
        m_awake = true;
    }
    // Called with the lock released, so `wake` may itself use the queue.
    if (wakeNow)
        wake();
    return true;
}

bool ReportQueue::take(std::vector<uint8_t> &out)
{
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (m_count == 0) {
            // Cleared under the lock that saw the queue empty, so the next put() is sure to wake.
            // Until then put() stays quiet.
            m_awake = false;
            return false;
        }
        const size_t n = m_lengths[m_head];
        const uint8_t *from = &m_slots[m_head * m_reportSize];
        out.assign(from, from + n);
        m_head = (m_head + 1) % m_capacity;
        --m_count;
    }
    m_room.notify_one();
    return true;
}

void ReportQueue::stop()
{
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_stopped = true;
    }
    m_room.notify_all();
}

} // namespace quill::platform
