#include "agent/store/GlobalData.h"

#include <QMutexLocker>
#include <QSettings>

#include <atomic>
#include <thread>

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

namespace {

constexpr uint16_t kPenDataFlag = 0x01;
constexpr uint16_t kPenButtonsFlag = 0x08;
constexpr uint8_t kPenLeft = 0xC0;

constexpr int kTakeSpins = 64;
std::atomic<bool> g_consumerRunning{false};
std::atomic<uint64_t> g_droppedTotal{0};
uint64_t g_droppedSinceFlow = 0;       // producer only

} // namespace

bool CGlobalData::IsPenMovement(const TabletDataEX &record)
{
    const uint16_t others = record.wFlags & ~(kPenDataFlag | kPenButtonsFlag);
    return (record.wFlags & kPenDataFlag) && others == 0 && record.bStatus != kPenLeft &&
           (!(record.wFlags & kPenButtonsFlag) || record.bBtnMask == 0);
}

bool CGlobalData::PutPacket(const TabletDataEX &record)
{
    if (!g_unusedSem.tryAcquire()) {
        if (IsPenMovement(record)) {
            if (g_droppedSinceFlow++ == 0)
                qWarning("packet ring full: pen movements are dropped until the worker catches up");
            g_droppedTotal.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        // A press, a release or a reply must not be lost: the worker's steps
        // all end within their time-outs, so room comes.
        bool logged = false;
        while (!g_unusedSem.tryAcquire(1, 500)) {
            if (!g_consumerRunning.load()) {
                qWarning("packet ring full and no worker runs: report of flags 0x%x lost", record.wFlags);
                return false;
            }
            if (!logged)
                qWarning("packet ring full: the main thread waits for the worker");
            logged = true;
        }
    }
    if (g_droppedSinceFlow) {
        qWarning("packet ring: %llu pen movements were dropped while it was full",
                 static_cast<unsigned long long>(g_droppedSinceFlow));
        g_droppedSinceFlow = 0;
    }
    g_DataBuffer[g_writeIndex % kPacketRingSize] = record;
    g_usedSem.release();
    ++g_writeIndex;
    return true;
}

namespace {

void acquireFilled()
{
    // Reports come in bursts: a short spin takes the next one without the
    // sleep and wake-up that a blocking acquire costs both threads.
    for (int spins = 0; !CGlobalData::g_usedSem.tryAcquire(); std::this_thread::yield()) {
        if (++spins == kTakeSpins) {
            CGlobalData::g_usedSem.acquire();
            return;
        }
    }
}

void takeAcquired(TabletDataEX &record)
{
    record = CGlobalData::g_DataBuffer[CGlobalData::g_readIndex % kPacketRingSize];
    CGlobalData::g_unusedSem.release();
    ++CGlobalData::g_readIndex;
}

} // namespace

void CGlobalData::TakePacket(TabletDataEX &record)
{
    acquireFilled();
    takeAcquired(record);
}

bool CGlobalData::TakePacket(TabletDataEX &record, const std::atomic<bool> &stop)
{
    acquireFilled();
    if (stop.load())
        return false;
    takeAcquired(record);
    return true;
}

uint64_t CGlobalData::DroppedPackets()
{
    return g_droppedTotal.load();
}

void CGlobalData::SetPacketConsumerRunning(bool running)
{
    g_consumerRunning.store(running);
}

void CGlobalData::ResetPacketRing()
{
    while (g_usedSem.tryAcquire())
        g_unusedSem.release();
    g_writeIndex = 0;
    g_readIndex = 0;
    g_droppedSinceFlow = 0;
    g_droppedTotal = 0;
}

QString CGlobalData::LanguageText(const QString &key)
{
    QMutexLocker lock(&languageMutex);
    if (!Language_Config)
        return QString();
    // A value with an unquoted comma reads as a list, which gives no text.
    return Language_Config->value(key).toString();
}

QString CGlobalData::CustomNameText(const QString &name)
{
    if (!name.contains(QLatin1String("*#")))
        return name;
    const QString text = LanguageText(QStringLiteral("Custom.") + name);
    return text.isEmpty() ? name : text;
}

} // namespace quill
