#include "platform/IniFile.h"

#include "platform/SmallFiles.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <cctype>

namespace quill::ini {

namespace {

// The text's lines, split at '\n' (a '\r' before it goes with the line's
// trailing space).
QList<QByteArray> splitLines(const QByteArray &text)
{
    return text.isEmpty() ? QList<QByteArray>() : text.split('\n');
}

bool isGroupLine(const QByteArray &trimmed)
{
    return trimmed.startsWith('[') && trimmed.indexOf(']') > 0;
}

QByteArray groupOf(const QByteArray &trimmed)
{
    return trimmed.mid(1, trimmed.indexOf(']') - 1);
}

// The key and the raw value of an entry line; false for a blank line, a
// comment or a group line.
bool entryOf(const QByteArray &trimmed, QByteArray &key, QByteArray &value)
{
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#') || isGroupLine(trimmed))
        return false;
    const int equals = trimmed.indexOf('=');
    if (equals <= 0)
        return false;
    key = trimmed.left(equals).trimmed();
    value = trimmed.mid(equals + 1).trimmed();
    return true;
}

// Walks the lines of `group`: calls `entry` with each entry line's index,
// key and value. Returns the index after the group's last line that is
// neither blank nor a comment, -1 when the group is missing.
template <typename Entry>
int walkGroup(const QList<QByteArray> &lines, const QByteArray &group, Entry entry)
{
    int end = -1;
    bool inside = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = lines[i].trimmed();
        if (isGroupLine(trimmed)) {
            inside = groupOf(trimmed) == group;
            if (inside)
                end = i + 1;
            continue;
        }
        QByteArray key, value;
        if (inside && entryOf(trimmed, key, value)) {
            entry(i, key, value);
            end = i + 1;
        }
    }
    return end;
}

// QSettings' reading of a value: quoted parts, backslash escapes (octal and
// hexadecimal too), a ';' outside quotes ends the value, a ',' outside
// quotes separates the items of a list. Bytes outside escapes are Latin-1,
// as QSettings reads a file without a codec.
QVariant unescaped(const QByteArray &raw)
{
    QStringList items;
    QString current;
    int kept = 0; // the length of `current` without trailing unquoted spaces
    bool quoted = false;
    for (int i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
            kept = current.size();
            continue;
        }
        if (!quoted && c == ';')
            break;
        if (!quoted && c == ',') {
            items << current.left(kept);
            current.clear();
            kept = 0;
            while (i + 1 < raw.size() && (raw[i + 1] == ' ' || raw[i + 1] == '\t'))
                ++i;
            continue;
        }
        if (c == '\\' && i + 1 < raw.size()) {
            const char e = raw[++i];
            uint code = 0;
            switch (e) {
            case 'a': current += QLatin1Char('\a'); break;
            case 'b': current += QLatin1Char('\b'); break;
            case 'f': current += QLatin1Char('\f'); break;
            case 'n': current += QLatin1Char('\n'); break;
            case 'r': current += QLatin1Char('\r'); break;
            case 't': current += QLatin1Char('\t'); break;
            case 'v': current += QLatin1Char('\v'); break;
            case 'x':
                while (i + 1 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])))
                    code = code * 16 + uint(QByteArray(1, raw[++i]).toUInt(nullptr, 16));
                current += QChar(char16_t(code));
                break;
            default:
                if (e >= '0' && e <= '7') {
                    code = uint(e - '0');
                    while (i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7')
                        code = code * 8 + uint(raw[++i] - '0');
                    current += QChar(char16_t(code));
                } else {
                    current += QLatin1Char(e);
                }
            }
            kept = current.size();
            continue;
        }
        current += QLatin1Char(c);
        if (quoted || (c != ' ' && c != '\t'))
            kept = current.size();
    }
    items << current.left(kept);
    if (items.size() > 1)
        return items;
    // QSettings' own encodings of what is not a text.
    const QString text = items.front();
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    if (text == QLatin1String("@Invalid()"))
        return QVariant();
    if (text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return text.mid(11, text.size() - 12).toLatin1();
        if (text.startsWith(QLatin1String("@Variant("))) {
            QByteArray bytes = text.mid(9, text.size() - 10).toLatin1();
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            stream.setVersion(QDataStream::Qt_4_0);
            QVariant value;
            stream >> value;
            return stream.status() == QDataStream::Ok ? value : QVariant();
        }
    }
    return text;
}

// QSettings' writing of a text: quoted where a ';', ',' or '=' or a space at
// either end would change how it reads; backslash escapes for quotes,
// backslashes, control characters and everything outside ASCII, and for a
// hexadecimal digit after a hexadecimal escape.
QByteArray escaped(const QString &text)
{
    QByteArray out;
    bool quote = false;
    bool escapeNextIfDigit = false;
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        if (c == ';' || c == ',' || c == '=')
            quote = true;
        if (escapeNextIfDigit && c < 128 && std::isxdigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
        case '\0': out += "\\0"; escapeNextIfDigit = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F || c >= 0x7F) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeNextIfDigit = true;
            } else {
                out += char(c);
            }
        }
    }
    if (quote || out.startsWith(' ') || out.endsWith(' '))
        out = '"' + out + '"';
    return out;
}

// A value as an entry's text. Numbers are written as their text, floats
// too (which QSettings would write as a binary @Variant): every reader here
// takes a number from its text.
QByteArray encoded(const QVariant &value)
{
    if (!value.isValid())
        return "@Invalid()";
    QString text = value.toString();
    if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    return escaped(text);
}

} // namespace

QVariant Value(const QByteArray &text, const QString &group, const QString &key)
{
    const QByteArray wanted = key.toUtf8();
    QVariant found;
    walkGroup(splitLines(text), group.toUtf8(), [&](int, const QByteArray &k, const QByteArray &value) {
        if (k == wanted)
            found = unescaped(value);
    });
    return found;
}

QByteArray WithValues(const QByteArray &text, const QString &group, const Values &values)
{
    QList<QByteArray> lines = splitLines(text);
    const QByteArray name = group.toUtf8();
    const auto nothing = [](int, const QByteArray &, const QByteArray &) {};
    if (walkGroup(lines, name, nothing) < 0) {
        // A blank line before a new group, as QSettings writes them; a new
        // file starts with the group's line.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QByteArray();
        lines << '[' + name + ']';
    }
    for (const auto &value : values) {
        const QByteArray key = value.first.toUtf8();
        const QByteArray line = key + '=' + encoded(value.second);
        int at = -1;
        const int end = walkGroup(lines, name, [&](int i, const QByteArray &k, const QByteArray &) {
            if (k == key)
                at = i;
        });
        if (at >= 0)
            lines[at] = line;
        else
            lines.insert(end, line);
    }
    return lines.join('\n');
}

QVariant ReadValue(const QString &path, const QString &group, const QString &key, const QVariant &fallback)
{
    QByteArray text;
    if (!platform::readSmallFile(path, text))
        return fallback;
    const QVariant value = Value(text, group, key);
    return value.isValid() ? value : fallback;
}

QString ProgramSettingsPath()
{
    return QSettings().fileName();
}

bool WriteValues(const QString &path, const QString &group, const Values &values)
{
    QByteArray text;
    const QFileInfo file(path);
    if (file.exists() || file.isSymLink()) {
        if (!platform::readSmallFile(path, text))
            return false; // said by the reader
    } else if (!QDir().mkpath(file.absolutePath())) {
        qWarning("%s not written: its folder cannot be made", qUtf8Printable(path));
        return false;
    }
    return platform::writeSmallFile(path, WithValues(text, group, values));
}

} // namespace quill::ini
