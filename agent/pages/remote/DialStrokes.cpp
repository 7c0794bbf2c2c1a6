/*
 * Turns key presses and special entries into comma-separated strokes of shown text and key codes,
 * and reads stored ones back. A press gets its codes and text from keyEntry; Recorder::record then
 * hands them to the field's Sequence as a new stroke or as more of the last one. One pending flag,
 * shared by both fields, decides which: a modifier sets it, and an ordinary key, a special entry,
 * a modifier's release or load ends it.
 */
#include "DialStrokes.h"

#include "agent/functions/QtKeyCode2MacKeyCode.h"

#include <QKeySequence>

namespace quill::dialkeys {

namespace {

constexpr int kShift = 16777248;
constexpr int kControl = 16777249;
constexpr int kMeta = 16777250;
constexpr int kAlt = 16777251;
constexpr int kCapsLock = 16777252;
constexpr int kUnknownKey = 33554431;

// Takes the code as recorded, after keyEntry has exchanged Control and Command. Whatever is not
// listed becomes Option, so check isModifierKey first.
QString modifierText(int recorded)
{
    switch (recorded) {
    case kShift: return QStringLiteral("Shift+");
    case kControl: return QStringLiteral("Control+");
    case kMeta: return QStringLiteral("Command+");
    default: return QStringLiteral("Option+");
    }
}

QString ordinaryKeyText(int qtKey)
{
    if (qtKey == kUnknownKey)
        return QStringLiteral("UN");
    const QString text = QKeySequence(qtKey).toString(QKeySequence::NativeText);
    return text == QLatin1String("|") ? QStringLiteral("\\") : text;
}

} // namespace

// ---- Sequence ---------------------------------------------------------------------

Sequence Sequence::fromStored(const QString &text, const QString &codes)
{
    Sequence s;
    if (codes.isEmpty())
        return s;
    const QStringList codeParts = codes.split(QLatin1Char(','));
    const QStringList textParts = text.split(QLatin1Char(','));
    for (int i = 0; i < codeParts.size(); ++i) {
        // The "," key spoils the split of the text: "A,," gives three parts for the two strokes of
        // "65:0,44:43". The codes therefore decide the count.
        const QString shown = textParts.size() == codeParts.size() ? textParts[i] : strokeText(codeParts[i]);
        s.m_strokes.push_back({shown, codeParts[i]});
    }
    return s;
}

QString Sequence::text() const
{
    QStringList parts;
    for (const Stroke &s : m_strokes)
        parts << s.text;
    return parts.join(QLatin1Char(','));
}

QString Sequence::codes() const
{
    QStringList parts;
    for (const Stroke &s : m_strokes)
        parts << s.codes;
    return parts.join(QLatin1Char(','));
}

bool Sequence::add(const QString &text, const QString &codes, bool joinChord)
{
    // A joined key is no new stroke, so a chord begun as the 20th can still be finished. The text
    // needs no "+" since a modifier's text ends in one, but the codes do: Shift, then Z looked up
    // as 6, makes "Shift+Z" and "16777248:56+90:6".
    if (joinChord && !m_strokes.isEmpty()) {
        m_strokes.last().text += text;
        m_strokes.last().codes += QLatin1Char('+') + codes;
        return true;
    }
    if (m_strokes.size() >= kMaxStrokes)
        return false;
    m_strokes.push_back({text, codes});
    return true;
}

void Sequence::closeChord()
{
    if (!m_strokes.isEmpty() && m_strokes.last().text.endsWith(QLatin1Char('+')))
        m_strokes.last().text.chop(1);
}

void Sequence::removeLast()
{
    if (!m_strokes.isEmpty())
        m_strokes.removeLast();
}

// ---- Keys -------------------------------------------------------------------------

KeyEntry keyEntry(int qtKey, const KeyLookup &lookup)
{
    switch (qtKey) {
    case kShift: return {QStringLiteral("16777248:56"), modifierText(kShift), true};
    case kControl: return {QStringLiteral("16777250:55"), modifierText(kMeta), true};
    case kMeta: return {QStringLiteral("16777249:59"), modifierText(kControl), true};
    case kAlt: return {QStringLiteral("16777251:58"), modifierText(kAlt), true};
    case kCapsLock: return {QStringLiteral("16777252:57"), ordinaryKeyText(kCapsLock), false};
    default: break;
    }
    const QByteArray native = QKeySequence(qtKey).toString(QKeySequence::NativeText).toLocal8Bit();
    const int answer = lookup ? lookup(native) : -1;
    int vk;
    // The order matters: a looked-up 0 is replaced even for Space, which otherwise gets 49
    // whatever the lookup says. Without a lookup, or when it finds nothing, the converted Qt key
    // is used, and a 0 from there stays 0.
    if (answer == 0)
        vk = 170;
    else if (qtKey == Qt::Key_Space)
        vk = 49;
    else if (answer == -1)
        vk = QtKeyCode2MacKeyCode(static_cast<unsigned long>(qtKey)) & 0xFFFF;
    else
        vk = answer;
    return {QStringLiteral("%1:%2").arg(qtKey).arg(vk), ordinaryKeyText(qtKey), false};
}

QString strokeText(const QString &codes)
{
    // Special entries are matched as whole strings first, so "4368:4368" becomes MouseWheelUp. The
    // same keys in another order do not match and are spelled out one by one.
    for (const Special &s : specials())
        if (codes == QLatin1String(s.codes))
            return QString::fromLatin1(s.text);
    QString text;
    for (const QString &item : codes.split(QLatin1Char('+'))) {
        const int key = item.section(QLatin1Char(':'), 0, 0).toInt();
        text += isModifierKey(key) ? modifierText(key) : ordinaryKeyText(key);
    }
    // Modifiers alone leave a "+" at the end: "16777248:56" gives "Shift+", shown as "Shift".
    if (text.endsWith(QLatin1Char('+')))
        text.chop(1);
    return text;
}

const QVector<Special> &specials()
{
    // The position is the entry's number for Recorder::special: 9 is F1, and an insertion shifts
    // all later ones. A "," in a text or code would upset the split in fromStored.
    static const QVector<Special> list = {
        {"Capture Screen", "16777250:55+16777248:56+53:23"},
        {"Copy Screen", "16777250:55+16777248:56+51:20"},
        {"Capture Selection", "16777250:55+16777248:56+52:21"},
        {"Hide/Show Dock", "16777251:58+16777250:55+68:2"},
        {"Middle Click", "4371:4371"},
        {"MouseWheelUp", "4368:4368"},
        {"MouseWheelDown", "4369:4369"},
        {"Command+H", "16777250:55+72:4"},
        {"F1", "16777264:122"},
        {"F2", "16777265:120"},
        {"F3", "16777266:99"},
        {"F4", "16777267:118"},
        {"F5", "16777268:96"},
        {"F6", "16777269:97"},
        {"F7", "16777270:98"},
        {"F8", "16777271:100"},
        {"F9", "16777272:101"},
        {"F10", "16777273:109"},
        {"F11", "16777274:103"},
        {"F12", "16777275:111"},
        {"F13", "16777276:105"},
        {"F14", "16777277:107"},
        {"F15", "16777278:113"},
        {"F16", "16777279:106"},
        {"F17", "16777280:64"},
        {"F18", "16777281:79"},
        {"F19", "16777282:80"},
        {"VolumeUp", "4372:4372"},
        {"VolumeDown", "4373:4373"},
        {"BrightnessUp", "4374:4374"},
        {"BrightnessDown", "4375:4375"},
    };
    return list;
}

// ---- Recorder ---------------------------------------------------------------------

bool Recorder::record(Field field, const QString &text, const QString &codes, bool modifier)
{
    if (!sequence(field).add(text, codes, m_bModifierPending))
        return false;
    // After Shift and Z the flag is off, so a further key starts its own stroke even with Shift
    // still down.
    m_bModifierPending = modifier;
    return true;
}

bool Recorder::press(Field field, int qtKey, const KeyLookup &lookup)
{
    const KeyEntry entry = keyEntry(qtKey, lookup);
    return record(field, entry.text, entry.codes, entry.modifier);
}

void Recorder::release(Field field, int qtKey)
{
    // The flag protects a real "+" key: after Shift and "+" it is already off, so "Shift++" keeps
    // its last character.
    if (isModifierKey(qtKey) && m_bModifierPending) {
        sequence(field).closeChord();
        m_bModifierPending = false;
    }
}

bool Recorder::special(Field field, int index)
{
    if (index < 1 || index > specials().size())
        return false;
    const Special &s = specials()[index - 1];
    return record(field, QString::fromLatin1(s.text), QString::fromLatin1(s.codes), false);
}

void Recorder::load(const QString &leftText, const QString &rightText, const QString &leftCodes,
                    const QString &rightCodes)
{
    m_left = Sequence::fromStored(leftText, leftCodes);
    m_right = Sequence::fromStored(rightText, rightCodes);
    // A flag left on would make the next key join the last loaded stroke.
    m_bModifierPending = false;
}

} // namespace quill::dialkeys
