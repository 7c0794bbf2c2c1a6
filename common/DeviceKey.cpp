#include "common/DeviceKey.h"

namespace quill {

std::string deviceKeyFromAddress(const uint8_t address[6])
{
    static const char digits[] = "0123456789abcdef";
    std::string key(13, '0');
    key[0] = 'M';
    for (int i = 0; i < 6; ++i) {
        key[1 + 2 * i] = digits[address[i] >> 4];
        key[2 + 2 * i] = digits[address[i] & 0x0F];
    }
    return key;
}

static int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool addressFromDeviceKey(const std::string &key, std::array<uint8_t, 6> &address)
{
    if (key.size() != 13 || key[0] != 'M')
        return false;
    for (int i = 0; i < 6; ++i) {
        int hi = hexValue(key[1 + 2 * i]);
        int lo = hexValue(key[2 + 2 * i]);
        if (hi < 0 || lo < 0)
            return false;
        address[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

} // namespace quill
