#include "agent/shell/LanguageSetup.h"

#include "agent/store/GlobalData.h"

#include <QDebug>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

namespace quill {

QString LanguageNameForCode(const QString &code)
{
    static const struct
    {
        const char *code;
        const char *name;
    } table[] = {
        {"en", "English"},      {"zh-Hans", "ChineseSimplified"}, {"zh-Hant", "ChineseTraditional"},
        {"th", "Thai"},         {"ja", "Japanese"},               {"ko", "Korean"},
        {"de", "German"},       {"fr", "French"},                 {"it", "Italian"},
        {"ar", "Arabic"},       {"es", "Spanish"},                {"pt", "Portuguese"},
        {"hi", "Hindi"},        {"vi", "Vietnamese"},             {"pl", "Polish"},
        {"ru", "Russian"},
    };
    for (const auto &entry : table) {
        if (code == QLatin1String(entry.code))
            return QLatin1String(entry.name);
    }
    return QString();
}

QString ChooseLanguageName(const QStringList &preferredLanguages)
{
    if (preferredLanguages.isEmpty())
        return QStringLiteral("English");
    const QString first = preferredLanguages.first();
    qDebug() << "currentLanguage:" << first;

    QString name = LanguageNameForCode(first);
    if (name.isEmpty() && first.size() >= 4) {
        const QStringList parts = first.split(QLatin1Char('-'));
        if (parts.size() < 3)
            name = LanguageNameForCode(parts.first());
        else
            name = LanguageNameForCode(parts.at(0) + QLatin1Char('-') + parts.at(1));
    }
    return name.isEmpty() ? QStringLiteral("English") : name;
}

QStringList SystemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

QString ResourcesFolderOfProgramDir(const QString &programDir)
{
    QString contents = programDir;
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
    if (CGlobalData::Language_Config || CGlobalData::Name_Config) {
        qWarning() << "the language files are set up once per run";
        return false;
    }
    CGlobalData::Name_Config =
        new QSettings(resourcesFolder + QStringLiteral("/name_config.ini"), QSettings::IniFormat);

    auto *language = new QSettings(LanguageFilePath(resourcesFolder, languageName), QSettings::IniFormat);
    language->setIniCodec("UTF-8");
    language->beginGroup(QStringLiteral("language"));
    CGlobalData::Language_Config = language;
    return true;
}

} // namespace quill
