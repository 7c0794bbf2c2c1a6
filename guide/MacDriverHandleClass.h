#pragma once
// What the guide needs of the system: whether another guide runs, the
// language of the user's system, the painting applications installed, the
// union of the displays, opening a program by bundle path and the first-run
// flags. Not the agent's class of that name: it has no link to the driver.

#include <QRect>
#include <QString>
#include <QStringList>

namespace quill::guide {

class MacDriverHandleClass
{
public:
    bool GetQuillmereGuideRun() const;
    const char *GetSystemLanguage() const;
    QStringList getAllApplicationPaths(const QString &folder) const;
    void GetDefaultAllAppPaths();
    QRect getAllScreenFrame() const;
    void openLocationApp(const char *path) const;
    void SaveGuideOpenConfig(int layout) const;

    QStringList m_AppNames;

private:
    QStringList ScanApplications(const QString &folder, int depth) const;
};

// The language-file name for a list of preferred languages, first one first.
QString GuideLanguageName(const QStringList &preferredLanguages);
// The application name a default profile's base name stands for.
QString ApplicationNameOfProfile(const QString &baseName);

} // namespace quill::guide
