#include "platform/MacKeyCodes.h"

// Keysym values are the X protocol's; they are spelled out here so this table
// needs no X headers and builds everywhere; the evdev codes are the kernel's.

#include <linux/input-event-codes.h>

namespace quill::platform {

namespace {

// The Command key is Ctrl here and the Control key Super, as Qt has it on
// macOS; so the designs' Command+C copies, as a Linux user expects.
// Each key also names its evdev key by position: the system's key codes are
// positional (the ANSI layout's keys), like evdev's, so a chord plays the
// same keys on every layout, as a real keyboard would.
struct KeyEntry
{
    uint16_t mac;
    uint32_t keysym;
    uint16_t evdev;
};

constexpr KeyEntry kKeys[] = {
    {0x00, 'a', KEY_A},
    {0x01, 's', KEY_S},
    {0x02, 'd', KEY_D},
    {0x03, 'f', KEY_F},
    {0x04, 'h', KEY_H},
    {0x05, 'g', KEY_G},
    {0x06, 'z', KEY_Z},
    {0x07, 'x', KEY_X},
    {0x08, 'c', KEY_C},
    {0x09, 'v', KEY_V},
    {0x0A, 0xA7 /* section */, KEY_102ND},
    {0x0B, 'b', KEY_B},
    {0x0C, 'q', KEY_Q},
    {0x0D, 'w', KEY_W},
    {0x0E, 'e', KEY_E},
    {0x0F, 'r', KEY_R},
    {0x10, 'y', KEY_Y},
    {0x11, 't', KEY_T},
    {0x12, '1', KEY_1},
    {0x13, '2', KEY_2},
    {0x14, '3', KEY_3},
    {0x15, '4', KEY_4},
    {0x16, '6', KEY_6},
    {0x17, '5', KEY_5},
    {0x18, '=', KEY_EQUAL},
    {0x19, '9', KEY_9},
    {0x1A, '7', KEY_7},
    {0x1B, '-', KEY_MINUS},
    {0x1C, '8', KEY_8},
    {0x1D, '0', KEY_0},
    {0x1E, ']', KEY_RIGHTBRACE},
    {0x1F, 'o', KEY_O},
    {0x20, 'u', KEY_U},
    {0x21, '[', KEY_LEFTBRACE},
    {0x22, 'i', KEY_I},
    {0x23, 'p', KEY_P},
    {0x24, 0xFF0D /* Return */, KEY_ENTER},
    {0x25, 'l', KEY_L},
    {0x26, 'j', KEY_J},
    {0x27, '\'', KEY_APOSTROPHE},
    {0x28, 'k', KEY_K},
    {0x29, ';', KEY_SEMICOLON},
    {0x2A, '\\', KEY_BACKSLASH},
    {0x2B, ',', KEY_COMMA},
    {0x2C, '/', KEY_SLASH},
    {0x2D, 'n', KEY_N},
    {0x2E, 'm', KEY_M},
    {0x2F, '.', KEY_DOT},
    {0x30, 0xFF09 /* Tab */, KEY_TAB},
    {0x31, ' ', KEY_SPACE},
    {0x32, '`', KEY_GRAVE},
    {0x33, 0xFF08 /* BackSpace */, KEY_BACKSPACE},
    {0x34, 0xFF8D /* KP_Enter */, KEY_KPENTER},
    {0x35, 0xFF1B /* Escape */, KEY_ESC},
    {0x36, 0xFFE4 /* Control_R */, KEY_RIGHTCTRL},
    {0x37, 0xFFE3 /* Control_L */, KEY_LEFTCTRL},
    {0x38, 0xFFE1 /* Shift_L */, KEY_LEFTSHIFT},
    {0x39, 0xFFE5 /* Caps_Lock */, KEY_CAPSLOCK},
    {0x3A, 0xFFE9 /* Alt_L */, KEY_LEFTALT},
    {0x3B, 0xFFEB /* Super_L */, KEY_LEFTMETA},
    {0x3C, 0xFFE2 /* Shift_R */, KEY_RIGHTSHIFT},
    {0x3D, 0xFFEA /* Alt_R */, KEY_RIGHTALT},
    {0x3E, 0xFFEC /* Super_R */, KEY_RIGHTMETA},
    {0x40, 0xFFCE /* F17 */, KEY_F17},
    {0x41, 0xFFAE /* KP_Decimal */, KEY_KPDOT},
    {0x43, 0xFFAA /* KP_Multiply */, KEY_KPASTERISK},
    {0x45, 0xFFAB /* KP_Add */, KEY_KPPLUS},
    {0x47, 0xFF7F /* Num_Lock, the keypad's Clear */, KEY_NUMLOCK},
    {0x48, 0x1008FF13 /* XF86AudioRaiseVolume */, KEY_VOLUMEUP},
    {0x49, 0x1008FF11 /* XF86AudioLowerVolume */, KEY_VOLUMEDOWN},
    {0x4A, 0x1008FF12 /* XF86AudioMute */, KEY_MUTE},
    {0x4B, 0xFFAF /* KP_Divide */, KEY_KPSLASH},
    {0x4C, 0xFF8D /* KP_Enter */, KEY_KPENTER},
    {0x4E, 0xFFAD /* KP_Subtract */, KEY_KPMINUS},
    {0x4F, 0xFFCF /* F18 */, KEY_F18},
    {0x50, 0xFFD0 /* F19 */, KEY_F19},
    {0x51, 0xFFBD /* KP_Equal */, KEY_KPEQUAL},
    {0x52, 0xFFB0 /* KP_0 */, KEY_KP0},
    {0x53, 0xFFB1, KEY_KP1},
    {0x54, 0xFFB2, KEY_KP2},
    {0x55, 0xFFB3, KEY_KP3},
    {0x56, 0xFFB4, KEY_KP4},
    {0x57, 0xFFB5, KEY_KP5},
    {0x58, 0xFFB6, KEY_KP6},
    {0x59, 0xFFB7, KEY_KP7},
    {0x5A, 0xFFD1 /* F20 */, KEY_F20},
    {0x5B, 0xFFB8 /* KP_8 */, KEY_KP8},
    {0x5C, 0xFFB9 /* KP_9 */, KEY_KP9},
    {0x60, 0xFFC2 /* F5 */, KEY_F5},
    {0x61, 0xFFC3 /* F6 */, KEY_F6},
    {0x62, 0xFFC4 /* F7 */, KEY_F7},
    {0x63, 0xFFC0 /* F3 */, KEY_F3},
    {0x64, 0xFFC5 /* F8 */, KEY_F8},
    {0x65, 0xFFC6 /* F9 */, KEY_F9},
    {0x67, 0xFFC8 /* F11 */, KEY_F11},
    {0x69, 0xFFCA /* F13 */, KEY_F13},
    {0x6A, 0xFFCD /* F16 */, KEY_F16},
    {0x6B, 0xFFCB /* F14 */, KEY_F14},
    {0x6D, 0xFFC7 /* F10 */, KEY_F10},
    {0x6F, 0xFFC9 /* F12 */, KEY_F12},
    {0x71, 0xFFCC /* F15 */, KEY_F15},
    {0x72, 0xFF6A /* Help */, KEY_INSERT},
    {0x73, 0xFF50 /* Home */, KEY_HOME},
    {0x74, 0xFF55 /* Page_Up */, KEY_PAGEUP},
    {0x75, 0xFFFF /* Delete */, KEY_DELETE},
    {0x76, 0xFFC1 /* F4 */, KEY_F4},
    {0x77, 0xFF57 /* End */, KEY_END},
    {0x78, 0xFFBF /* F2 */, KEY_F2},
    {0x79, 0xFF56 /* Page_Down */, KEY_PAGEDOWN},
    {0x7A, 0xFFBE /* F1 */, KEY_F1},
    {0x7B, 0xFF51 /* Left */, KEY_LEFT},
    {0x7C, 0xFF53 /* Right */, KEY_RIGHT},
    {0x7D, 0xFF54 /* Down */, KEY_DOWN},
    {0x7E, 0xFF52 /* Up */, KEY_UP},
};

} // namespace

uint16_t evdevKeyForMacKeyCode(uint16_t keyCode)
{
    for (const KeyEntry &k : kKeys)
        if (k.mac == keyCode)
            return k.evdev;
    return 0;
}

int evdevKeysOfTable(uint16_t *out, int capacity)
{
    int count = 0;
    auto add = [&](uint16_t code) {
        if (!code)
            return;
        for (int i = 0; i < count && i < capacity; ++i)
            if (out[i] == code)
                return;
        if (count < capacity)
            out[count] = code;
        ++count;
    };
    for (const KeyEntry &k : kKeys)
        add(k.evdev);
    for (int32_t media = 0; media < 32; ++media)
        add(evdevKeyForMediaKey(media));
    return count;
}

uint32_t keysymForMacKeyCode(uint16_t keyCode)
{
    for (const KeyEntry &k : kKeys)
        if (k.mac == keyCode)
            return k.keysym;
    return 0;
}

int macKeyCodeForKeysym(uint32_t keysym)
{
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    for (const KeyEntry &k : kKeys)
        if (k.keysym == keysym)
            return k.mac;
    return -1;
}

const FlagModifier *flagModifiers(int *count)
{
    // In the order they go down: the order a hand presses them in.
    static constexpr FlagModifier kModifiers[] = {
        {kModifierFlagCommand, 0xFFE3 /* Control_L */, 0xFFE4 /* Control_R */, KEY_LEFTCTRL, KEY_RIGHTCTRL},
        {kModifierFlagControl, 0xFFEB /* Super_L */, 0xFFEC /* Super_R */, KEY_LEFTMETA, KEY_RIGHTMETA},
        {kModifierFlagOption, 0xFFE9 /* Alt_L */, 0xFFEA /* Alt_R */, KEY_LEFTALT, KEY_RIGHTALT},
        {kModifierFlagShift, 0xFFE1 /* Shift_L */, 0xFFE2 /* Shift_R */, KEY_LEFTSHIFT, KEY_RIGHTSHIFT},
    };
    *count = int(sizeof kModifiers / sizeof kModifiers[0]);
    return kModifiers;
}

uint32_t keysymForMediaKey(int32_t keyType)
{
    switch (keyType) {
    case 0: return 0x1008FF13;  // sound up: XF86AudioRaiseVolume
    case 1: return 0x1008FF11;  // sound down: XF86AudioLowerVolume
    case 2: return 0x1008FF02;  // brightness up: XF86MonBrightnessUp
    case 3: return 0x1008FF03;  // brightness down: XF86MonBrightnessDown
    case 7: return 0x1008FF12;  // mute: XF86AudioMute
    case 16: return 0x1008FF14; // play: XF86AudioPlay
    case 17: return 0x1008FF17; // next: XF86AudioNext
    case 18: return 0x1008FF16; // previous: XF86AudioPrev
    case 19: return 0x1008FF97; // fast: XF86AudioForward
    case 20: return 0x1008FF3E; // rewind: XF86AudioRewind
    default: return 0;
    }
}

uint16_t evdevKeyForMediaKey(int32_t keyType)
{
    switch (keyType) {
    case 0: return KEY_VOLUMEUP;
    case 1: return KEY_VOLUMEDOWN;
    case 2: return KEY_BRIGHTNESSUP;
    case 3: return KEY_BRIGHTNESSDOWN;
    case 7: return KEY_MUTE;
    case 16: return KEY_PLAYPAUSE;
    case 17: return KEY_NEXTSONG;
    case 18: return KEY_PREVIOUSSONG;
    case 19: return KEY_FASTFORWARD;
    case 20: return KEY_REWIND;
    default: return 0;
    }
}

} // namespace quill::platform
