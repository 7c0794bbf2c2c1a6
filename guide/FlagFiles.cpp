#include "guide/FlagFiles.h"

#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QDebug>
#include <QFile>

namespace quill::guide {

namespace {

const QString kGuide = QStringLiteral("guide");

// Anyone may write these files: only a number, or a text that is one whole,
// counts.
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

QString installedFlagFile()
{
    return platform::systemPath(QStringLiteral("/Applications/Quillmere/.guide/com.quillmere.config.plist"));
}

QString runFlagFile()
{
    return platform::systemPath(QStringLiteral("/Applications/Quillmere/.guide/com.quillmere.config_run.plist"));
}

bool EnsureRunFlagFile()
{
    const QString run = runFlagFile();
    if (QFile::exists(run))
        return true;
    if (!QFile::copy(installedFlagFile(), run)) {
        qWarning() << "The run flag file" << run << "cannot be made from the installed one";
        return false;
    }
    return true;
}

qlonglong RunFlagValue(const QString &key)
{
    const QString run = runFlagFile();
    if (!QFile::exists(run))
        return 0;
    QVariantMap flags;
    if (!platform::readPropertyList(run, flags))
        return 0;
    return integerValue(flags.value(key));
}

bool SaveGuideOpenConfig(int layout)
{
    if (!QFile::exists(installedFlagFile())) {
        qWarning() << "No installed flag file" << installedFlagFile() << "; the first run is not marked";
        return false;
    }
    if (!EnsureRunFlagFile())
        return false;
    const QString run = runFlagFile();
    QVariantMap flags;
    if (!platform::readPropertyList(run, flags))
        return false;
    if (integerValue(flags.value(kGuide)) < 0)
        return false;
    flags.insert(kGuide, qlonglong(1));
    flags.insert(QStringLiteral("KeyBoard"), qlonglong(layout));
    return platform::writePropertyList(run, flags);
}

bool ResetGuideFlag()
{
    const QString run = runFlagFile();
    QVariantMap flags;
    if (!QFile::exists(run) || !platform::readPropertyList(run, flags))
        return false;
    flags.insert(kGuide, qlonglong(0));
    return platform::writePropertyList(run, flags);
}

} // namespace quill::guide
