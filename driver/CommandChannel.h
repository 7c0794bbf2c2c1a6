#pragma once
// The agent's device commands: one Apple Event ('tBcl'/'tbCt') naming a
// four-character command code ('tbCm') with its input record ('tbCD'); the
// reply carries the result ('tbRC') and, for queries, the output record.

#include "platform/AppleEvents.h"

#include <cstdint>

namespace quill::driver {

class CTablet;

constexpr uint32_t fourCC(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24
         | static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16
         | static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8
         | static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

constexpr uint32_t kCommandClass = fourCC("tBcl");
constexpr uint32_t kCommandId = fourCC("tbCt");
constexpr uint32_t kKeyCommand = fourCC("tbCm");
constexpr uint32_t kKeyData = fourCC("tbCD");
constexpr uint32_t kKeyResult = fourCC("tbRC");

// Results: carried out; needed a device and had none, or a device write
// failed; a code the driver does not know.
constexpr uint32_t kResultOK = fourCC("trOK");
constexpr uint32_t kResultError = 0x74724572;   // 'trEr'
constexpr uint32_t kResultUnknown = 0x74727572; // 'trur'

// Serves one command event; a non-zero status (the command code could not be
// read) goes back as the event's error, without 'tbRC'.
int stAEHandler_DeviceControl(const platform::AppleEvent &event, platform::AEParams &reply);

// The device the payload's selector chooses: with no input the first listed
// device; a selector of 10 or less is a list position (none when out of
// range); a larger one is a handle from 'TbID' (none when that device left).
CTablet *GetTablet(const platform::AppleEvent &event);

} // namespace quill::driver
