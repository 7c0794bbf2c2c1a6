#pragma once
// macOS virtual key codes (the numbers the designs and the settings files
// use) and their X11 keysyms, for posting keys through XTest.

#include <cstdint>

namespace quill::platform {

// The X keysym for a macOS virtual key code; 0 when the code has none.
uint32_t keysymForMacKeyCode(uint16_t keyCode);

// The macOS key code of an X keysym, read back from the same table (the
// first code when two share a keysym); a capital letter counts as its small
// one. -1 when the table has none.
int macKeyCodeForKeysym(uint32_t keysym);

// The X keysym for a media key (NX_KEYTYPE_* number); 0 when it has none.
uint32_t keysymForMediaKey(int32_t keyType);

} // namespace quill::platform
