#include "support/Bounds.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMERE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUILLMERE_ASAN 1
#endif
#ifdef QUILLMERE_ASAN
// The sanitizer runtime's count of live blocks; GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#ifndef QUILLMERE_TEST_TIME_SCALE
#define QUILLMERE_TEST_TIME_SCALE 1
#endif

namespace quill::test {

bool addressSanitized()
{
#ifdef QUILLMERE_ASAN
    return true;
#else
    return false;
#endif
}

int timeScale()
{
    return QUILLMERE_TEST_TIME_SCALE > 1 ? QUILLMERE_TEST_TIME_SCALE : 1;
}

int scaledMs(int ms)
{
    return ms * timeScale();
}

int atOnceOrNeverMs()
{
    return scaledMs(60000);
}

qint64 heapInUse()
{
#ifdef QUILLMERE_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    // Small blocks from the arenas and large ones mapped on their own.
    return qint64(info.uordblks + info.hblkhd);
#endif
}

qint64 residentBytes(qint64 pid)
{
    QFile statm(pid ? QStringLiteral("/proc/%1/statm").arg(pid) : QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

MemoryWatch::MemoryWatch(qint64 pid)
    : m_pid(pid)
    , m_heapBefore(pid ? 0 : heapInUse())
    , m_residentBefore(residentBytes(pid))
    , m_heapPeak(m_heapBefore)
    , m_residentPeak(m_residentBefore)
{
    m_sampler = std::thread([this] {
        while (!m_stop.load()) {
            sample();
            // The arenas are locked while they are counted: often enough to
            // catch a pile-up, seldom enough not to slow what is watched.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

MemoryWatch::~MemoryWatch()
{
    m_stop = true;
    m_sampler.join();
}

void MemoryWatch::sample() const
{
    const qint64 heap = m_pid ? 0 : heapInUse(), resident = residentBytes(m_pid);
    for (qint64 seen = m_heapPeak.load(); heap > seen && !m_heapPeak.compare_exchange_weak(seen, heap);) {
    }
    for (qint64 seen = m_residentPeak.load(); resident > seen && !m_residentPeak.compare_exchange_weak(seen, resident);) {
    }
}

qint64 MemoryWatch::heapGrowth() const
{
    sample();
    return m_heapPeak.load() - m_heapBefore;
}

qint64 MemoryWatch::residentGrowth() const
{
    sample();
    return m_residentPeak.load() - m_residentBefore;
}

std::string MemoryWatch::describe() const
{
    const qint64 heap = heapGrowth(), resident = residentGrowth();
    const std::string residentPart = "resident " + std::to_string(m_residentBefore >> 10) +
                                     " KiB before, grew by at most " + std::to_string(resident >> 10) + " KiB";
    if (m_pid)
        return "process " + std::to_string(m_pid) + ": " + residentPart;
    return "heap " + std::to_string(m_heapBefore >> 10) + " KiB before, grew by at most " +
           std::to_string(heap >> 10) + " KiB; " + residentPart;
}

void expectGrowthBelow(const MemoryWatch &watch, qint64 bound, const char *what)
{
    const std::string measured = watch.describe();
    std::fprintf(stderr, "%s: %s\n", what, measured.c_str());
    EXPECT_LT(watch.heapGrowth(), bound) << what << ": " << measured;
    // The sanitizer's quarantine keeps freed blocks resident, and its redzones
    // pad every block: there the heap alone is judged, and of another
    // process nothing.
    if (!addressSanitized()) {
        EXPECT_LT(watch.residentGrowth(), bound) << what << ": " << measured;
    }
}

} // namespace quill::test
