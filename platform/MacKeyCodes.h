#pragma once
// macOS virtual key codes (the numbers the designs and the settings files
// use), their X11 keysyms for posting keys through XTest, and their evdev
// keys by position for the uinput keyboard. The one table every key posted
// through the event sink goes through.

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

// The evdev key (linux/input-event-codes.h) at the position of a macOS
// virtual key code: 8 (C) is KEY_C, 55 (Command) KEY_LEFTCTRL, 59 (Control)
// KEY_LEFTMETA; 0 when the table has none.
uint16_t evdevKeyForMacKeyCode(uint16_t keyCode);
// The evdev key of a media key (NX_KEYTYPE_* number); 0 when it has none.
uint16_t evdevKeyForMediaKey(int32_t keyType);
// Every evdev key of the table and of the media keys, each once, into `out`
// (up to `capacity`); returns how many there are.
int evdevKeysOfTable(uint16_t *out, int capacity);

// The modifier flags of a key event (the macOS event flags).
constexpr uint64_t kModifierFlagShift = 0x20000;
constexpr uint64_t kModifierFlagControl = 0x40000;
constexpr uint64_t kModifierFlagOption = 0x80000;
constexpr uint64_t kModifierFlagCommand = 0x100000;

// The modifier key that a flag of a key event holds, as the left and the
// right key's keysyms and evdev keys; posting presses the left one.
struct FlagModifier
{
    uint64_t flag;
    uint32_t left, right;
    uint16_t evdevLeft, evdevRight;
};

// The flags' modifiers, in the order they go down; `count` is set to their
// number. Command holds Control, Control holds Super, Option Alt and Shift
// Shift, matching the key table.
const FlagModifier *flagModifiers(int *count);

} // namespace quill::platform
