#include "guide/FlagFiles.h"

#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/SmallFiles.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace quill::guide {

namespace {

const QString kGuide = QStringLiteral("guide");

// The user may edit these files by hand: only a number, or a text that is
// one whole, counts.
qlonglong integerValue(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return qlonglong(value.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const qlonglong n = value.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    default:
        return 0;
    }
}

} // namespace

namespace {
const QString kInstalledName = QStringLiteral("com.quillmere.config.plist");
const QString kRunName = QStringLiteral("com.quillmere.config_run.plist");
} // namespace

QString installedFlagFile()
{
    return platform::installedFlagPath(kInstalledName);
}

QString runFlagFile()
{
    return platform::userFlagPath(kRunName);
}

bool EnsureRunFlagFile()
{
    if (QFileInfo::exists(runFlagFile()))
        return true;
    // The installed file is read as a small file, never through a link, and
    // its bytes are put in place as they are; a failure says why in one line.
    const QString folder = QFileInfo(runFlagFile()).path();
    if (!QDir().mkpath(folder)) {
        qWarning() << "The run flag file" << runFlagFile() << "cannot be made: its folder cannot be made";
        return false;
    }
    return platform::copySmallFile(installedFlagFile(), runFlagFile());
}

qlonglong RunFlagValue(const QString &key)
{
    QVariantMap flags;
    if (!platform::readFlagFile(kRunName, flags))
        return 0;
    return integerValue(flags.value(key));
}

bool SaveGuideOpenConfig(int layout)
{
    if (!QFileInfo::exists(installedFlagFile())) {
        qWarning() << "No installed flag file" << installedFlagFile() << "; the first run is not marked";
        return false;
    }
    if (!EnsureRunFlagFile())
        return false;
    QVariantMap flags;
    if (!platform::readPropertyList(runFlagFile(), flags))
        return false;
    if (RunFlagValue(kGuide) < 0)
        return false;
    flags.insert(kGuide, qlonglong(1));
    flags.insert(QStringLiteral("KeyBoard"), qlonglong(layout));
    return platform::writeFlagFile(kRunName, flags);
}

bool ResetGuideFlag()
{
    QVariantMap flags;
    if (!QFileInfo::exists(runFlagFile()) || !platform::readPropertyList(runFlagFile(), flags))
        return false;
    flags.insert(kGuide, qlonglong(0));
    return platform::writeFlagFile(kRunName, flags);
}

} // namespace quill::guide
