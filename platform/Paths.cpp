#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace quill::platform {

namespace {

QString withoutTrailingSlashes(QString root)
{
    while (root.endsWith('/'))
        root.chop(1);
    return root;
}

// The running program's own file, links resolved; read once, it does not move.
const QString &ownExecutable()
{
    static const QString exe = [] {
        const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        return self.isEmpty() ? QCoreApplication::applicationFilePath() : self;
    }();
    return exe;
}

} // namespace

QString installRootOf(const QString &executablePath)
{
    if (!executablePath.startsWith('/'))
        return QString();
    // The last of the installation's own folders on the path, so that a root
    // which itself lies in a folder of that name stays whole.
    int at = executablePath.lastIndexOf(QLatin1String("/Applications/Quillmere/"));
    if (at < 0)
        at = executablePath.lastIndexOf(QLatin1String("/Library/"));
    // Only a program in a bundle is installed; a build tree may lie anywhere.
    if (at < 0 || executablePath.indexOf(QLatin1String(".app/Contents/MacOS/"), at) < 0)
        return QString();
    return at == 0 ? QStringLiteral("") : executablePath.left(at);
}

QString installRoot()
{
    const QString fromEnvironment = qEnvironmentVariable("QUILLMERE_ROOT");
    if (!fromEnvironment.isEmpty())
        return withoutTrailingSlashes(fromEnvironment);
    return installRootOf(ownExecutable());
}

bool locateInstallation(const char *program)
{
    if (!qEnvironmentVariable("QUILLMERE_ROOT").isEmpty() || !installRootOf(ownExecutable()).isNull())
        return true;
    // A program of a build tree runs outside any bundle; an installed one that
    // lies outside its layout would read and write another installation's
    // files under "/".
    if (!ownExecutable().contains(QLatin1String(".app/Contents/MacOS/")))
        return true;
    std::fprintf(stderr,
                 "%s cannot find its own files: %s lies in no Applications/Quillmere or Library folder of an "
                 "installation (QUILLMERE_ROOT names the install root)\n",
                 program, qUtf8Printable(ownExecutable()));
    return false;
}

QString systemPath(const QString &absolutePath)
{
    QString path = absolutePath.startsWith('/') ? absolutePath : '/' + absolutePath;
    return installRoot() + path;
}

QString homePath()
{
    QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

QString resolvePath(const QString &path)
{
    if (path == QLatin1String("~"))
        return homePath();
    if (path.startsWith(QLatin1String("~/")))
        return homePath() + path.mid(1);
    if (path.startsWith('/'))
        return systemPath(path);
    return path;
}

QString bundleExecutable(const QString &bundlePath)
{
    QString bundle = bundlePath;
    while (bundle.endsWith('/'))
        bundle.chop(1);
    QString name = QFileInfo(bundle).fileName();
    if (name.endsWith(QLatin1String(".app")))
        name.chop(4);
    return bundle + QStringLiteral("/Contents/MacOS/") + name;
}

QString bundleResources(const QString &bundlePath)
{
    QString bundle = bundlePath;
    while (bundle.endsWith('/'))
        bundle.chop(1);
    return bundle + QStringLiteral("/Contents/Resources");
}

QString currentBundle()
{
    QDir dir(QCoreApplication::applicationDirPath());
    if (dir.dirName() != QLatin1String("MacOS"))
        return QString();
    if (!dir.cdUp() || dir.dirName() != QLatin1String("Contents") || !dir.cdUp())
        return QString();
    return dir.path().endsWith(QLatin1String(".app")) ? dir.path() : QString();
}

QString currentResources()
{
    QString bundle = currentBundle();
    if (!bundle.isEmpty())
        return bundleResources(bundle);
    QString dir = qEnvironmentVariable("QUILLMERE_RESOURCES_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

} // namespace quill::platform
