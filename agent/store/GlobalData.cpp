#include "agent/store/GlobalData.h"

#include <QMutexLocker>
#include <QSettings>

namespace quill {

// Members with a constructor, in the order in which they are built.
const QString Driver_RegPath = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Quillmere\\Driver");
const QString Guide_InfoPlist = QStringLiteral("/Applications/Quillmere/.guide/Info.plist");
QString CGlobalData::strCurFocusAPPName;
QRecursiveMutex CGlobalData::XMLMutex;
QMap<QString, CTablet *> CGlobalData::TabletMap;
QMap<QString, PreDefaultAppPtr> CGlobalData::PreDefaultAppMap;
QMap<QString, tagEditAppNode> CGlobalData::EditAppMap;
QSemaphore CGlobalData::g_usedSem(0);
QSemaphore CGlobalData::g_unusedSem(kPacketRingSize);
QStringList CGlobalData::g_Applist;

XMLHelp *CGlobalData::g_pxmlHelp = nullptr;
QSettings *CGlobalData::Language_Config = nullptr;
QSettings *CGlobalData::Name_Config = nullptr;
MyLrc *CGlobalData::Show_Info = nullptr;
CTablet *CGlobalData::TabletArray[kTabletSlots] = {};
TabletDataEX CGlobalData::g_DataBuffer[kPacketRingSize];
uint64_t CGlobalData::g_writeIndex = 0;
uint64_t CGlobalData::g_readIndex = 0;
int CGlobalData::ScreenNum = 0;
int CGlobalData::PrimaryID = 0;
QRect CGlobalData::ScreenArray[kDisplayEntries];
QRect CGlobalData::LogicScreenArray[kDisplayEntries];
tagDisplayContent CGlobalData::DisplayContentArray[kDisplayEntries];
int CGlobalData::g_key_select = 0;

namespace {
QMutex languageMutex;
}

void CGlobalData::PutPacket(const TabletDataEX &record)
{
    g_unusedSem.acquire();
    g_DataBuffer[g_writeIndex % kPacketRingSize] = record;
    g_usedSem.release();
    ++g_writeIndex;
}

void CGlobalData::TakePacket(TabletDataEX &record)
{
    g_usedSem.acquire();
    record = g_DataBuffer[g_readIndex % kPacketRingSize];
    g_unusedSem.release();
    ++g_readIndex;
}

QString CGlobalData::LanguageText(const QString &key)
{
    QMutexLocker lock(&languageMutex);
    if (!Language_Config)
        return QString();
    // A value with an unquoted comma reads as a list, which gives no text.
    return Language_Config->value(key).toString();
}

} // namespace quill
