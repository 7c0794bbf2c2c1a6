#include "platform/DesktopEntries.h"

#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

namespace quill::platform {

namespace {

// An entry is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxEntryBytes = 1 << 20;

// The first word of an Exec value, with the double quotes of the desktop-entry format
// and backslash escapes undone.
QString firstWord(const QString &exec)
{
    QString word;
    bool quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char('\\') && quoted && i + 1 < exec.size()) {
            word += exec.at(++i);
        } else if (c.isSpace() && !quoted) {
            if (!word.isEmpty())
                break;
        } else {
            word += c;
        }
    }
    return word;
}

} // namespace

QStringList applicationFolders()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = homePath() + QStringLiteral("/.local/share");
    return {data + QStringLiteral("/applications"), QStringLiteral("/usr/share/applications")};
}

QString desktopEntryExecutable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntryBytes) {
        qWarning() << "desktop entry" << path << "cannot be read";
        return QString();
    }
    const QList<QByteArray> lines = file.read(kMaxEntryBytes).split('\n');
    bool inEntry = false;
    QString exec;
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1String("Exec"))) {
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0 && line.leftRef(eq).trimmed() == QLatin1String("Exec")) {
                exec = line.mid(eq + 1).trimmed();
                break;
            }
        }
    }
    QString program = firstWord(exec);
    if (!program.isEmpty() && !program.startsWith(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    const QFileInfo info(program);
    if (program.isEmpty() || !info.isFile() || !info.isExecutable()) {
        qWarning() << "desktop entry" << path << "names no program that can be found:" << exec;
        return QString();
    }
    return info.absoluteFilePath();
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
