#pragma once
// Bounds a test puts on time and memory, kept true in a build with the
// sanitizers: they run every program several times slower, and the address
// sanitizer's quarantine and redzones count in the resident set, so there a
// time bound stretches and memory is what the allocator has handed out.

#include <QtGlobal>

#include <atomic>
#include <string>
#include <thread>

namespace quill::test {

// True in a build with the address sanitizer.
bool addressSanitized();

// How much longer things take in this build (1 in a plain build); the tests'
// time limits in CTest are stretched by the same factor.
int timeScale();

// `ms` stretched by timeScale().
int scaledMs(int ms);

// A bound that tells a call that returns at once (or within the few
// milliseconds it may wait) from one that waits for what never comes: a
// worker that does not run, a report nobody sends. It lies far beyond what
// any load of the machine makes of "at once", so that only the second
// fails; how fast the first is belongs in a benchmark.
int atOnceOrNeverMs();

// Bytes the allocator has handed out and not had back: what the program
// holds, without the freed memory an allocator keeps or a sanitizer adds.
qint64 heapInUse();

// The resident memory of process `pid`; this process's when 0.
qint64 residentBytes(qint64 pid = 0);

// The largest heap in use and resident set from its construction on,
// sampled on a thread of its own, so a busy main thread misses no peak.
// Watching another process (`pid`), only its resident set is known.
class MemoryWatch
{
public:
    explicit MemoryWatch(qint64 pid = 0);
    ~MemoryWatch();
    MemoryWatch(const MemoryWatch &) = delete;
    MemoryWatch &operator=(const MemoryWatch &) = delete;

    qint64 heapGrowth() const;
    qint64 residentGrowth() const;
    // One line for a failure message or the test's log.
    std::string describe() const;

private:
    void sample() const;

    const qint64 m_pid;
    const qint64 m_heapBefore, m_residentBefore;
    mutable std::atomic<qint64> m_heapPeak, m_residentPeak;
    std::atomic<bool> m_stop{false};
    std::thread m_sampler;
};

// Fails the current test when the heap grew by `bound` bytes or more, or,
// outside the address sanitizer, the resident set did; logs what was
// measured under `what`. Of another process only the resident set is
// judged, and under the address sanitizer nothing (logged).
void expectGrowthBelow(const MemoryWatch &watch, qint64 bound, const char *what);

} // namespace quill::test
