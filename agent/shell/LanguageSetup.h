#pragma once
// The language of the agent's texts, chosen once at start-up from the user's
// first preferred language, and the two read-only settings objects that every
// window reads its texts and device titles from (CGlobalData::Language_Config
// and CGlobalData::Name_Config).

#include "agent/devicelink/OketSystemBridge.h" // LanguageNameForCode, ChooseLanguageName

#include <QString>
#include <QStringList>

namespace quill {

// The user's preferred languages as the system gives them.
QStringList SystemPreferredLanguages();

// The bundle resources folder of a program directory (the bundle's
// Contents/MacOS): "MacOS" removed, "Resources" appended.
QString ResourcesFolderOfProgramDir(const QString &programDir);

// The language file for a language: <resources>/language/<name>.ini, or
// <resources>/language/English.ini when that does not exist.
QString LanguageFilePath(const QString &resourcesFolder, const QString &languageName);

// Creates CGlobalData::Name_Config on <resources>/name_config.ini and
// CGlobalData::Language_Config on the language file (INI, UTF-8, group
// "language" entered), before anything reads a text. While they are set, a
// second call replaces nothing and returns false; the caller that got true
// owns both (the settings window ends them with itself).
bool SetupLanguageConfig(const QString &resourcesFolder, const QString &languageName);

} // namespace quill
