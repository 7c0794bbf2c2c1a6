#include "driver/CHotCellHotKey.h"

#include "platform/KeyPosting.h"
#include "platform/LogCategories.h"
#include "platform/Workspace.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

namespace quill::driver {

namespace {

// The highest key code a single key may have; a combination stops at the
// first entry above kLastCombinationKey.
constexpr int64_t kLastSingleKey = 255;
constexpr int64_t kLastCombinationKey = 256;
constexpr int kCombinationLength = 4;

} // namespace

CHotCellHotKey::CHotCellHotKey()
{
    std::memset(m_Flags, 0, sizeof m_Flags);
    std::memset(m_Keys, 0, sizeof m_Keys);
    // Room for a whole combination and more: posting a chord allocates nothing.
    m_HeldKeys.reserve(16);
}

CHotCellHotKey::~CHotCellHotKey() = default;

void CHotCellHotKey::SetHotCellInfo(const HotCellInfo *info)
{
    if (!info)
        return;
    std::memcpy(m_Flags, info->flags, sizeof m_Flags);
    m_Key = info->key;
    std::copy(info->keys, info->keys + kCombinationLength, m_Keys);
}

void CHotCellHotKey::PlayActionBegin()
{
    switch (m_Key) {
    case 0:
        return;
    case kKeyVolumeUp:
        PostMediaSystemEvent(kMediaVolumeUp);
        return;
    case kKeyVolumeDown:
        PostMediaSystemEvent(kMediaVolumeDown);
        return;
    case kKeyShortcutF13:
        HIDPostKey(14, true);
        return;
    case kKeyShortcutF14:
        HIDPostKey(15, true);
        return;
    default:
        qCDebug(lcDriver, "硬盘快捷键m_key down:%llx", static_cast<unsigned long long>(m_Key));
        PostKeys(true);
    }
}

void CHotCellHotKey::PlayActionEnd()
{
    switch (m_Key) {
    case 0:
    case kKeyVolumeUp:
    case kKeyVolumeDown:
        return;
    case kKeyShortcutF13:
    case kKeyShortcutF14:
        HIDPostKey(14, false);
        HIDPostKey(15, false);
        return;
    default:
        qCDebug(lcDriver, "硬盘快捷键m_key up:%x", static_cast<unsigned>(m_Key));
        PostKeys(false);
    }
}

void CHotCellHotKey::PostKeys(bool down)
{
    if (m_Keys[1] <= 0) {
        const int64_t k = m_Key == kKeyCodeZero ? 0 : m_Key;
        if (k < 0) {
            qWarning("Key player: key code %lld is not a key", static_cast<long long>(k));
            return;
        }
        if (k <= kLastSingleKey)
            PostKey(k, down);
        return;
    }
    // The combination's keys in the order they go down; a release lets go
    // of them in the reverse order, as a hand does.
    int64_t keys[kCombinationLength];
    int count = 0;
    for (int i = 0; i < kCombinationLength; ++i) {
        const int64_t entry = m_Keys[i];
        if (entry < 0) {
            // A negative code would wrap into some other key.
            qWarning("Key player: key code %lld ends the combination", static_cast<long long>(entry));
            break;
        }
        if (entry == 0 || entry > kLastCombinationKey)
            break;
        if (entry == kKeySkipped)
            continue;
        keys[count++] = entry == kKeyCodeZero ? 0 : entry;
    }
    if (down) {
        for (int i = 0; i < count; ++i)
            PostKey(keys[i], true);
    } else {
        for (int i = count - 1; i >= 0; --i)
            PostKey(keys[i], false);
    }
}

void CHotCellHotKey::PostKey(int64_t code, bool down)
{
    const auto keyCode = static_cast<uint16_t>(code);
    platform::KeyEvent event;
    event.keyCode = keyCode;
    event.down = down;
    platform::eventSink().postKey(event);

    auto held = std::find(m_HeldKeys.begin(), m_HeldKeys.end(), keyCode);
    if (down && held == m_HeldKeys.end())
        m_HeldKeys.push_back(keyCode);
    else if (!down && held != m_HeldKeys.end())
        m_HeldKeys.erase(held);
}

void CHotCellHotKey::HIDPostKey(unsigned short type, bool down)
{
    if (type != 14 && type != 15)
        return;
    // 0 (the event stream) when the front application is unknown.
    platform::postOptionModifiedKey(type == 14 ? 105 : 107, down, platform::workspace().frontApplicationPid());
    m_HeldShortcut[type - 14] = down;
}

void CHotCellHotKey::ReleaseHeldKeys()
{
    // The keys last pressed first, as a chord is released; then the fixed
    // shortcut, which lets go of its key before its Option.
    while (!m_HeldKeys.empty())
        PostKey(m_HeldKeys.back(), false);
    for (unsigned short type : {14, 15}) {
        if (m_HeldShortcut[type - 14])
            HIDPostKey(type, false);
    }
}

platform::SystemKeyEvent CGEventCreateMediaKeyEvent(long long key, bool down)
{
    return platform::mediaKeyEvent(static_cast<int32_t>(key), down);
}

void PostMediaSystemEvent(long long key)
{
    platform::postMediaKeyPress(static_cast<int32_t>(key));
}

} // namespace quill::driver
