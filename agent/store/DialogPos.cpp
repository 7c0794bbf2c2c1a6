/*
 * Reads and writes values of dialogpos.ini in the settings folder, building the path afresh for
 * each call; the number readers give 0 for what is missing or is no number.
 */
#include "agent/store/DialogPos.h"

#include "platform/IniFile.h"
#include "platform/PrivateFolders.h"

#include <QFileInfo>

#include <cmath>

namespace quill::dialogpos {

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
    return ini::ReadValue(Path(), group, key, fallback);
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
    // Text such as "inf" or "nan" converts with ok set, so isfinite is needed to keep those values
    // from the callers.
    return ok && std::isfinite(value) ? value : 0.0f;
}

bool Write(const QString &group, const Values &values)
{
    return ini::WriteValues(Path(), group, values);
}

} // namespace quill::dialogpos
