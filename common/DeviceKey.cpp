/*
 * Converts a six-byte address to its text key, an M and twelve lowercase hex digits, and back;
 * reading accepts either case.
 */
#include "common/DeviceKey.h"

#include "common/Bytes.h"

namespace quill {

std::string deviceKeyFromAddress(const uint8_t address[6])
{
    static const char digits[] = "0123456789abcdef";
    std::string key(13, '0');
    key[0] = 'M';
    for (int i = 0; i < 6; ++i) {
        // Byte 0 of value 0x5c puts '5' at position 1 and 'c' at 2.
        key[1 + 2 * i] = digits[address[i] >> 4];
        key[2 + 2 * i] = digits[address[i] & 0x0F];
    }
    return key;
}

bool addressFromDeviceKey(const std::string &key, std::array<uint8_t, 6> &address)
{
    if (key.size() != 13 || key[0] != 'M')
        return false;
    for (int i = 0; i < 6; ++i) {
        int hi = hexDigitValue(static_cast<unsigned char>(key[1 + 2 * i]));
        int lo = hexDigitValue(static_cast<unsigned char>(key[2 + 2 * i]));
        // Bytes decoded before a bad digit stay in address.
        if (hi < 0 || lo < 0)
            return false;
        address[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

} // namespace quill
