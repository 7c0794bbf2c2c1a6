#pragma once
// Little-endian reads and writes into byte buffers. The records that cross
// between the programs are encoded and decoded only through these.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quill {

// A four-character code as its number: fourCC("tbF6") is 0x74624636.
constexpr uint32_t fourCC(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24
         | static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16
         | static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8
         | static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

template <typename T>
inline void putLE(uint8_t *dst, T value)
{
    static_assert(std::is_integral<T>::value || std::is_enum<T>::value, "integers only");
    using U = typename std::make_unsigned<T>::type;
    U v = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        dst[i] = static_cast<uint8_t>(v >> (8 * i));
}

template <typename T>
inline T getLE(const uint8_t *src)
{
    static_assert(std::is_integral<T>::value, "integers only");
    using U = typename std::make_unsigned<T>::type;
    U v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v = static_cast<U>(v | (static_cast<U>(src[i]) << (8 * i)));
    return static_cast<T>(v);
}

inline void putFloatLE(uint8_t *dst, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putLE<uint32_t>(dst, bits);
}

inline float getFloatLE(const uint8_t *src)
{
    uint32_t bits = getLE<uint32_t>(src);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void putDoubleLE(uint8_t *dst, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putLE<uint64_t>(dst, bits);
}

inline double getDoubleLE(const uint8_t *src)
{
    uint64_t bits = getLE<uint64_t>(src);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Copies a zero-terminated text into a fixed array, always terminated and cut
// at a UTF-8 character boundary so that no half character is left behind.
inline void putText(char *dst, size_t capacity, const char *src, size_t srcLen)
{
    if (capacity == 0)
        return;
    size_t n = srcLen < capacity - 1 ? srcLen : capacity - 1;
    if (n < srcLen) {
        // Step back over continuation bytes so the cut falls between characters.
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, capacity - n);
}

inline void putText(char *dst, size_t capacity, const char *src)
{
    putText(dst, capacity, src, src ? std::strlen(src) : 0);
}

// The value of one hexadecimal digit (either case), -1 for any other character.
inline int hexDigitValue(unsigned c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// The length of a text held in a fixed array that may lack its terminator.
inline size_t textLength(const char *src, size_t capacity)
{
    const void *end = std::memchr(src, 0, capacity);
    return end ? static_cast<size_t>(static_cast<const char *>(end) - src) : capacity;
}

} // namespace quill
