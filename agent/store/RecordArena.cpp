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
    const size_t bytes = recordSize * capacity;
    // Large enough, the mapping is made of whole 2 MB pages: one fault each
    // instead of 512. The last one may be partly unused.
    const bool huge = bytes >= kHugePage;
    const size_t length = huge ? (bytes + kHugePage - 1) / kHugePage * kHugePage : bytes;
    // A huge page needs an aligned start: map the slack and give it back.
    const size_t mapped = huge ? length + kHugePage : length;
    void *raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        qWarning() << "no mapping of" << bytes << "bytes for profile records; they come from the heap";
        return;
    }
    char *base = static_cast<char *>(raw);
    if (huge) {
        const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
        char *start = reinterpret_cast<char *>(aligned);
        const size_t head = size_t(start - base);
        if (head > 0)
            munmap(base, head);
        if (mapped - head > length)
            munmap(start + length, mapped - head - length);
        base = start;
#ifdef MADV_HUGEPAGE
        madvise(base, length, MADV_HUGEPAGE);
#endif
    }
    try {
        m_Mapping = std::make_shared<RecordMapping>(base, length);
    } catch (...) {
        munmap(base, length);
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
