#pragma once
// The envelope of a device command between the agent and the driver: one
// Apple Event of class 'tBcl' and id 'tbCt', the four-character command code
// in 'tbCm', the input record in 'tbCD'; the reply carries the result in
// 'tbRC' and, for queries, the output record in 'tbCD'.
//
// Beside it the one table of commands: each code with the size of the record
// it takes and of the record its reply carries. The agent's client and the
// driver's command channel both read codes and sizes from here.

#include "common/Bytes.h"
#include "common/DriverRecords.h"
#include "common/PenNode.h"
#include "common/TabletConfig.h"

#include <cstddef>
#include <cstdint>

namespace quill {

constexpr uint32_t kCommandClass = fourCC("tBcl");
constexpr uint32_t kCommandId = fourCC("tbCt");
constexpr uint32_t kKeyCommand = fourCC("tbCm");
constexpr uint32_t kKeyData = fourCC("tbCD");
constexpr uint32_t kKeyResult = fourCC("tbRC");

// Results: carried out; needed a device and had none, or a device write
// failed; a code the driver does not know.
constexpr uint32_t kResultOK = fourCC("trOK");
constexpr uint32_t kResultError = fourCC("trEr");
constexpr uint32_t kResultUnknown = fourCC("trur");

// The command codes. A code whose fourth character is no letter or digit is
// named for what it does.
namespace commands {
constexpr uint32_t TDvg = fourCC("TDvg");         // the number of devices
constexpr uint32_t TDtp = fourCC("TDtp");         // the driver's kind
constexpr uint32_t TbID = fourCC("TbID");         // a list position's handle
constexpr uint32_t HDID = fourCC("HDID");         // a device's service number
constexpr uint32_t SetLight = 0x74624610;         // "tbF" and 0x10
constexpr uint32_t GetLight = 0x74624612;         // "tbF" and 0x12
constexpr uint32_t SetWheel = 0x74624614;         // "tbF" and 0x14
constexpr uint32_t ConfigFile = fourCC("tbF ");   // "tbF" and a space
constexpr uint32_t ConfigFileParen = fourCC("tbF(");
constexpr uint32_t tbF0 = fourCC("tbF0");
constexpr uint32_t PenPressure = fourCC("tbF$");
constexpr uint32_t tbF6 = fourCC("tbF6");
constexpr uint32_t LightOrFind = fourCC("tbF@");
constexpr uint32_t tbFB = fourCC("tbFB");
constexpr uint32_t tbFD = fourCC("tbFD");
constexpr uint32_t tbFF = fourCC("tbFF");
constexpr uint32_t tbFx = fourCC("tbFx");
constexpr uint32_t tbFH = fourCC("tbFH");
constexpr uint32_t tbFP = fourCC("tbFP");
constexpr uint32_t MouseMode = 0x74624660;        // "tbF" and a grave accent
constexpr uint32_t tbFX = fourCC("tbFX");
constexpr uint32_t tbFd = fourCC("tbFd");
constexpr uint32_t tbFf = fourCC("tbFf");
constexpr uint32_t tbFt = fourCC("tbFt");
constexpr uint32_t tbFV = fourCC("tbFV");
constexpr uint32_t tbFp = fourCC("tbFp");
constexpr uint32_t tbFr = fourCC("tbFr");
constexpr uint32_t tbFb = fourCC("tbFb");
constexpr uint32_t Quit = fourCC("Quit");
} // namespace commands

struct DriverCommand
{
    uint32_t code;
    size_t inputSize;  // the record in 'tbCD'; 0 for none
    size_t outputSize; // the record the reply carries in 'tbCD'; 0 for none
    bool sentByAgent;  // the agent's client sends it (the others come from tools and tests)
};

// A selector alone: a list position or a device handle.
constexpr size_t kSelectorSize = 8;

constexpr DriverCommand kDriverCommands[] = {
    {commands::TDvg, 0, sizeof(int32_t), true},
    {commands::TDtp, 0, sizeof(int32_t), false},
    {commands::TbID, kSelectorSize, sizeof(uint64_t), true},
    {commands::HDID, kSelectorSize, sizeof(uint32_t), false},
    {commands::SetLight, ControlRecord::kSize, 0, false},
    {commands::GetLight, kSelectorSize, TABLETLEDCONTROL::kSize, false},
    {commands::SetWheel, ControlRecord::kSize, 0, false},
    {commands::ConfigFile, kTabletConfigSize, 0, true},
    {commands::ConfigFileParen, kTabletConfigSize, 0, false},
    {commands::tbF0, kTabletConfigSize, 0, false},
    {commands::PenPressure, kPenNodeSize, 0, true},
    {commands::tbF6, kSelectorSize, tagDeviceAttributes::kSize, true},
    {commands::LightOrFind, ControlRecord::kSize, 0, false},
    {commands::tbFB, ControlRecord::kSize, 0, false},
    {commands::tbFD, ControlRecord::kSize, 0, true},
    {commands::tbFF, kTabletConfigSize, 0, true},
    {commands::tbFx, kTabletConfigSize, 0, true},
    {commands::tbFH, kTabletConfigSize, 0, true},
    {commands::tbFP, ControlRecord::kSize, 0, false},
    {commands::MouseMode, kTabletConfigSize, 0, true},
    {commands::tbFX, ControlRecord::kSize, 0, true},
    {commands::tbFd, ControlRecord::kSize, 0, true},
    {commands::tbFf, KeyRecord::kSize, 0, false},
    {commands::tbFt, tagPenTabletColor::kSize, 0, true},
    {commands::tbFV, tagPenTabletColor::kSize, 0, true},
    {commands::tbFp, tagPenTabletColor::kSize, 0, true},
    {commands::tbFr, tagPenTabletColor::kSize, 0, true},
    {commands::tbFb, tagPenTabletColor::kSize, 0, true},
    {commands::Quit, 0, 0, false},
};

// The table's entry for `code`; sizes 0 for a code not in it.
constexpr DriverCommand driverCommand(uint32_t code)
{
    for (const DriverCommand &command : kDriverCommands) {
        if (command.code == code)
            return command;
    }
    return {code, 0, 0, false};
}

constexpr size_t commandInputSize(uint32_t code) { return driverCommand(code).inputSize; }
constexpr size_t commandOutputSize(uint32_t code) { return driverCommand(code).outputSize; }

} // namespace quill
