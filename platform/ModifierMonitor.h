#pragma once
// A global monitor of the modifier keys (the flags-changed events of the
// design's global event monitor): each time a modifier key goes down or up
// anywhere in the session, the callback gets the modifier flags now held (the
// macOS event flags, 0 when none) and the key's macOS key code, on the main
// thread. Under X11 it listens to XInput2 raw key events on the root window,
// without a grab, so every application still gets its keys; under Wayland no
// program may watch another's keys, and there is none. Tests install a
// TestModifierMonitor.

#include <cstdint>
#include <functional>

namespace quill::platform {

// The modifier keys held, left and right apart: a flag goes only when the
// last of its keys is up.
class ModifierKeyState
{
public:
    // The modifier flag of a macOS key code; 0 for a key that is no modifier.
    static uint64_t flagOf(uint16_t macKeyCode);
    // Records a modifier key going down or up; true when the flags held
    // changed with it (a key repeat or the second of two Shift keys does not).
    bool change(uint16_t macKeyCode, bool down);
    uint64_t flags() const;

private:
    uint32_t m_held = 0; // one bit per modifier key code
};

class ModifierMonitor
{
public:
    using Callback = std::function<void(uint64_t flags, uint16_t macKeyCode)>;

    virtual ~ModifierMonitor() = default;
    // Starts telling `callback`, replacing an earlier one; false, with a log
    // line, when the session offers no way to watch the keys.
    virtual bool start(Callback callback) = 0;
    virtual void stop() = 0;
};

// A monitor a test drives: press() is a modifier key going down or up
// anywhere, told only while started and only when the flags change.
class TestModifierMonitor final : public ModifierMonitor
{
public:
    bool start(Callback callback) override;
    void stop() override { m_callback = nullptr; }
    void press(uint16_t macKeyCode, bool down);
    bool started() const { return bool(m_callback); }

private:
    Callback m_callback;
    ModifierKeyState m_state;
};

// The program's monitor: XInput2 under X11, else one that watches nothing.
ModifierMonitor &modifierMonitor();
void setModifierMonitor(ModifierMonitor *monitor); // nullptr restores the system's

} // namespace quill::platform
