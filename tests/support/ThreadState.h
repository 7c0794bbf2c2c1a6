#pragma once
// What the kernel says of a thread of this process or of a process: a test
// learns that a thread has come to wait (for room in a queue, for records,
// for another thread to end) by asking, not by sleeping a while and hoping it
// got there.

#include <atomic>
#include <functional>

#include <QtGlobal>

#include <sys/types.h>

namespace quill::test {

// The calling thread's id, as the kernel knows it.
pid_t currentThreadId();

// True while thread `tid` of this process sleeps: waits for a lock, a
// condition, a timer or input. A thread that is only slow (waiting for a
// core on a busy machine) runs, and is not asleep.
bool threadSleeps(pid_t tid);

// Whether process `pid` is gone, or a zombie nobody reaps yet (its parent
// ended before it).
bool processGone(qint64 pid);

// Waits, from any thread, until the thread whose id `tid` holds (0 until it
// has said) sleeps while `ready` holds; false after atOnceOrNeverMs(), for
// a thread that never comes to wait.
bool comesToSleep(const std::atomic<pid_t> &tid, const std::function<bool()> &ready = {});

} // namespace quill::test
