/*
 * Turns a key sequence into one chord, has a backend grab it, and brings a press back to the
 * shortcut object as a signal. GlobalHotKey keeps the sequence, the chord and the registered flag,
 * and calls its backend's grab and release; the backend answers a press through fire, which queues
 * the signal on the owner's thread. An installed TestHotKeys is preferred as the standard backend;
 * otherwise one is made on first use and kept. Backends hold plain pointers to their owners, so a
 * registered shortcut releases itself when destroyed, and its backend must still exist then.
 */
#include "platform/GlobalHotKey.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace quill::platform {

Q_LOGGING_CATEGORY(lcHotKey, "quillmere.hotkey", QtInfoMsg)

namespace {
// Not owned: the first TestHotKeys to find it null sets it, and that one's destructor clears it.
HotKeyBackend *g_installed = nullptr;
}

HotKeyChord firstChord(const QKeySequence &sequence)
{
    HotKeyChord chord;
    if (sequence.isEmpty())
        return chord;
    const int combined = sequence[0];
    chord.key = combined & ~Qt::KeyboardModifierMask;
    // Ctrl+Shift+A is 0x06000041: the key is 0x41 and the modifiers 0x06000000. Without the keypad
    // flag, a digit on the keypad equals the same digit in the top row.
    chord.modifiers = Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask) & ~Qt::KeypadModifier;
    return chord;
}

HotKeyBackend &HotKeyBackend::standard()
{
    if (g_installed)
        return *g_installed;
    static std::unique_ptr<HotKeyBackend> backend = [] {
        std::unique_ptr<HotKeyBackend> x11 = openX11HotKeys();
        if (x11)
            return x11;
        qCDebug(lcHotKey) << "no X server: global shortcuts are only simulated";
        return std::unique_ptr<HotKeyBackend>(new TestHotKeys);
    }();
    return *backend;
}

void HotKeyBackend::fire(GlobalHotKey *owner)
{
    // Delivered on the owner's (the main) thread whoever noticed the press.
    QPointer<GlobalHotKey> guard(owner);
    // Queued, so no slot runs while a backend is still looping over its grabs. The shortcut may be
    // deleted or unregistered before delivery, hence both checks.
    QMetaObject::invokeMethod(owner, [guard] {
        if (guard && guard->isRegistered())
            emit guard->activated();
    }, Qt::QueuedConnection);
}

GlobalHotKey::GlobalHotKey(QObject *parent, HotKeyBackend *backend)
    : QObject(parent)
    , m_backend(backend ? backend : &HotKeyBackend::standard())
{
}

GlobalHotKey::~GlobalHotKey()
{
    if (m_registered)
        m_backend->release(this);
}

bool GlobalHotKey::setShortcut(const QKeySequence &sequence, bool autoRegister)
{
    // The old chord goes first; if the new grab then fails, the shortcut stays unregistered but
    // keeps the new sequence.
    if (m_registered)
        setRegistered(false);
    m_sequence = sequence;
    m_chord = firstChord(sequence);
    if (sequence.count() > 1)
        qCDebug(lcHotKey) << "only the first chord of" << sequence.toString() << "is registered";
    if (m_chord.isEmpty())
        return true;
    return autoRegister ? setRegistered(true) : true;
}

bool GlobalHotKey::setRegistered(bool registered)
{
    if (registered == m_registered)
        return true;
    if (!registered) {
        m_backend->release(this);
        m_registered = false;
        return true;
    }
    if (m_chord.isEmpty()) {
        qCWarning(lcHotKey) << "no shortcut to register";
        return false;
    }
    m_registered = m_backend->grab(this, m_chord);
    return m_registered;
}

TestHotKeys::TestHotKeys()
{
    if (!g_installed)
        g_installed = this;
}

TestHotKeys::~TestHotKeys()
{
    if (g_installed == this)
        g_installed = nullptr;
}

bool TestHotKeys::grab(GlobalHotKey *owner, const HotKeyChord &chord)
{
    if (m_taken.contains(chord)) {
        qCWarning(lcHotKey) << "shortcut" << QKeySequence(chord.key | int(chord.modifiers)).toString()
                            << "is taken by another program";
        return false;
    }
    // Keeps one grab per owner, while different owners may share a chord. A refused chord returns
    // before this and leaves the owner's earlier entry alone.
    release(owner);
    m_grabs.append({owner, chord});
    return true;
}

void TestHotKeys::release(GlobalHotKey *owner)
{
    // Backwards, so that a removal does not shift entries still to be visited.
    for (int i = m_grabs.size() - 1; i >= 0; --i) {
        if (m_grabs[i].owner == owner)
            m_grabs.removeAt(i);
    }
}

int TestHotKeys::press(const QKeySequence &sequence)
{
    const HotKeyChord chord = firstChord(sequence);
    int fired = 0;
    for (const Grab &g : m_grabs) {
        if (g.chord == chord) {
            fire(g.owner);
            ++fired;
        }
    }
    return fired;
}

QList<HotKeyChord> TestHotKeys::grabbed() const
{
    QList<HotKeyChord> chords;
    for (const Grab &g : m_grabs)
        chords.append(g.chord);
    return chords;
}

} // namespace quill::platform
