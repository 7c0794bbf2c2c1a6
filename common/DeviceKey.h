#pragma once
// The device key: "M" and the device's 6-byte address as twelve lower-case
// hexadecimal digits. It names a device in notifications, records and
// config.xml.

#include <array>
#include <cstdint>
#include <string>

namespace quill {

constexpr size_t kDeviceKeySize = 14; // 13 characters and the terminator

std::string deviceKeyFromAddress(const uint8_t address[6]);

// Parses a device key back into its address; false when the text is not "M"
// followed by exactly twelve hexadecimal digits.
bool addressFromDeviceKey(const std::string &key, std::array<uint8_t, 6> &address);

} // namespace quill
