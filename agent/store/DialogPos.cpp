#include "agent/store/DialogPos.h"

#include "platform/Paths.h"
#include "platform/PrivateFolders.h"
#include "platform/SmallFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cmath>

namespace quill::dialogpos {

namespace {

QString fullKey(const QString &group, const QString &key)
{
    return QStringLiteral("/%1/%2").arg(group, key);
}

bool createWithGroup(const QString &path, const QString &group)
{
    if (QFileInfo::exists(path))
        return true;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Text)) {
        qWarning("dialogpos.ini: cannot create %s", qPrintable(path));
        return false;
    }
    file.write(QStringLiteral("[%1]").arg(group).toUtf8());
    return true;
}

} // namespace

QString Path()
{
    return platform::settingsFolder() + QStringLiteral("/dialogpos.ini");
}

bool Exists()
{
    return QFileInfo::exists(Path());
}

QVariant Read(const QString &group, const QString &key, const QVariant &fallback)
{
    // Read only when it is a small regular file (no link, pipe or device).
    QByteArray checked;
    if (!Exists() || !platform::readSmallFile(Path(), checked))
        return fallback;
    QSettings settings(Path(), QSettings::IniFormat);
    return settings.value(fullKey(group, key), fallback);
}

int ReadInt(const QString &group, const QString &key)
{
    bool ok = false;
    const int value = Read(group, key).toInt(&ok);
    return ok ? value : 0;
}

float ReadFloat(const QString &group, const QString &key)
{
    bool ok = false;
    const float value = Read(group, key).toFloat(&ok);
    return ok && std::isfinite(value) ? value : 0.0f;
}

bool Write(const QString &group, const Values &values)
{
    const QString path = Path();
    // QSettings would write through a link standing in the file's place.
    if (QFileInfo(path).isSymLink()) {
        qWarning("dialogpos.ini: %s is a link; not written", qPrintable(path));
        return false;
    }
    if (!createWithGroup(path, group))
        return false;
    // QSettings writes the file back through a QSaveFile, so a crash leaves
    // the old file whole.
    QSettings settings(path, QSettings::IniFormat);
    for (const auto &value : values)
        settings.setValue(fullKey(group, value.first), value.second);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        qWarning("dialogpos.ini: writing group %s to %s failed", qPrintable(group), qPrintable(path));
        return false;
    }
    return true;
}

} // namespace quill::dialogpos
