// Per-application defaults: the files of the apps folder, read into
// CGlobalData::PreDefaultAppMap and copied into new profiles.
// Not built yet: no defaults are found.

#include "agent/store/XMLHelp.h"

namespace quill {

QString XMLHelp::ConvertApplicationNameToConfigName(const QString &name)
{
    return name;
}

bool XMLHelp::FindCopyDefaultTabeltConfig(const QString &, const QString &, tagAppTabletConfigNode *, bool)
{
    return false;
}

bool XMLHelp::FindCopyDefaultRemoteConfig(const QString &, const QString &, tagRemoteAppConfigNode *)
{
    return false;
}

bool XMLHelp::LoadDefaultAppConfig()
{
    return false;
}

} // namespace quill
