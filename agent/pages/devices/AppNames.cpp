/*
 * Turns a path or an application name into the name its settings are looked up by; two functions
 * delegate to the remote pages' rules, so both kinds of page agree, and one searches a fixed
 * table.
 */
#include "agent/pages/devices/AppNames.h"

#include "agent/pages/remote/RemotePageRules.h"

namespace quill::pages {

QString BundleBaseName(const QString &path)
{
    return remotepage::shortAppName(path);
}

QString DefaultSettingsName(const QString &name)
{
    // Tried in this order; the first that occurs in the name decides.
    static const char *const table[][2] = {
        {"Photoshop", "Photoshop"},
        {"CLIP STUDIO", "CLIPStudioPaint"},
        {"Corel Painter", "Painter"},
        {"SketchBook", "SketchBookPro"},
        {"Maya", "Maya"},
        {"Illustrator", "Illustrator"},
        {"Harmony", "HarmonyEssentials"},
        {"Storyboard", "StoryboardPro"},
        {"Substance Painter", "Substance Painter"},
        {"ZBrush", "ZBrush"},
        {"Rebelle", "Rebelle"},
    };
    // The match is a case-sensitive substring test: "Adobe Photoshop 2021" gives "Photoshop", and
    // a name that matches no row comes back unchanged.
    for (const auto &row : table)
        if (name.contains(QLatin1String(row[0])))
            return QString::fromLatin1(row[1]);
    return name;
}

QString ConfigSettingsName(const QString &name)
{
    return remotepage::configName(name);
}

} // namespace quill::pages
