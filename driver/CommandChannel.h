#pragma once
// The agent's device commands: one Apple Event ('tBcl'/'tbCt') naming a
// four-character command code ('tbCm') with its input record ('tbCD'); the
// reply carries the result ('tbRC') and, for queries, the output record.

#include "common/DriverCommands.h"
#include "platform/AppleEvents.h"

#include <cstdint>

namespace quill::driver {

class CTablet;

using platform::fourCC;

// Serves one command event; a non-zero status (the command code could not be
// read) goes back as the event's error, without 'tbRC'.
int stAEHandler_DeviceControl(const platform::AppleEvent &event, platform::AEParams &reply);

// The device the payload's selector chooses: with no input the first listed
// device; a selector of 10 or less is a list position (none when out of
// range); a larger one is a handle from 'TbID' (none when that device left).
CTablet *GetTablet(const platform::AppleEvent &event);

} // namespace quill::driver
