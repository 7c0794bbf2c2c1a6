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
#include <QSemaphore>
#include <QString>
#include <QStringList>

#include <atomic>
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
    // work area) against the packet worker. Recursive, so that a page holding
    // it may call the store, which takes it around its own copies.
    static QRecursiveMutex XMLMutex;

    // Guards the key slots, set names and dial modes of every remote's
    // profiles: the remote pages write them on the main thread while the
    // executor reads them on the worker. Held only around copies, never
    // around a device command or a save.
    static QMutex RemoteMutex;

    static QMap<QString, CTablet *> TabletMap;
    static QMap<QString, PreDefaultAppPtr> PreDefaultAppMap;   // lower-case defaults-file name
    static QMap<QString, tagEditAppNode> EditAppMap;           // application path -> name, notes
    static QSemaphore g_usedSem;       // filled records of the packet ring
    static QSemaphore g_unusedSem;     // free records of the packet ring
    static QStringList g_Applist;      // application paths, in document order

    static XMLHelp *g_pxmlHelp;        // the one settings store; null until set up
    static QSettings *Language_Config; // language file, group "language" entered
    static QSettings *Name_Config;     // name_config.ini
    static MyLrc *Show_Info;           // the caption window
    static CTablet *TabletArray[kTabletSlots];

    static TabletDataEX g_DataBuffer[kPacketRingSize];
    static uint64_t g_writeIndex;      // written only by the producer (main thread)
    static uint64_t g_readIndex;       // written only by the consumer (worker thread)

    static int ScreenNum;
    static int PrimaryID;
    static QRect ScreenArray[kDisplayEntries];
    static QRect LogicScreenArray[kDisplayEntries];
    static tagDisplayContent DisplayContentArray[kDisplayEntries];
    static int g_key_select;

    // The packet ring's producer end, on the main thread. While the ring is
    // full a pen movement (IsPenMovement) is dropped at once, counted and
    // logged, and false returned; any other record waits for the consumer,
    // for as long as one runs (false, logged, when none does).
    static bool PutPacket(const TabletDataEX &record);
    // The consumer end: blocks while no record is filled.
    static void TakePacket(TabletDataEX &record);
    // The same for a consumer that may be stopped: its stop request sets
    // `stop` and releases g_usedSem once. False, with the record untouched
    // and the ring as it was, when the wake-up was the stop.
    static bool TakePacket(TabletDataEX &record, const std::atomic<bool> &stop);
    // A hover or a move that changes no button, tip, key or dial: the next
    // report says as much, so it may be dropped when the ring is full.
    static bool IsPenMovement(const TabletDataEX &record);
    static uint64_t DroppedPackets();
    // Told by the packet worker while it runs, so that the producer does not
    // wait for a consumer that never comes.
    static void SetPacketConsumerRunning(bool running);
    // Empties the ring and starts both counters again at 0; only while
    // neither end is in use.
    static void ResetPacketRing();

    // A text of the language file by key ("Common.ok"), empty when the file,
    // the key or its value is missing. Safe from any thread: the one settings
    // object is shared by the main thread and the action executor.
    static QString LanguageText(const QString &key);
    // A stored name as it is shown: one holding "*#" through the key
    // "Custom." + the name when that has a text, otherwise unchanged.
    static QString CustomNameText(const QString &name);
};

} // namespace quill
