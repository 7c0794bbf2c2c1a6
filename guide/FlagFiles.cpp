#include "guide/FlagFiles.h"

#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QDebug>
#include <QFile>

namespace quill::guide {

QString installedFlagFile()
{
    return platform::systemPath(QStringLiteral("/Applications/Quillmere/.guide/com.quillmere.config.plist"));
}

QString runFlagFile()
{
    return platform::systemPath(QStringLiteral("/Applications/Quillmere/.guide/com.quillmere.config_run.plist"));
}

bool SaveGuideOpenConfig(int layout)
{
    const QString installed = installedFlagFile();
    const QString run = runFlagFile();
    if (!QFile::exists(installed)) {
        qWarning() << "No installed flag file" << installed << "; the first run is not marked";
        return false;
    }
    if (!QFile::exists(run) && !QFile::copy(installed, run)) {
        qWarning() << "The run flag file" << run << "cannot be made";
        return false;
    }
    QVariantMap flags;
    if (!platform::readPropertyList(run, flags))
        return false;
    if (flags.value(QStringLiteral("guide")).toLongLong() < 0)
        return false;
    flags.insert(QStringLiteral("guide"), qlonglong(1));
    flags.insert(QStringLiteral("KeyBoard"), qlonglong(layout));
    return platform::writePropertyList(run, flags);
}

} // namespace quill::guide
