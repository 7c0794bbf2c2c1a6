#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quill::platform {

QString installRoot()
{
    QString root = qEnvironmentVariable("QUILLMERE_ROOT");
    if (root.isEmpty())
        root = QStringLiteral("/");
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    return root == QLatin1String("/") ? QString() : root;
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
