#pragma once
// The user's settings folder ~/.Quillmere as the agent finds it at each
// start: a user settings file that carries a settings version is kept (its
// template refreshed from the bundle), any other is replaced by the factory
// copy after a backup beside it, and the bundle's per-application defaults
// replace the user's copies of the same names. A file the user keeps
// elsewhere and links here is read and replaced where the link leads.

#include "platform/PrivateFolders.h"

#include <QString>

namespace quill {

// The settings version of a version attribute's value: cut before its last
// "." when that "." is not the first character (1.2.3 -> 1.2, .5 -> .5).
QString SettingsVersionOf(const QString &versionAttribute);

// The settings version of an XML settings file (read through a link the user
// put there, platform::followOwnLink): the "version" attribute of the root
// element's first child (when that is an element), cut as above.
// Empty for a missing or unreadable file, one that does not parse (the line
// and column are logged), or a first child without the attribute.
QString GetXMLFileVersion(const QString &path);

struct SettingsFolderPaths
{
    QString contents; // the bundle's Contents folder, ending in "/"
    QString home;     // the user's home folder
    // This run's config.xml and Template.xml where they are not the user's
    // (see SetAsideRefusedLinks); empty for the user's own.
    QString runConfig, runTemplate;

    QString resources() const { return contents + QStringLiteral("Resources"); }
    QString factoryFolder() const { return resources() + QStringLiteral("/config/"); }
    QString bundleTemplate() const { return resources() + QStringLiteral("/Template.xml"); }
    QString bundleApps() const { return resources() + QStringLiteral("/apps"); }
    QString userFolder() const { return platform::settingsFolderIn(home); }
    QString userConfig() const { return runConfig.isEmpty() ? userFolder() + QStringLiteral("/config.xml") : runConfig; }
    QString userTemplate() const
    {
        return runTemplate.isEmpty() ? userFolder() + QStringLiteral("/Template.xml") : runTemplate;
    }
    QString userApps() const { return userFolder() + QStringLiteral("/apps/"); }
};

// The Contents folder of a program folder (…/Contents/MacOS): every "MacOS"
// removed, ending in "/".
QString ContentsFolderOfProgramDir(const QString &programDir);

// A settings file linked into the settings folder by a link that is not
// followed (platform::followOwnLink says why) is not used this run, as a
// settings folder that is not the user's own is not: the agent keeps its
// own in a private folder of the run, from the factory copy, and leaves the
// link and where it leads as they are. Sets `paths`' run files; answers the
// refused link that keeps the user's settings out of use this run, as the
// user is told of it ("~/.Quillmere" when the settings folder's own link is
// not followed, "~/.Quillmere/config.xml" when config.xml was set aside),
// empty when the user's settings are in use.
QString SetAsideRefusedLinks(SettingsFolderPaths &paths);

// Brings the settings folder into shape (see above). Answers the user
// settings file's settings version, empty when the file was replaced.
QString PrepareSettingsFolder(const SettingsFolderPaths &paths);

} // namespace quill
