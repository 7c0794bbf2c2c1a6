#pragma once
// A device's key player: plays the key or key combination of a function that
// the agent runs through the driver ('tbFf'), key down when the function
// starts and key up when it ends. Two key codes are the system's volume keys
// and go out as media keys; two others are fixed Option+F13 / Option+F14
// shortcuts. One player per device object, created and destroyed with it.

#include "driver/HotCellInfo.h"
#include "platform/EventSink.h"
#include "platform/KeyPosting.h"

#include <cstdint>
#include <vector>

namespace quill::driver {

// Key codes (macOS virtual key codes) the player treats specially.
constexpr int64_t kKeyVolumeUp = 72;
constexpr int64_t kKeyVolumeDown = 73;
constexpr int64_t kKeyShortcutF13 = 105;
constexpr int64_t kKeyShortcutF14 = 107;
// In a combination: the stand-in for key code 0 (which would end the list)
// and the entry that is skipped.
constexpr int64_t kKeyCodeZero = 170;
constexpr int64_t kKeySkipped = 255;

constexpr uint16_t kKeyOption = platform::kOptionKeyCode;
constexpr uint64_t kFlagOption = platform::kOptionFlag;

// Media key numbers of the system-defined event.
constexpr int kMediaVolumeUp = 0;
constexpr int kMediaVolumeDown = 1;

class CHotCellHotKey
{
public:
    CHotCellHotKey();
    ~CHotCellHotKey();
    CHotCellHotKey(const CHotCellHotKey &) = delete;
    CHotCellHotKey &operator=(const CHotCellHotKey &) = delete;

    // Takes the function's key and the first four keys of its combination.
    void SetHotCellInfo(const HotCellInfo *info);
    void PlayActionBegin();
    void PlayActionEnd();
    // The fixed shortcuts: type 14 Option+F13, type 15 Option+F14.
    void HIDPostKey(unsigned short type, bool down);

    // Lets go of every key this player pressed and has not released: a
    // device that leaves in the middle of a function must not leave keys
    // down in the system.
    void ReleaseHeldKeys();

    uint8_t m_Flags[4];
    int64_t m_Key = 0;
    int64_t m_Keys[32];

private:
    // Posts the single key or the combination, down or up.
    void PostKeys(bool down);
    void PostKey(int64_t code, bool down);

    // Keys posted down and not yet up, in the order they went down, and the
    // fixed shortcut that is down (0 for none).
    std::vector<uint16_t> m_HeldKeys;
    bool m_HeldShortcut[2] = {false, false}; // types 14 and 15
};

// One press and release of a media key (kMediaVolumeUp, ...).
void PostMediaSystemEvent(long long key);
// The system-defined event of one media key going down or up.
platform::SystemKeyEvent CGEventCreateMediaKeyEvent(long long key, bool down);

} // namespace quill::driver
