#include "platform/DesktopEntries.h"

#include "platform/Paths.h"
#include "platform/SmallFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

namespace quill::platform {

namespace {

// An entry is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

// The escapes every string value of an entry may hold. Any other backslash
// stays, for the Exec line's own quoting to read.
QString undoStringEscapes(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(i + 1);
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += c; out += next; break;
        }
        ++i;
    }
    return out;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The value of `key` in the [Desktop Entry] group (its untranslated one).
QString entryValue(const QList<QByteArray> &lines, const char *key)
{
    bool inEntry = false;
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || line.startsWith('#'))
            continue;
        const int eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed() == key)
            return QString::fromUtf8(line.mid(eq + 1).trimmed());
    }
    return QString();
}

// A bare program name in PATH's absolute folders; a relative folder there
// would make the answer depend on where the caller happens to stand.
QString findInPath(const QString &name)
{
    const QStringList folders = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        if (!folder.startsWith(QLatin1Char('/')))
            continue;
        const QFileInfo info(folder + QLatin1Char('/') + name);
        if (info.isFile() && info.isExecutable())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return QString();
}

} // namespace

QStringList applicationFolders()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = homePath() + QStringLiteral("/.local/share");
    return {data + QStringLiteral("/applications"), QStringLiteral("/usr/share/applications")};
}

bool execArguments(const QString &exec, const ExecFields &fields, QStringList &arguments)
{
    const QString line = undoStringEscapes(exec);
    QStringList out;
    QString word;
    bool inWord = false;   // something, even "", began a word
    bool quoted = false;   // inside double quotes
    bool wasQuoted = false; // the word holds a quoted part: "" is a word
    auto endWord = [&] {
        if (inWord && (!word.isEmpty() || wasQuoted))
            out << word;
        word.clear();
        inWord = wasQuoted = false;
    };
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < line.size()
                       && QStringLiteral("\"`$\\").contains(line.at(i + 1))) {
                word += line.at(++i);
            } else {
                word += c;
            }
            continue;
        }
        if (isBlank(c)) {
            endWord();
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('"')) {
            quoted = wasQuoted = true;
            continue;
        }
        if (c != QLatin1Char('%') || i + 1 == line.size()) {
            word += c;
            continue;
        }
        const QChar code = line.at(++i);
        switch (code.unicode()) {
        case '%': word += QLatin1Char('%'); break;
        case 'c': word += fields.name; break;
        case 'k': word += fields.entryPath; break;
        case 'i':
            // The icon is two words of its own, and only where %i stands alone.
            if (word.isEmpty() && !wasQuoted && (i + 1 == line.size() || isBlank(line.at(i + 1)))
                && !fields.icon.isEmpty()) {
                out << QStringLiteral("--icon") << fields.icon;
                inWord = false;
            }
            break;
        default:
            // %f %F %u %U: no files are handed over; the deprecated codes
            // and unknown ones mean nothing.
            break;
        }
    }
    if (quoted) {
        qWarning("Exec line %s refused: a quote is not closed", qUtf8Printable(exec));
        return false;
    }
    endWord();
    if (out.isEmpty()) {
        qWarning("Exec line \"%s\" names no program", qUtf8Printable(exec));
        return false;
    }
    arguments = out;
    return true;
}

bool desktopEntryCommand(const QString &path, DesktopCommand &command)
{
    QByteArray bytes;
    if (!readSmallFile(path, bytes, kMaxEntryBytes)) {
        // The reader has said why, except for a file that is not there.
        if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
            qWarning("Desktop entry %s does not exist", qUtf8Printable(path));
        return false;
    }
    const QList<QByteArray> lines = bytes.split('\n');
    const QString exec = entryValue(lines, "Exec");
    if (exec.isEmpty()) {
        qWarning("Desktop entry %s starts nothing: no Exec line in its [Desktop Entry] group", qUtf8Printable(path));
        return false;
    }
    const ExecFields fields{undoStringEscapes(entryValue(lines, "Icon")), undoStringEscapes(entryValue(lines, "Name")),
                            QFileInfo(path).absoluteFilePath()};
    QStringList words;
    if (!execArguments(exec, fields, words))
        return false;
    QString program = words.takeFirst();
    if (program.startsWith(QLatin1Char('/'))) {
        const QFileInfo info(program);
        if (!info.isFile() || !info.isExecutable()) {
            qWarning("Desktop entry %s names %s, which is no program", qUtf8Printable(path), qUtf8Printable(program));
            return false;
        }
        program = QDir::cleanPath(program);
    } else if (program.contains(QLatin1Char('/'))) {
        qWarning("Desktop entry %s refused: its program %s is a relative path", qUtf8Printable(path),
                 qUtf8Printable(program));
        return false;
    } else {
        const QString found = findInPath(program);
        if (found.isEmpty()) {
            qWarning("Desktop entry %s names %s, which is not in PATH", qUtf8Printable(path), qUtf8Printable(program));
            return false;
        }
        program = found;
    }
    command.program = program;
    command.arguments = words;
    return true;
}

QString desktopEntryExecutable(const QString &path)
{
    DesktopCommand command;
    return desktopEntryCommand(path, command) ? command.program : QString();
}

QString chosenApplication(const QString &path)
{
    if (path.isEmpty())
        return path;
    if (path.endsWith(QLatin1String(".desktop")))
        return desktopEntryExecutable(path);
    const QFileInfo info(path);
    if (info.isFile() && info.isExecutable())
        return info.absoluteFilePath();
    // Our own programs are bundle folders.
    if (info.isDir() && path.endsWith(QLatin1String(".app")))
        return path;
    qWarning() << "chosen file" << path << "is no application";
    return QString();
}

} // namespace quill::platform
