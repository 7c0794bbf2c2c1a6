// How long the window's main thread waits for the packet worker while a
// remote's set key rewrites the remote's screen: the ring colour, the set's
// name and eight labels, ten device commands with their real pauses, sent
// to an in-process driver that takes 1 ms for each device write. The main
// thread takes the worker's hold over and over meanwhile, as the window
// does when it reads or changes device objects; the counters are its
// longest and mean wait. Goal: the longest wait stays under 1 ms.

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DataAction.h"
#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/devicelink/PacketEntry.h"
#include "agent/devicelink/PacketRing.h"
#include "agent/store/GlobalData.h"
#include "common/Bytes.h"
#include "common/DriverCommands.h"
#include "common/DriverRecords.h"
#include "platform/AppleEvents.h"
#include "platform/NotificationCenter.h"
#include "platform/Workspace.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

using namespace quill;

// The same device in text form: the twelve digits after the M are the hex of the six bytes that
// press() places at offset 12, and the attributes, the summary and the record below carry this key
// too.
constexpr const char *kKey = "M5c1028bd5202";
constexpr int kProductId = 0x5202;
constexpr uint64_t kHandle = 1;
// The measuring loop ends only when this many more commands have been counted, so a press that
// sent fewer would keep it waiting for ever.
constexpr int kScreenCommands = 10;

// The driver's side: lists the remote and takes every other command after
// a device write's time.
class DriverStandIn
{
public:
    DriverStandIn() : m_server(QStringLiteral("QuillmereDriver"))
    {
        // The handler is installed before the server starts, so no command can arrive without one;
        // the client is published last, once there is a server to talk to.
        m_server.handlers().install(platform::fourCC("tBcl"), platform::fourCC("tbCt"),
                                    [this](const platform::AppleEvent &e, platform::AEParams &reply) {
                                        return handle(e, reply);
                                    });
        m_server.start();
        platform::setAppleEventClient(&m_client);
    }
    ~DriverStandIn()
    {
        m_server.stop();
        // The global pointer refers to a member of this object and would dangle after destruction.
        platform::setAppleEventClient(nullptr);
    }
    // Polled by the main thread while the handler counts up, hence atomic. It is never reset, so
    // readers compare against an earlier value.
    std::atomic<int> screenCommands{0};

private:
    int handle(const platform::AppleEvent &e, platform::AEParams &reply)
    {
        uint32_t code = 0;
        platform::codeFromData(e.params.value(QStringLiteral("tbCm")), &code);
        const QString name = platform::fourCharCode(code);
        reply.insert(QStringLiteral("tbRC"), platform::codeData(platform::fourCC("trOK")));
        // The three queries named here are answered at once and stay out of the count; any other
        // command falls to the last branch, which costs time and is counted.
        if (name == QLatin1String("TDvg")) {
            QByteArray count(4, '\0');
            qToLittleEndian<int32_t>(1, count.data());
            reply.insert(QStringLiteral("tbCD"), count);
        } else if (name == QLatin1String("TbID")) {
            QByteArray handle(8, '\0');
            qToLittleEndian<uint64_t>(kHandle, handle.data());
            reply.insert(QStringLiteral("tbCD"), handle);
        } else if (name == QLatin1String("tbF6")) {
            tagDeviceAttributes a;
            a.vend_pid = int16_t(kProductId);
            putText(a.mac, sizeof a.mac, kKey);
            const DeviceAttributesBytes bytes = encode(a);
            reply.insert(QStringLiteral("tbCD"),
                         QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())));
        } else {
            // The sleep comes before the count, so a command shows up in screenCommands only after
            // its write time has passed.
            QThread::msleep(1);
            ++screenCommands;
        }
        return 0;
    }

    platform::LocalAppleEventServer m_server;
    platform::LocalAppleEventClient m_client;
};

struct NoWindow : devicelink::DeviceLinkReceiver
{
};

// Hands one 32-byte key report to the packet entry, with setKey as byte 3; the benchmark sends
// 0x01 and then 0, the key going down and up again.
void press(uint8_t setKey)
{
    QByteArray r(32, '\0');
    r[0] = 0x02;
    r[1] = char(0xF0);
    r[3] = char(setKey);
    // Six bytes replace six, so the report keeps its length of 32.
    r.replace(12, 6, QByteArray::fromHex("5c1028bd5202"));
    devicelink::ReceviceTabletHotKeyData(reinterpret_cast<unsigned char *>(r.data()), r.size(), kProductId, kKey);
}

void BM_MainThreadWaitDuringSetKey(benchmark::State &state)
{
    // The client's observers and the front application stay in-process.
    platform::LocalNotificationCenter center;
    platform::TestWorkspace workspace;
    platform::setNotificationCenter(&center);
    platform::setWorkspace(&workspace);
    DriverStandIn driver;
    devicelink::MacDriverHandleClass().InitBackstageDriver();
    devicelink::ResetPacketRing();

    CTablet remote;
    tagDeviceAttributes &a = remote.m_DeviceAttributes;
    putText(a.mac, sizeof a.mac, kKey);
    a.vend_pid = int16_t(kProductId);
    a.TabletType = 0x20;
    a.DeviceType[1] = 0x20;
    remote.m_nPid = kProductId;
    auto *summary = new tagDeviceInfo;
    summary->DevType = 0x20;
    putText(summary->MacAddr, sizeof summary->MacAddr, kKey);
    remote.m_DeviceList << summary;
    auto record = std::make_shared<tagRemote_XMLData>();
    putText(record->MacAddr, sizeof record->MacAddr, kKey);
    for (int i = 0; i < kRemoteKeyCount; ++i)
        record->DefaultKeys[i].Motid = int16_t(i + 1);
    record->CommonAppConfig.Sets[0].enable = true;
    record->CommonAppConfig.Sets[1].enable = true;
    remote.m_pDevicesXMLData->RemoteDataList << record;
    // The table holds a plain pointer to a local object, so the slot has to be emptied before this
    // function returns.
    CGlobalData::TabletArray[0] = &remote;

    NoWindow window;
    devicelink::PacketWorker worker = devicelink::StartPacketWorker(window);
    qint64 longestNs = 0;
    qint64 totalNs = 0;
    long holds = 0;
    for (auto _ : state) {
        // Taken before the press so that no command is missed: if the count stands at 20, the loop
        // below runs until it reaches 30.
        const int before = driver.screenCommands.load();
        press(0x01);
        press(0);
        QElapsedTimer timer;
        while (driver.screenCommands.load() < before + kScreenCommands) {
            timer.start();
            {
                // The inner scope releases the hold before the timer is read, so each sample
                // covers taking the hold and giving it back.
                devicelink::WorkerHold hold;
                benchmark::ClobberMemory();
            }
            const qint64 waited = timer.nsecsElapsed();
            longestNs = std::max(longestNs, waited);
            totalNs += waited;
            ++holds;
            // This pause is outside the timed span and leaves the worker a gap in which to get the
            // hold; without it the main thread would ask again almost at once.
            QThread::usleep(50);
        }
    }
    // The worker stops first, since the device, the window and the centre it may use are cleared
    // or destroyed after this.
    devicelink::StopPacketWorker(worker);
    CGlobalData::TabletArray[0] = nullptr;
    platform::setWorkspace(nullptr);
    platform::setNotificationCenter(nullptr);
    state.counters["max_wait_us"] = double(longestNs) / 1000.0;
    // Nanoseconds per hold, then microseconds: 2,000,000 ns over 400 holds gives 5. With no holds
    // the mean is reported as 0 instead of dividing by zero.
    state.counters["mean_wait_us"] = holds ? double(totalNs) / double(holds) / 1000.0 : 0.0;
    state.counters["holds_per_press"] = double(holds) / double(state.iterations());
}
BENCHMARK(BM_MainThreadWaitDuringSetKey)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The application object must outlive the benchmarks, which use Qt, so main is written out
    // here.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
