#pragma once
// The agent's key player: turns one stored key or chord (macOS virtual key
// codes as the assignment strings keep them) into key-down or key-up events.
// A few codes are media keys or Option-modified keys for the front
// application. The main thread and the worker both hand chords over, so the
// fill and the play are one step under the player's lock.

#include <QMutex>

#include <cstdint>

namespace quill::devicelink {

class HotCellHotKey
{
public:
    HotCellHotKey();

    // Takes keys[0..4] as the chord and plays it down or up.
    void FillAndPlay(const unsigned long keys[5], bool down);

    // The media keys and Option shortcuts the player knows: command 14 is
    // Option + key 105, 15 is Option + key 107.
    void HIDPostKey(short command, bool down);

    // Lets go of every key the player pressed and has not released, last
    // pressed first: what every device holds, so a device that leaves lets
    // go of its own presses instead (the executor's copies of them).
    void ReleaseHeldKeys();

    int64_t m_Key = 0;
    int64_t keyArr[32] = {};

private:
    void PlayActionBegin();
    void PlayActionEnd();
    // True when m_Key was one of the reserved codes and has been handled.
    bool playReservedCode(bool down);
    void postChord(bool down);
    void postKey(int64_t code, bool down);

    QMutex m_lock;
    static constexpr int kHeldCapacity = 16;
    uint16_t m_held[kHeldCapacity] = {};
    int m_heldCount = 0;
    bool m_heldShortcut[2] = {false, false}; // commands 14 and 15
};

} // namespace quill::devicelink
