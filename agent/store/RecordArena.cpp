#include "agent/store/RecordArena.h"

#include <QDebug>

#include <sys/mman.h>

#include <cstdint>

namespace quill {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

} // namespace

class RecordMapping
{
public:
    RecordMapping(void *base, size_t bytes) : m_Base(base), m_Bytes(bytes) {}
    ~RecordMapping() { munmap(m_Base, m_Bytes); }
    RecordMapping(const RecordMapping &) = delete;
    RecordMapping &operator=(const RecordMapping &) = delete;
    char *base() const { return static_cast<char *>(m_Base); }

private:
    void *m_Base;
    size_t m_Bytes;
};

RecordArenaBase::RecordArenaBase(size_t recordSize, size_t capacity) : m_RecordSize(recordSize)
{
    if (capacity == 0 || recordSize == 0 || capacity > SIZE_MAX / recordSize)
        return;
    // Records that fill less than one 2 MB page come from the heap: a load
    // writes nearly every small page of a record, so a mapping of small
    // pages would fault as often as the heap does, and keep none for reuse.
    const size_t bytes = recordSize * capacity;
    if (bytes < kHugePage)
        return;
    // Whole 2 MB pages, one fault each instead of 512; the last one may be
    // partly unused. A huge page needs an aligned start: the slack mapped
    // for it is given back.
    const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    const size_t mapped = length + kHugePage;
    void *raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        qWarning() << "no mapping of" << bytes << "bytes for profile records; they come from the heap";
        return;
    }
    char *base = static_cast<char *>(raw);
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    char *start = reinterpret_cast<char *>(aligned);
    const size_t head = size_t(start - base);
    if (head > 0)
        munmap(base, head);
    if (mapped - head > length)
        munmap(start + length, mapped - head - length);
#ifdef MADV_HUGEPAGE
    const bool huge = madvise(start, length, MADV_HUGEPAGE) == 0;
#else
    const bool huge = false;
#endif
    if (!huge) {
        munmap(start, length);
        return;
    }
    try {
        m_Mapping = std::make_shared<RecordMapping>(start, length);
    } catch (...) {
        munmap(start, length);
        throw;
    }
    m_Capacity = capacity;
}

void *RecordArenaBase::next()
{
    if (!m_Mapping || m_Used >= m_Capacity)
        return nullptr;
    return m_Mapping->base() + m_RecordSize * m_Used++;
}

} // namespace quill
