/*
 * Gives the process-wide members their storage and looks up the texts shown to the user.
 * CustomNameText passes marked names on to LanguageText, which reads the one shared language
 * settings object under a mutex of its own.
 */
#include "agent/store/GlobalData.h"

#include <QMutexLocker>
#include <QSettings>


namespace quill {

// Members with a constructor, in the order in which they are built.
const QString Driver_RegPath = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Quillmere\\Driver");
const QString Guide_InfoPlist = QStringLiteral("Info.plist");
QString CGlobalData::strCurFocusAPPName;
QRecursiveMutex CGlobalData::XMLMutex;
QMutex CGlobalData::RemoteMutex;
QMap<QString, CTablet *> CGlobalData::TabletMap;
QMap<QString, PreDefaultAppPtr> CGlobalData::PreDefaultAppMap;
QMap<QString, tagEditAppNode> CGlobalData::EditAppMap;
QStringList CGlobalData::g_Applist;

XMLHelp *CGlobalData::g_pxmlHelp = nullptr;
QSettings *CGlobalData::Language_Config = nullptr;
QSettings *CGlobalData::Name_Config = nullptr;
MyLrc *CGlobalData::Show_Info = nullptr;
CTablet *CGlobalData::TabletArray[kTabletSlots] = {};
alignas(64) TabletDataEX CGlobalData::g_DataBuffer[kPacketRingSize];
alignas(64) uint64_t CGlobalData::g_writeIndex = 0;
alignas(64) uint64_t CGlobalData::g_readIndex = 0;
int CGlobalData::ScreenNum = 0;
int CGlobalData::PrimaryID = 0;
QRect CGlobalData::ScreenArray[kDisplayEntries];
QRect CGlobalData::LogicScreenArray[kDisplayEntries];
tagDisplayContent CGlobalData::DisplayContentArray[kDisplayEntries];
int CGlobalData::g_key_select = 0;

namespace {
// One QSettings object must not be used by two threads at once, so LanguageText holds this for its
// whole lookup.
QMutex languageMutex;
}

QString CGlobalData::LanguageText(const QString &key)
{
    QMutexLocker lock(&languageMutex);
    // The pointer starts null, so a lookup made before the language file is set up gives an empty
    // text.
    if (!Language_Config)
        return QString();
    // A value with an unquoted comma reads as a list, which gives no text.
    return Language_Config->value(key).toString();
}

QString CGlobalData::CustomNameText(const QString &name)
{
    if (!name.contains(QLatin1String("*#")))
        return name;
    // The marker stays in the key: "*#Pen" is looked up as "Custom.*#Pen", and a missing text
    // shows "*#Pen" itself.
    const QString text = LanguageText(QStringLiteral("Custom.") + name);
    return text.isEmpty() ? name : text;
}

} // namespace quill
