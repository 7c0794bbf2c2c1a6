#pragma once
// Bounded little-endian reads for decoding a received record: a byte past the
// received length reads as zero, so a short payload decodes as if it had been
// zero-filled to the record's size.

#include "common/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quill {

class RecordReader
{
public:
    RecordReader(const uint8_t *data, size_t length) : m_data(data), m_length(data ? length : 0) {}

    template <typename T>
    T get(size_t offset) const
    {
        uint8_t buf[sizeof(T)] = {};
        copy(offset, buf, sizeof(T));
        return getLE<T>(buf);
    }

    float getFloat(size_t offset) const
    {
        uint8_t buf[4] = {};
        copy(offset, buf, 4);
        return getFloatLE(buf);
    }

    // Copies `size` bytes from `offset`; the part past the received length is zero.
    void copy(size_t offset, void *dst, size_t size) const
    {
        size_t avail = offset < m_length ? m_length - offset : 0;
        size_t n = avail < size ? avail : size;
        if (n)
            std::memcpy(dst, m_data + offset, n);
        if (n < size)
            std::memset(static_cast<uint8_t *>(dst) + n, 0, size - n);
    }

private:
    const uint8_t *m_data;
    size_t m_length;
};

} // namespace quill
