/*
 * Works out picture names from a device type, and finds or checks profiles for the pen pages,
 * keeping no state of its own. The picture functions are plain mappings from numbers to strings.
 * The profile functions read the device's settings and the shared map of shipped defaults, and
 * change neither.
 */
#include "agent/pages/devices/PenPages.h"

#include "agent/devicelink/CTablet.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/pages/remote/RemotePageRules.h"
#include "agent/store/AssignmentData.h"
#include "agent/store/GlobalData.h"

namespace quill::pages {

QString PenPictureSuffix(int type)
{
    switch (type) {
    case 18:
        return QStringLiteral("12");
    case 19:
    case 20:
    case 48:
    case 50:
        return QStringLiteral("30");
    case 21:
        return QStringLiteral("15");
    default:
        return QString();
    }
}

// Types 16 and 17 count here although their suffix is empty: they use the names without a number.
bool HasPenPictures(int type)
{
    return (type >= 16 && type <= 21) || type == 48 || type == 50;
}

// Pen 1, part 0, type 21 gives "tpen_eraser15"; part -1 gives "tpen15". Any pen other than 1
// counts as "lpen".
QString PenPictureName(int pen, int part, int type)
{
    static const char *const parts[] = {"_eraser", "_mid", "_bottom", "_up"};
    QString name = pen == 1 ? QStringLiteral("tpen") : QStringLiteral("lpen");
    if (part >= 0 && part < 4)
        name += QLatin1String(parts[part]);
    return name + PenPictureSuffix(type);
}

bool PenDefaultProfile(tagAppTabletConfigNode *out, const tagAppTabletConfigNode *profile, CTablet *device)
{
    if (!out)
        return false;
    const QString path = profile ? assignment::readField(profile->path, sizeof profile->path) : QString();
    const QString name = remotepage::configName(DefaultProfileName(path)).toLower();
    // Looked up in lower case; an entry without a pen-tablet profile is passed over for the
    // device's own default.
    const auto found = CGlobalData::PreDefaultAppMap.constFind(name);
    if (found != CGlobalData::PreDefaultAppMap.constEnd() && *found && (*found)->pTablet) {
        *out = *(*found)->pTablet;
        return true;
    }
    tagTablet_XMLData *settings = device ? device->GetTabletXMLData() : nullptr;
    if (!settings)
        return false;
    *out = settings->DefaultAppConfig;
    return true;
}

// Compares addresses only and never reads through `profile`, so a pointer to a profile already
// freed may be passed.
bool ProfileHeldBy(const CTablet *device, const tagAppTabletConfigNode *profile)
{
    if (!device || !profile)
        return false;
    const tagTablet_XMLData *settings = const_cast<CTablet *>(device)->GetTabletXMLData();
    if (!settings)
        return false;
    if (profile == &settings->CommonAppConfig)
        return true;
    for (const TabletProfilePtr &own : settings->AppConfigs)
        if (own.get() == profile)
            return true;
    return false;
}

} // namespace quill::pages
