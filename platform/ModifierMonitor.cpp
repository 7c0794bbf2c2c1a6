/*
 * Tracks which modifier keys are held and picks the monitor that reports them. A key code is
 * turned into its flag through the shared key tables, the held keys are kept as bits, and a change
 * is told only when the combined flags differ. The system's monitor is made on first use, unless
 * another is installed.
 */
#include "platform/ModifierMonitor.h"

#include "platform/LogCategories.h"
#include "platform/MacKeyCodes.h"
#include "platform/ModifierMonitorX11.h"

#include <QtGlobal>

#include <memory>

namespace quill::platform {

namespace {

// The modifier keys' codes lie between Right Command (54) and Right Control (62).
constexpr uint16_t kFirstModifierCode = 54;
constexpr uint16_t kLastModifierCode = 62;

class NoModifierMonitor final : public ModifierMonitor
{
public:
    bool start(Callback) override
    {
        qCDebug(lcPlatform, "Modifier keys: no way to watch them in this session (none without X11)");
        return false;
    }
    void stop() override {}
};

std::unique_ptr<ModifierMonitor> makeSystemMonitor()
{
    // A Wayland session often sets DISPLAY too, for XWayland, so DISPLAY alone does not prove an
    // X11 session.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        if (std::unique_ptr<ModifierMonitor> x11 = createX11ModifierMonitor())
            return x11;
    }
    return std::make_unique<NoModifierMonitor>();
}

std::unique_ptr<ModifierMonitor> s_system;
ModifierMonitor *s_installed = nullptr;

} // namespace

uint64_t ModifierKeyState::flagOf(uint16_t macKeyCode)
{
    // This range also keeps the shift in change() between 0 and 8. Caps Lock (57) lies inside it
    // but matches no flag modifier, so it still gives 0.
    if (macKeyCode < kFirstModifierCode || macKeyCode > kLastModifierCode)
        return 0;
    const uint32_t sym = keysymForMacKeyCode(macKeyCode);
    int count = 0;
    const FlagModifier *mods = flagModifiers(&count);
    for (int i = 0; i < count; ++i) {
        if (sym && (mods[i].left == sym || mods[i].right == sym))
            return mods[i].flag;
    }
    return 0;
}

bool ModifierKeyState::change(uint16_t macKeyCode, bool down)
{
    if (!flagOf(macKeyCode))
        return false;
    // Flags are compared rather than bits: with both Shift keys down (56 is bit 2, 60 is bit 6),
    // releasing 56 leaves bit 6, the flags stay 0x20000 and the result is false.
    const uint64_t before = flags();
    const uint32_t bit = 1u << (macKeyCode - kFirstModifierCode);
    m_held = down ? (m_held | bit) : (m_held & ~bit);
    return flags() != before;
}

uint64_t ModifierKeyState::flags() const
{
    uint64_t flags = 0;
    for (uint16_t code = kFirstModifierCode; code <= kLastModifierCode; ++code) {
        if (m_held & (1u << (code - kFirstModifierCode)))
            flags |= flagOf(code);
    }
    return flags;
}

bool TestModifierMonitor::start(Callback callback)
{
    m_callback = std::move(callback);
    return true;
}

void TestModifierMonitor::press(uint16_t macKeyCode, bool down)
{
    // The state is updated before the callback is tested, so keys pressed while stopped still
    // count later.
    if (m_state.change(macKeyCode, down) && m_callback)
        m_callback(m_state.flags(), macKeyCode);
}

ModifierMonitor &modifierMonitor()
{
    if (s_installed)
        return *s_installed;
    if (!s_system)
        s_system = makeSystemMonitor();
    return *s_system;
}

void setModifierMonitor(ModifierMonitor *monitor)
{
    // Not owned: the monitor must outlive its installation.
    s_installed = monitor;
}

} // namespace quill::platform
