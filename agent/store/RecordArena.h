#pragma once
// Fresh profile records of one load, all in one mapping of zero pages that
// the system hands in.
//
// A device's load makes up to a thousand profile records of tens of
// kilobytes each. Taken from the heap, each is zeroed whole and every one of
// its pages faults in separately, one trap and one charged page at a time.
// Where a load's records fill at least one 2 MB page, they share one mapping
// of 2 MB pages, which the system hands in zeroed: the records are not
// written over again, and a load costs a few faults instead of thousands.
// Fewer records, or a system without such pages, take the heap as before.
// The mapping goes back to the system when the last of its records is
// released: a record held long after its load keeps the load's mapping.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace quill {

class RecordMapping;

class RecordArenaBase
{
protected:
    RecordArenaBase(size_t recordSize, size_t capacity);
    // Storage for the next record, zero bytes; null when the arena is full
    // or has no mapping.
    void *next();
    std::shared_ptr<RecordMapping> m_Mapping;

private:
    size_t m_RecordSize;
    size_t m_Capacity = 0;
    size_t m_Used = 0;
};

template <typename T>
class RecordArena : private RecordArenaBase
{
    static_assert(std::is_trivially_destructible<T>::value, "records are released with their mapping");
    static_assert(std::is_trivially_copyable<T>::value, "plain records only");

public:
    explicit RecordArena(size_t capacity) : RecordArenaBase(sizeof(T), capacity) {}

    // A record whose every byte is zero, as a value-initialised one is. Past
    // the arena's capacity records come from the heap.
    std::shared_ptr<T> make()
    {
        void *storage = next();
        if (!storage)
            return std::make_shared<T>();
        // The storage is already the zero record: constructing it would
        // write, and so fault in, every one of its pages. Each record has a
        // count of its own (a weak pointer to it expires when it goes);
        // the mapping lives as long as any of them.
        std::shared_ptr<RecordMapping> mapping = m_Mapping;
        return std::shared_ptr<T>(std::launder(static_cast<T *>(storage)), [mapping](T *) {});
    }
};

} // namespace quill
