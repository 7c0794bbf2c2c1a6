#pragma once
// The agent's process-wide data: static members only, reached by name from
// every subsystem of the agent. Members with a constructor are built before
// main() runs; pointers, arrays and counters start as zero and are filled by
// the agent's start-up, display and device code.

#include "agent/store/AppLists.h"
#include "agent/store/DisplayContent.h"
#include "agent/store/TabletDataEX.h"

#include <QMap>
#include <QMutex>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

class QSettings;

namespace quill {

class CTablet;
class MyLrc;
class XMLHelp;

constexpr int kTabletSlots = 6;        // slots 0 to 4 are used
constexpr int kUsedTabletSlots = 5;
constexpr int kPacketRingSize = 5000;
constexpr int kDisplayEntries = 10;    // entry 0 all displays, 1 to 9 one display each

// Name of a native-format settings file holding the driver's "version".
extern const QString Driver_RegPath;
// The guide's property list ("Mode", "notcheckupdate", "notshowwiredconmessage"):
// a flag file's name (platform::readFlagFile).
extern const QString Guide_InfoPlist;

class CGlobalData
{
public:
    CGlobalData() = delete;

    static QString strCurFocusAPPName;

    // Guards the mapping fields of every device's settings record (mapped
    // screen area, tablet work area, virtual work area, the pen display's
    // work area), taken by readMapping and changeMapping (MappingFields.h),
    // and the screen bindings and capability values beside them, against the
    // packet worker. Recursive, so that a holder may call the store, which
    // takes it around its own copies.
    static QRecursiveMutex XMLMutex;

    // Guards the assignment slots the executor plays on the worker while the
    // pages write them on the main thread: the key slots, set names and dial
    // modes of every remote's profiles, and the key and pen-button slots of
    // every tablet's profiles (AssignmentSlots.h). Held only around copies,
    // never around a device command or a save.
    static QMutex RemoteMutex;

    static QMap<QString, CTablet *> TabletMap;
    static QMap<QString, PreDefaultAppPtr> PreDefaultAppMap;   // lower-case defaults-file name
    static QMap<QString, tagEditAppNode> EditAppMap;           // application path -> name, notes
    static QStringList g_Applist;      // application paths, in document order

    static XMLHelp *g_pxmlHelp;        // the one settings store; null until set up
    static QSettings *Language_Config; // language file, group "language" entered
    static QSettings *Name_Config;     // name_config.ini
    static MyLrc *Show_Info;           // the caption window
    static CTablet *TabletArray[kTabletSlots];

    // The packet ring (its ends: agent/devicelink/PacketRing.h). Each
    // counter has one writer and its own cache line; the records start on a
    // line of their own, so that the first one shares none with a counter.
    alignas(64) static TabletDataEX g_DataBuffer[kPacketRingSize];
    alignas(64) static uint64_t g_writeIndex; // written only by the producer (main thread)
    alignas(64) static uint64_t g_readIndex;  // written only by the consumer (worker thread)

    static int ScreenNum;
    static int PrimaryID;
    static QRect ScreenArray[kDisplayEntries];
    static QRect LogicScreenArray[kDisplayEntries];
    static tagDisplayContent DisplayContentArray[kDisplayEntries];
    static int g_key_select;

    // A text of the language file by key ("Common.ok"), empty when the file,
    // the key or its value is missing. Safe from any thread: the one settings
    // object is shared by the main thread and the action executor.
    static QString LanguageText(const QString &key);
    // A stored name as it is shown: one holding "*#" through the key
    // "Custom." + the name when that has a text, otherwise unchanged.
    static QString CustomNameText(const QString &name);
};

} // namespace quill
