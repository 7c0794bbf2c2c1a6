// Export and import of one remote profile (RemoteExportApp files).
// Not built yet: nothing is exported or imported.

#include "agent/store/XMLHelp.h"

namespace quill {

bool XMLHelp::ExportRemoteAPPConfig(tagRemote_XMLData *, tagRemoteAppConfigNode *, const QString &)
{
    return false;
}

bool XMLHelp::ImportRemoteAPPConfig(tagRemoteAppConfigNode *, const QString &)
{
    return false;
}

QString XMLHelp::GetSignalRemoteConfigPath(const QString &)
{
    return QString();
}

} // namespace quill
