#include "platform/SystemInfo.h"

#include <QStringList>
#include <QSysInfo>

namespace quill::platform {

QString systemName()
{
    return QStringLiteral("Linux");
}

QString systemDescription()
{
    QStringList parts{systemName() + QLatin1Char(' ') + QSysInfo::kernelVersion()};
    // Qt reads the distribution from os-release; a system without one has
    // only its kernel to name.
    if (QSysInfo::productType() != QLatin1String("unknown"))
        parts << QSysInfo::prettyProductName();
    parts << QSysInfo::currentCpuArchitecture();
    return parts.join(QStringLiteral(", "));
}

} // namespace quill::platform
