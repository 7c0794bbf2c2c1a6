#include "agent/devicelink/HotCellHotKey.h"

#include "common/SanitizerLocks.h"
#include "platform/KeyPosting.h"
#include "platform/LogCategories.h"
#include "platform/Workspace.h"

#include <QDebug>

namespace quill::devicelink {

namespace {

// Stored for virtual key 0, which would otherwise end a chord.
constexpr int64_t kKeyZero = 170;
constexpr int64_t kSkipped = 255;
constexpr int64_t kLastSingleKey = 255;
constexpr int64_t kLastChordKey = 256;
constexpr int kChordFilled = 5;
constexpr int kChordRead = 16;

// Key codes that stand for media keys, and their NX_KEYTYPE numbers.
struct MediaKey
{
    int64_t code;
    int32_t keyType;
};
constexpr MediaKey kMediaKeys[] = {{72, 0}, {73, 1}, {145, 2}, {146, 3}};

} // namespace

HotCellHotKey::HotCellHotKey()
{
    qCDebug(lcAgent, "init create");
}

void HotCellHotKey::postKey(int64_t code, bool down)
{
    platform::KeyEvent event;
    event.keyCode = static_cast<uint16_t>(code == kKeyZero ? 0 : code);
    event.down = down;
    platform::eventSink().postKey(event);
    // What is held, in press order, for a device that leaves mid-chord.
    int at = -1;
    for (int i = 0; i < m_heldCount; ++i)
        if (m_held[i] == event.keyCode)
            at = i;
    if (down && at < 0 && m_heldCount < kHeldCapacity)
        m_held[m_heldCount++] = event.keyCode;
    else if (!down && at >= 0) {
        for (int i = at; i + 1 < m_heldCount; ++i)
            m_held[i] = m_held[i + 1];
        --m_heldCount;
    }
}

void HotCellHotKey::ReleaseHeldKeys()
{
    SanitizedLocker<QMutex> locker(&m_lock);
    // The keys last pressed first, as a chord is released; then the Option
    // shortcut, which lets go of its key before its Option.
    while (m_heldCount > 0)
        postKey(m_held[m_heldCount - 1], false);
    for (int i = 0; i < 2; ++i) {
        if (m_heldShortcut[i])
            HIDPostKey(short(14 + i), false);
    }
}

void HotCellHotKey::FillAndPlay(const unsigned long keys[5], bool down)
{
    SanitizedLocker<QMutex> locker(&m_lock);
    m_Key = static_cast<int64_t>(keys[0]);
    for (int i = 0; i < kChordFilled; ++i)
        keyArr[i] = static_cast<int64_t>(keys[i]);
    if (down)
        PlayActionBegin();
    else
        PlayActionEnd();
}

void HotCellHotKey::PlayActionBegin()
{
    if (playReservedCode(true))
        return;
    qCDebug(lcAgent, "硬盘快捷键m_key down:%llx", static_cast<unsigned long long>(m_Key));
    postChord(true);
}

void HotCellHotKey::PlayActionEnd()
{
    if (playReservedCode(false))
        return;
    qCDebug(lcAgent, "硬盘快捷键m_key up:%x", static_cast<unsigned>(m_Key));
    postChord(false);
}

bool HotCellHotKey::playReservedCode(bool down)
{
    if (m_Key == 0)
        return true;
    for (const MediaKey &media : kMediaKeys) {
        if (m_Key == media.code) {
            if (down)
                platform::postMediaKeyPress(media.keyType);
            return true;
        }
    }
    if (m_Key == 105 || m_Key == 107) {
        HIDPostKey(m_Key == 105 ? 14 : 15, down);
        return true;
    }
    return false;
}

void HotCellHotKey::postChord(bool down)
{
    if (keyArr[1] <= 0) {
        const int64_t code = m_Key == kKeyZero ? 0 : m_Key;
        if (code >= 0 && code <= kLastSingleKey)
            postKey(code, down);
        return;
    }
    // Key-down in the chord's order; key-up in the reverse order, as a hand
    // lets go.
    int64_t codes[kChordRead];
    int count = 0;
    for (int i = 0; i < kChordRead; ++i) {
        const int64_t code = keyArr[i];
        if (code < 1 || code > kLastChordKey)
            break;
        if (code == kSkipped)
            continue;
        codes[count++] = code;
    }
    if (down) {
        for (int i = 0; i < count; ++i)
            postKey(codes[i], true);
    } else {
        for (int i = count - 1; i >= 0; --i)
            postKey(codes[i], false);
    }
}

void HotCellHotKey::HIDPostKey(short command, bool down)
{
    if (command != 14 && command != 15)
        return;
    platform::postOptionModifiedKey(command == 14 ? 105 : 107, down, platform::workspace().frontApplicationPid());
    m_heldShortcut[command - 14] = down;
}

} // namespace quill::devicelink
