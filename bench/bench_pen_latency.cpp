// End to end, as a user's pen meets the system: a virtual pen tablet writes
// hover reports at 1 kHz into the real driver program, and each report is
// timed from its write to the event the driver posts for it (stamped by the
// event sink with the same monotonic clock). Run as the driver runs
// normally, and with every report also forwarded to the bus, as while the
// agent's pressure dialog or radial menu is open ('tbFd' on).

#include "common/Bytes.h"
#include "platform/AppleEvents.h"
#include "platform/DBusAppleEvents.h"
#include "platform/VirtualHidDevice.h"
#include "support/PrivateBus.h"
#include "support/SampleDevices.h"
#include "support/Spin.h"
#include "support/TempEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

using namespace quill;

namespace {

constexpr int kReports = 2000;
constexpr int kPeriodNs = 1000000;   // 1 kHz
// The sample tablet is 32767 units wide, mapped onto one 1920-point display;
// each report moves by kStep units, so its event's x names it.
constexpr double kTabletWidth = 32767;
constexpr double kDisplayWidth = 1920;
constexpr int kFirstX = 1000, kStep = 10, kY = 9000;

int64_t nowNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void sleepUntil(int64_t ns)
{
    timespec t{time_t(ns / 1000000000LL), long(ns % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

QByteArray hoverReport(int x)
{
    QByteArray r(18, '\0');
    r[0] = 2;
    r[1] = char(0xA0);
    putLE<uint16_t>(reinterpret_cast<uint8_t *>(r.data()) + 2, uint16_t(x));
    putLE<uint16_t>(reinterpret_cast<uint8_t *>(r.data()) + 4, uint16_t(kY));
    r[8] = 20;
    r[9] = char(-10);
    return r;
}

struct Latencies
{
    std::vector<double> us;
    QString error;
};

Latencies runStroke(bool forwarding)
{
    Latencies result;
    test::PrivateBus bus;
    test::TempEnvironment env;
    if (!bus.isRunning()) {
        result.error = QStringLiteral("no private bus");
        return result;
    }
    const QString hidDir = env.path() + QStringLiteral("/hid");
    QDir().mkpath(hidDir);
    const QString logPath = env.path() + QStringLiteral("/events.jsonl");

    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.insert(QStringLiteral("QUILLMERE_VIRTUAL_HID_DIR"), hidDir);
    pe.insert(QStringLiteral("QUILLMERE_EVENT_LOG"), logPath);
    pe.insert(QStringLiteral("QUILLMERE_EVENT_LOG_TIMES"), QStringLiteral("1"));
    pe.insert(QStringLiteral("QUILLMERE_DISPLAYS"), QStringLiteral("1920x1080+0+0"));
    pe.remove(QStringLiteral("DISPLAY"));
    // A real virtual pen only when asked for: it would move the pointer of
    // whoever runs the benchmark.
    if (!pe.contains(QStringLiteral("QUILLMERE_UINPUT")))
        pe.insert(QStringLiteral("QUILLMERE_UINPUT"), QStringLiteral("/dev/null/uinput"));

    platform::VirtualHidDevice device(test::sampleDevice("5201"));
    bool switched = false;
    QObject::connect(&device, &platform::VirtualHidDevice::outputReport, [&](const QByteArray &r) {
        switched |= r.startsWith(QByteArray("\x02\xB0\x04", 3));
    });
    if (!device.plugIn(hidDir, QStringLiteral("pen"))) {
        result.error = QStringLiteral("cannot plug the device in");
        return result;
    }
    QProcess driver;
    driver.setProcessEnvironment(pe);
    driver.setStandardErrorFile(env.path() + QStringLiteral("/driver.log"));
    driver.setStandardOutputFile(QProcess::nullDevice());
    driver.start(QStringLiteral(QUILLMERE_DRIVER), QStringList());
    if (!driver.waitForStarted(5000) || !test::spinUntil([&] { return switched; }, 15000)) {
        result.error = QStringLiteral("the driver did not take the device");
        return result;
    }
    if (forwarding) {
        uint8_t flag[24] = {};
        flag[8] = 1;
        platform::AppleEvent event{QStringLiteral("tBcl"), QStringLiteral("tbCt"),
                                   {{QStringLiteral("tbCm"), platform::codeData(0x74624664)},
                                    {QStringLiteral("tbCD"), QByteArray(reinterpret_cast<char *>(flag), 24)}}};
        platform::DBusAppleEventClient client;
        if (!client.send(QStringLiteral("QuillmereDriver"), event).delivered) {
            result.error = QStringLiteral("'tbFd' was not delivered");
            return result;
        }
    }
    test::spinFor(300);

    std::vector<int64_t> written(kReports, 0);
    const int64_t start = nowNs() + kPeriodNs;
    for (int k = 0; k < kReports; ++k) {
        sleepUntil(start + int64_t(k) * kPeriodNs);
        const QByteArray report = hoverReport(kFirstX + k * kStep);
        written[size_t(k)] = nowNs();
        device.sendInputReport(report);
    }

    // Each report's first move event, found by its x, once the driver has
    // posted an event for every report (or given up on some).
    QByteArray log;
    test::spinUntil([&] {
        QFile file(logPath);
        if (file.open(QIODevice::ReadOnly))
            log = file.readAll();
        return log.count('\n') > kReports;
    }, 10000);
    test::spinFor(100);
    QFile file(logPath);
    if (file.open(QIODevice::ReadOnly))
        log = file.readAll();
    std::vector<int64_t> posted(kReports, 0);
    int found = 0;
    for (const QByteArray &line : log.split('\n')) {
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        if (e["kind"].toString() != QLatin1String("mouse") || e["type"].toInt() != 5)
            continue;
        const double tabletX = e["x"].toDouble() * kTabletWidth / kDisplayWidth;
        const long k = std::lround((tabletX - kFirstX) / kStep);
        if (k < 0 || k >= kReports || posted[size_t(k)])
            continue;
        posted[size_t(k)] = int64_t(e["monotonicNs"].toDouble());
        ++found;
    }
    driver.terminate();
    driver.waitForFinished(3000);
    if (found < kReports * 99 / 100) {
        result.error = QStringLiteral("only %1 of %2 reports became events").arg(found).arg(kReports);
        return result;
    }
    for (int k = 0; k < kReports; ++k)
        if (posted[size_t(k)])
            result.us.push_back(double(posted[size_t(k)] - written[size_t(k)]) / 1000.0);
    std::sort(result.us.begin(), result.us.end());
    return result;
}

double percentile(const std::vector<double> &sorted, double p)
{
    const size_t i = std::min(sorted.size() - 1, size_t(std::ceil(p * double(sorted.size()))) - 1);
    return sorted[i];
}

void BM_PenReportToEvent(benchmark::State &state, bool forwarding)
{
    for (auto _ : state) {
        const Latencies l = runStroke(forwarding);
        if (!l.error.isEmpty()) {
            state.SkipWithError(qPrintable(l.error));
            return;
        }
        state.counters["reports"] = double(l.us.size());
        state.counters["median_us"] = percentile(l.us, 0.50);
        state.counters["p99_us"] = percentile(l.us, 0.99);
        state.counters["max_us"] = l.us.back();
    }
}
BENCHMARK_CAPTURE(BM_PenReportToEvent, plain, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PenReportToEvent, forwarding, true)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
