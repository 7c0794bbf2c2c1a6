#pragma once
// Work that must wait: the run loop's delayed blocks and timers. Every piece of
// work runs later on the main thread (the Qt event loop).

#include <cstdint>
#include <functional>
#include <map>

class QObject;

namespace quill::platform {

// Runs `work` on the main thread after `delayMs` milliseconds (0: as soon as
// the event loop is back). When `context` is given and is destroyed before
// then, the work is dropped.
void runOnMainThread(int delayMs, std::function<void()> work, QObject *context = nullptr);

// Delayed work that waits for a test instead of the event loop: while one is
// installed, runOnMainThread queues here, due at clock().monotonicMs() plus
// the delay, and runDue runs what is due in order (contexts are not watched).
class ManualMainQueue
{
public:
    void add(int64_t dueMs, std::function<void()> work);
    // Runs every piece due at `nowMs`, including work they add that is due
    // too; how many ran.
    int runDue(int64_t nowMs);
    int pending() const { return int(m_work.size()); }

private:
    std::multimap<int64_t, std::function<void()>> m_work;
};

void setManualMainQueue(ManualMainQueue *queue); // nullptr: the event loop again

} // namespace quill::platform
