/*
 * Takes assignment strings apart into fields, chords and codes, builds the texts shown for them,
 * and puts such strings into fixed byte fields. A stored field passes through readField and
 * fields; displayName and remoteItemLabel then pick entries by position, chosen by the function
 * id. Stored texts keep the design's modifier words, and the change to this system's key names
 * happens only on the way to the screen. The functions keep no changing state of their own;
 * translated words come from CGlobalData and key names from the platform layer.
 */
#include "agent/store/AssignmentData.h"

#include "agent/store/GlobalData.h"
#include "platform/KeyNames.h"

#include <QDebug>

#include <cstring>

namespace quill::assignment {

namespace {

// Lets displayName ask for a field by number without checking the count first: in "2|name", field
// 2 reads as empty instead of running past the list.
QString fieldAt(const QStringList &f, int i)
{
    return i < f.size() ? f.at(i) : QString();
}

// A key stroke's keys text is shown whole only while it is short.
constexpr int kShortKeysText = 16;

} // namespace

QString readField(const char *field, size_t size)
{
    if (!field)
        return QString();
    return QString::fromUtf8(field, int(strnlen(field, size)));
}

QStringList fields(const QString &data)
{
    // Empty data still gives one empty field, not an empty list, so a size check on the result has
    // to compare with the form's field count and not with 0.
    return data.split(QLatin1Char('|'), Qt::KeepEmptyParts);
}

int formTag(const QStringList &f)
{
    return f.isEmpty() ? 0 : f.first().toInt();
}

KeyChord readChord(const QString &chord)
{
    KeyChord keys;
    const QVector<QStringRef> items = chord.splitRef(QLatin1Char('+'), Qt::KeepEmptyParts);
    for (const QStringRef &item : items) {
        const QVector<QStringRef> parts = item.split(QLatin1Char(':'), Qt::KeepEmptyParts);
        // "75:40+9+76:37" gives two keys: "9" has one part and is dropped. An empty chord is one
        // empty item, dropped the same way, so it comes back as a chord without keys and
        // readChords keeps its place in the list.
        if (parts.size() != 2)
            continue;
        keys.append({int(parts.at(0).toUInt()), uint16_t(parts.at(1).toUInt())});
    }
    return keys;
}

QVector<KeyChord> readChords(const QString &codes)
{
    QVector<KeyChord> chords;
    for (const QString &chord : codes.split(QLatin1Char(','), Qt::KeepEmptyParts))
        chords.append(readChord(chord));
    return chords;
}

QVector<short> readModifierCodes(const QString &codes)
{
    QVector<short> list;
    // An empty field gives one code 0, not an empty list, since the split keeps its single empty
    // part.
    for (const QString &code : codes.split(QLatin1Char('+'), Qt::KeepEmptyParts))
        list.append(short(code.toInt()));
    return list;
}

QString shownName(const QString &name)
{
    return CGlobalData::CustomNameText(name);
}

QString modifierText(int code)
{
    switch (code) {
    case kModifierCommand:
        return platform::localModifierName(QStringLiteral("Command"));
    case kModifierOption:
        return platform::localModifierName(QStringLiteral("Option"));
    case kModifierControl:
        return platform::localModifierName(QStringLiteral("Control"));
    default:
        return CGlobalData::LanguageText(QStringLiteral("Actions.%1").arg(300 + code));
    }
}

QString functionText(int id)
{
    // The single modifier keys name the key this system's keyboards print.
    if (id == 300 + kModifierCommand || id == 300 + kModifierOption || id == 300 + kModifierControl)
        return modifierText(id - 300);
    return CGlobalData::LanguageText(QStringLiteral("Actions.%1").arg(id));
}

// i is the read position in the stored text, and each turn of the outer loop handles one stroke.
// "Command+Option+k,Shift" first gives the local names of Command and Option, each with its "+",
// then hands "k" to localKeyName, copies the "," and goes on with "Shift". Each turn either steps
// over a separator or reaches the end, so the loop finishes on any text.
QString shownKeysText(const QString &stored)
{
    static const QLatin1String kModifierWords[] = {QLatin1String("Shift"), QLatin1String("Control"),
                                                   QLatin1String("Command"), QLatin1String("Option")};
    QString shown;
    const int n = stored.size();
    int i = 0;
    while (i < n) {
        // One stroke: modifier words each followed by "+", then the key's
        // own text up to the next ",". A modifier alone has no "+".
        bool afterModifier = false;
        for (bool more = true; more && i < n;) {
            more = false;
            for (const QLatin1String &word : kModifierWords) {
                const int end = i + word.size();
                if (!stored.midRef(i, word.size()).startsWith(word))
                    continue;
                const bool joined = end < n && stored.at(end) == QLatin1Char('+');
                // A word counts as a modifier only when "+", "," or the end follows. A longer key
                // name that merely begins with such a word is left whole for localKeyName.
                if (!joined && end < n && stored.at(end) != QLatin1Char(','))
                    continue;
                shown += platform::localModifierName(word);
                i = end;
                if (joined) {
                    shown += QLatin1Char('+');
                    ++i;
                    afterModifier = true;
                    more = true;
                }
                break;
            }
        }
        // The "," key itself follows a modifier, or stands alone before a
        // separator or the end.
        int keyEnd = stored.indexOf(QLatin1Char(','), i);
        // In "Command+,,Option+k" the comma at 8 follows a modifier, so it is the key, and the
        // search from 9 finds the real separator. In "Command,k" the comma at 7 follows a lone
        // modifier and stays a separator, with an empty key text before it. Testing i + 1 == n
        // first keeps at(i + 1) inside the text.
        if (keyEnd == i && (afterModifier || i + 1 == n || stored.at(i + 1) == QLatin1Char(',')))
            keyEnd = i + 1 < n ? stored.indexOf(QLatin1Char(','), i + 1) : -1;
        if (keyEnd < 0)
            keyEnd = n;
        shown += platform::localKeyName(stored.mid(i, keyEnd - i));
        i = keyEnd;
        if (i < n) {
            shown += QLatin1Char(',');
            ++i;
        }
    }
    return shown;
}

QString displayName(int16_t id, const QString &data)
{
    const QStringList f = fields(data);
    if (id == kKeyStrokeForm) {
        const QString name = fieldAt(f, 1);
        if (!name.isEmpty())
            return shownName(name);
        const QString keys = shownKeysText(fieldAt(f, 2));
        return keys.size() < kShortKeysText ? keys : keys.left(kShortKeysText - 1);
    }
    if (id == kModifiersForm) {
        // Without escaping, an extra "|" would move the codes away from field 2, so any other
        // field count gives an empty name.
        if (f.size() != kModifiersFields)
            return QString();
        QStringList names;
        for (short code : readModifierCodes(f.at(2)))
            names << modifierText(code);
        return names.join(QLatin1Char('+'));
    }
    if (id == kRunApplicationId)
        return fieldAt(f, 2);
    return QString();
}

QString remoteItemLabel(const tagKeyNode &node)
{
    const QString data = readField(node);
    if (data.isEmpty()) {
        int id = node.Actid;
        if (id == 602)
            id = 607;
        else if (id == 605)
            id = 608;
        return CGlobalData::LanguageText(QStringLiteral("Actions_break.%1").arg(id));
    }
    const QStringList f = fields(data);
    // Guards the f.at(1) and f.at(2) below, which must not be reached with fewer fields. Extra
    // fields are allowed here, unlike in displayName.
    if (f.size() < 3)
        return QString();
    if (node.Actid == kModifiersForm) {
        // Named afresh in the current language, as the remote page names them.
        QStringList names;
        for (short code : readModifierCodes(f.at(2)))
            names << modifierText(code);
        const QString joined = names.join(QLatin1Char('+'));
        // Field 1 holds the texts as they were stored, perhaps in another language; it stands in
        // when, for example, a single code has an empty text.
        return joined.isEmpty() ? f.at(1) : joined;
    }
    return node.Actid == kRunApplicationId ? f.at(2) : f.at(1);
}

bool writeField(char *field, size_t size, const QString &data)
{
    if (!field || size == 0)
        return false;
    const QByteArray bytes = data.toUtf8();
    // Equal length is refused too, because the NUL needs a byte: a field of 2,560 bytes takes at
    // most 2,559 bytes of text. The count is of UTF-8 bytes, not characters.
    if (size_t(bytes.size()) >= size) {
        qWarning("Assignment data of %d bytes does not fit a field of %zu bytes; not stored",
                 int(bytes.size()), size);
        return false;
    }
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
    // At least one byte is left after the check above, so this also writes the NUL, and nothing of
    // a longer earlier string stays behind it.
    std::memset(field + bytes.size(), 0, size - size_t(bytes.size()));
    return true;
}

} // namespace quill::assignment
