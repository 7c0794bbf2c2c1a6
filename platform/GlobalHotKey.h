#pragma once
// System-wide keyboard shortcuts. setShortcut(sequence, autoRegister)
// registers the first chord of the sequence at once when autoRegister is
// true; an empty sequence unregisters. Failures are logged under the
// category "quillmere.hotkey"; `activated` is delivered on the main thread.
//
// Backends: a key grab on the root window under X11 (the lock-modifier
// variants too, so Caps Lock and Num Lock do not hide the shortcut), and
// TestHotKeys, whose press() a test calls, everywhere else.

#include <QKeySequence>
#include <QList>
#include <QLoggingCategory>
#include <QObject>

#include <memory>

namespace quill::platform {

Q_DECLARE_LOGGING_CATEGORY(lcHotKey)

class GlobalHotKey;

// One chord: a key and its modifiers, the keypad flag dropped.
struct HotKeyChord
{
    int key = 0;
    Qt::KeyboardModifiers modifiers;

    bool isEmpty() const { return key == 0 || key == Qt::Key_unknown; }
    bool operator==(const HotKeyChord &o) const { return key == o.key && modifiers == o.modifiers; }
};

// The chord that counts of a sequence: its first one.
HotKeyChord firstChord(const QKeySequence &sequence);

class HotKeyBackend
{
public:
    virtual ~HotKeyBackend() = default;
    // Registers `chord` for `owner`; false with a log line when it cannot.
    virtual bool grab(GlobalHotKey *owner, const HotKeyChord &chord) = 0;
    virtual void release(GlobalHotKey *owner) = 0;

    // The backend of the process: X11 when an X server answers, else the
    // double. Lives until the process ends.
    static HotKeyBackend &standard();

protected:
    static void fire(GlobalHotKey *owner);
};

class GlobalHotKey : public QObject
{
    Q_OBJECT
public:
    // A null backend is the process's standard one.
    explicit GlobalHotKey(QObject *parent = nullptr, HotKeyBackend *backend = nullptr);
    ~GlobalHotKey() override;

    bool setShortcut(const QKeySequence &sequence, bool autoRegister = false);
    QKeySequence shortcut() const { return m_sequence; }
    HotKeyChord chord() const { return m_chord; }
    bool isRegistered() const { return m_registered; }
    // Registers or unregisters the current chord.
    bool setRegistered(bool registered);

signals:
    void activated();

private:
    friend class HotKeyBackend;

    HotKeyBackend *m_backend;
    QKeySequence m_sequence;
    HotKeyChord m_chord;
    bool m_registered = false;
};

// The test double: it remembers the grabbed chords, and press() fires the
// shortcuts whose chord it is. Installs itself as the standard backend while
// it lives.
class TestHotKeys final : public HotKeyBackend
{
public:
    TestHotKeys();
    ~TestHotKeys() override;
    bool grab(GlobalHotKey *owner, const HotKeyChord &chord) override;
    void release(GlobalHotKey *owner) override;

    // Fires, on the main thread, every shortcut grabbed for the first chord
    // of `sequence`; returns how many.
    int press(const QKeySequence &sequence);
    QList<HotKeyChord> grabbed() const;

    // A chord grabbed elsewhere, so that grabbing it fails.
    void setTaken(const HotKeyChord &chord) { m_taken.append(chord); }

private:
    struct Grab
    {
        GlobalHotKey *owner;
        HotKeyChord chord;
    };
    QList<Grab> m_grabs;
    QList<HotKeyChord> m_taken;
};

// Null when there is no X server.
std::unique_ptr<HotKeyBackend> openX11HotKeys();

} // namespace quill::platform
