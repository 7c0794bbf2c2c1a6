/*
 * Derives the resources folder from the program's folder, picks the language file with English as
 * the fallback, and opens the two settings objects shared through CGlobalData.
 */
#include "agent/shell/LanguageSetup.h"

#include "agent/store/GlobalData.h"

#include <QDebug>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

namespace quill {

QStringList SystemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

QString ResourcesFolderOfProgramDir(const QString &programDir)
{
    QString contents = programDir;
    // "/A/Contents/MacOS" becomes "/A/Contents/", and the result "/A/Contents/Resources".
    contents.remove(QStringLiteral("MacOS"));
    if (!contents.endsWith(QLatin1Char('/')))
        contents += QLatin1Char('/');
    return contents + QStringLiteral("Resources");
}

QString LanguageFilePath(const QString &resourcesFolder, const QString &languageName)
{
    const QString path = resourcesFolder + QStringLiteral("/language/") + languageName + QStringLiteral(".ini");
    if (QFileInfo::exists(path))
        return path;
    return resourcesFolder + QStringLiteral("/language/English.ini");
}

bool SetupLanguageConfig(const QString &resourcesFolder, const QString &languageName)
{
    // One of the two being set is enough to refuse, since replacing it would pull it from under
    // its readers.
    if (CGlobalData::Language_Config || CGlobalData::Name_Config) {
        qWarning() << "the language files are set up once per run";
        return false;
    }
    CGlobalData::Name_Config =
        new QSettings(resourcesFolder + QStringLiteral("/name_config.ini"), QSettings::IniFormat);

    auto *language = new QSettings(LanguageFilePath(resourcesFolder, languageName), QSettings::IniFormat);
    language->setIniCodec("UTF-8");
    // The group stays entered, so readers name their keys without the "language/" prefix.
    language->beginGroup(QStringLiteral("language"));
    CGlobalData::Language_Config = language;
    return true;
}

} // namespace quill
