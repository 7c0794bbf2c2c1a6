#pragma once
// What the dial keystroke dialog records, without its window: two sequences
// of strokes (turning left, turning right), each stroke its shown text and
// its key codes together, so that removing a stroke always removes the same
// stroke from both. A stroke is a key, a chord (modifiers, then a key or
// nothing) or one special entry; at most 20 strokes a sequence.

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace quill::dialkeys {

constexpr int kMaxStrokes = 20;
constexpr int kShownCharacters = 200;

struct Stroke
{
    QString text;   // "Shift+Command+Z"; a pending chord ends in "+"
    QString codes;  // "16777248:56+16777250:55+6:6"
};

class Sequence
{
public:
    // A stored pair of fields; strokes split at ",". When the text does not
    // split into as many strokes as the codes (a stroke of the "," key), each
    // stroke's text is made again from its codes.
    static Sequence fromStored(const QString &text, const QString &codes);

    QString text() const;
    QString codes() const;
    int count() const { return m_strokes.size(); }
    bool isEmpty() const { return m_strokes.isEmpty(); }
    const QVector<Stroke> &strokes() const { return m_strokes; }

    // A new stroke, or more of the open chord (`joinChord`). False when a
    // new stroke would be the 21st.
    bool add(const QString &text, const QString &codes, bool joinChord);
    // Drops the "+" that ends the last stroke's text (a modifier released).
    void closeChord();
    void removeLast();
    void clear() { m_strokes.clear(); }

private:
    QVector<Stroke> m_strokes;
};

struct KeyEntry
{
    QString codes;  // "<recorded Qt key>:<virtual key>"
    QString text;   // "Command+" for a modifier, else the key's text
    bool modifier = false;
};

// The virtual key code that types a key's text on the current layout, or -1.
using KeyLookup = std::function<int(const QByteArray &keyText)>;

// What a pressed key records. Qt's Control (the Command key there) records
// Command 16777250:55, Qt's Meta records Control 16777249:59; the text of an
// ordinary key is its native key text, "UN" for Qt's unknown key and "\" for
// "|"; a looked-up code 0 is written 170.
KeyEntry keyEntry(int qtKey, const KeyLookup &lookup);

// The shown text of one stored stroke's codes.
QString strokeText(const QString &codes);

struct Special
{
    const char *text;
    const char *codes;
};
// Entries 1 to 31 of the special list (index 0 is "Add Special").
const QVector<Special> &specials();

// Modifier keys whose release closes a pending chord (Qt 16777248 to 16777251).
inline bool isModifierKey(int qtKey) { return qtKey >= 16777248 && qtKey <= 16777251; }

// The two sequences and the chord being built: the dialog's state.
class Recorder
{
public:
    enum Field { Left = 1, Right = 2 };

    Sequence &sequence(Field field) { return field == Left ? m_left : m_right; }
    const Sequence &sequence(Field field) const { return field == Left ? m_left : m_right; }
    bool modifierPending() const { return m_bModifierPending; }

    // A key pressed in a field; false when the 20-stroke limit refused it.
    bool press(Field field, int qtKey, const KeyLookup &lookup);
    // A key released in a field: a modifier closes a pending chord.
    void release(Field field, int qtKey);
    // Special entry `index` (1 to 31); false when there is none or the limit
    // refused it. The chord is closed after it.
    bool special(Field field, int index);
    void clear(Field field) { sequence(field).clear(); }
    void removeLast(Field field) { sequence(field).removeLast(); }
    void load(const QString &leftText, const QString &rightText, const QString &leftCodes, const QString &rightCodes);

private:
    bool record(Field field, const QString &text, const QString &codes, bool modifier);

    Sequence m_left;
    Sequence m_right;
    bool m_bModifierPending = false;
};

} // namespace quill::dialkeys
