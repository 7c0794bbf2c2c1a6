// The settings store on a large config.xml: five devices with 50 application
// profiles each, loaded device by device and saved back.

#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "common/Bytes.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextCodec>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <iterator>
#include <memory>
#include <vector>

using namespace quill;

namespace {

constexpr int kApps = 50;

struct Device
{
    const char *key;
    uint8_t type;
};
const Device kDevices[] = {
    {"M000000000001", 16}, {"M000000000002", 17}, {"M000000000003", 18},
    {"M000000000004", 48}, {"M000000000005", 50},
};

tagDeviceInfo info(const Device &d)
{
    tagDeviceInfo i;
    i.DevType = d.type;
    putText(i.MacAddr, sizeof i.MacAddr, d.key);
    return i;
}

QString appPath(int i)
{
    return QStringLiteral("/Applications/Painting Program %1.app").arg(i);
}

// A settings folder with the factory files, the five devices made by the
// store itself and 50 App profiles under each, cloned from the template.
struct Fixture
{
    QTemporaryDir dir;
    QString config;
    std::unique_ptr<XMLHelp> store;

    Fixture()
    {
        const QString source = QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/");
        config = dir.path() + QStringLiteral("/config.xml");
        const QString templ = dir.path() + QStringLiteral("/Template.xml");
        QFile::copy(source + QStringLiteral("config.xml"), config);
        QFile::copy(source + QStringLiteral("Template.xml"), templ);
        QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner);
        QDir().mkpath(dir.path() + QStringLiteral("/apps"));
        store = std::make_unique<XMLHelp>(config, templ, dir.path() + QStringLiteral("/apps/"));

        for (const Device &d : kDevices) {
            tagDevicesXMLData record;
            record.pTabletData = std::make_unique<tagTablet_XMLData>();
            store->LoadConfig(&record, info(d));
        }

        QFile file(config);
        file.open(QIODevice::ReadOnly);
        QDomDocument document;
        document.setContent(&file);
        file.close();
        QDomElement root = document.documentElement();
        QDomElement appList = root.firstChildElement(QStringLiteral("AppList"));
        for (int i = 0; i < kApps; ++i) {
            QDomElement p = document.createElement(QStringLiteral("path"));
            p.appendChild(document.createTextNode(appPath(i)));
            appList.appendChild(p);
        }
        for (QDomElement device = root.firstChildElement().firstChildElement(); !device.isNull();
             device = device.nextSiblingElement()) {
            QString templateName, group;
            const uint8_t type = device.firstChildElement().tagName() == QLatin1String("DisplayTablet") ? 48 : 16;
            XMLHelp::TemplateForDevice(type, templateName, group);
            QDomElement apps = device.firstChildElement().lastChildElement();
            for (int i = 0; i < kApps; ++i) {
                QDomNode app;
                store->CopyFromTemplate(templateName, QStringLiteral("App"), app);
                QDomNode mine = document.importNode(app, true);
                QDomElement path = mine.firstChildElement(QStringLiteral("path"));
                path.appendChild(document.createTextNode(appPath(i)));
                apps.appendChild(mine);
            }
        }
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(document.toByteArray(2));
        file.close();
        store->LoadApplist();
    }
};

// Page faults of this process so far (minor faults: pages the kernel had to
// hand in, most of them fresh zero pages).
long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void reportFaults(benchmark::State &state, long faults)
{
    state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}

Fixture &fixture()
{
    // The store's debug lines would swamp the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    static Fixture f;
    return f;
}

// One record for the whole run, as a device object keeps its own.
tagDevicesXMLData &keptRecord()
{
    static std::unique_ptr<tagDevicesXMLData> record = [] {
        auto r = std::make_unique<tagDevicesXMLData>();
        r->pTabletData = std::make_unique<tagTablet_XMLData>();
        return r;
    }();
    return *record;
}

void BM_LoadOneDevice(benchmark::State &state)
{
    Fixture &f = fixture();
    tagDevicesXMLData &record = keptRecord();
    const long before = pageFaults();
    for (auto _ : state) {
        if (!f.store->LoadConfig(&record, info(kDevices[4])))
            state.SkipWithError("load failed");
    }
    reportFaults(state, pageFaults() - before);
    state.counters["file_KB"] = double(QFile(f.config).size()) / 1024.0;
}
BENCHMARK(BM_LoadOneDevice)->Unit(benchmark::kMillisecond);

// The five devices arriving: each device object makes its record, with an
// empty tablet part, and loads its device into it. The records leave (the
// devices are removed) outside the timing.
void BM_LoadFiveDevices(benchmark::State &state)
{
    Fixture &f = fixture();
    std::vector<std::unique_ptr<tagDevicesXMLData>> records;
    long faults = 0;
    for (auto _ : state) {
        const long before = pageFaults();
        for (const Device &d : kDevices) {
            records.push_back(std::make_unique<tagDevicesXMLData>());
            records.back()->pTabletData = std::make_unique<tagTablet_XMLData>();
            if (!f.store->LoadConfig(records.back().get(), info(d)))
                state.SkipWithError("load failed");
        }
        faults += pageFaults() - before;
        state.PauseTiming();
        records.clear();
        state.ResumeTiming();
    }
    reportFaults(state, faults);
}
BENCHMARK(BM_LoadFiveDevices)->Unit(benchmark::kMillisecond);

// Every save changes the device's preferences, so every save writes.
void BM_SavePreferencesChanged(benchmark::State &state)
{
    Fixture &f = fixture();
    tagDevicesXMLData &record = keptRecord();
    f.store->LoadConfig(&record, info(kDevices[4]));
    int16_t x = 0;
    for (auto _ : state) {
        record.pTabletData->TabletConfig.SX = ++x;
        if (!f.store->SavePreferenceConfig(&record, kDevices[4].type))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SavePreferencesChanged)->Unit(benchmark::kMillisecond);

// The sections of one device saved together: one parse, one write.
void BM_SaveSectionsInOneDocument(benchmark::State &state)
{
    Fixture &f = fixture();
    tagDevicesXMLData &record = keptRecord();
    f.store->LoadConfig(&record, info(kDevices[4]));
    int16_t x = 0;
    for (auto _ : state) {
        record.pTabletData->TabletConfig.SX = ++x;
        CGlobalData::g_Applist.swapItemsAt(0, 1);
        bool ok = f.store->SaveInOneDocument([&] {
            return f.store->SaveApplist() && f.store->SavePreferenceConfig(&record, kDevices[4].type)
                && f.store->SaveEditAppList();
        });
        if (!ok)
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveSectionsInOneDocument)->Unit(benchmark::kMillisecond);

// Whatever SaveConfig stores of one device, the changed list included.
void BM_SaveConfig(benchmark::State &state)
{
    Fixture &f = fixture();
    tagDevicesXMLData &record = keptRecord();
    f.store->LoadConfig(&record, info(kDevices[4]));
    int16_t x = 0;
    for (auto _ : state) {
        record.pTabletData->TabletConfig.SX = ++x;
        CGlobalData::g_Applist.swapItemsAt(0, 1);
        f.store->SaveConfig(&record, kDevices[4].type);
    }
}
BENCHMARK(BM_SaveConfig)->Unit(benchmark::kMillisecond);

// A tablet's save after an import of 1,000 applications: the load gave each
// its profile and its App, and each save writes all of them (the common
// profile changes every time, so every save writes the file). Last: it
// lists its own applications, and puts the list of the others back after.
void BM_SaveTabletWithAThousandApplications(benchmark::State &state)
{
    fixture();
    const QStringList others = CGlobalData::g_Applist;
    QTemporaryDir dir;
    const QString source = QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/");
    const QString config = dir.path() + QStringLiteral("/config.xml");
    const QString templ = dir.path() + QStringLiteral("/Template.xml");
    QFile::copy(source + QStringLiteral("config.xml"), config);
    QFile::copy(source + QStringLiteral("Template.xml"), templ);
    QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner);
    QDir().mkpath(dir.path() + QStringLiteral("/apps"));
    XMLHelp store(config, templ, dir.path() + QStringLiteral("/apps/"));
    store.LoadApplist();
    CGlobalData::g_Applist.clear();
    for (int i = 0; i < 1000; ++i)
        CGlobalData::g_Applist << appPath(i);
    store.SaveApplist();

    tagDevicesXMLData record;
    record.pTabletData = std::make_unique<tagTablet_XMLData>();
    store.LoadConfig(&record, info(kDevices[1]));
    store.LoadConfig(&record, info(kDevices[1]));
    int16_t x = 0;
    for (auto _ : state) {
        record.pTabletData->CommonAppConfig.ColorBright = int16_t(++x % 4);
        if (!store.SaveTabletConfig(&record, kDevices[1].type))
            state.SkipWithError("save failed");
    }
    state.counters["file_KB"] = double(QFile(config).size()) / 1024.0;
    CGlobalData::g_Applist = others;
}
BENCHMARK(BM_SaveTabletWithAThousandApplications)->Unit(benchmark::kMillisecond);

// A crafted config.xml nested 40,000 elements deep under its root, in UTF-8
// (argument 0) or UTF-16 (1, which the byte scan leaves to the full
// reader): refused, as HostileFilesTest checks; here, how fast.
void BM_RefuseAConfigNestedFortyThousandDeep(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString source = QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/");
    const QString config = dir.path() + QStringLiteral("/config.xml");
    const QString templ = dir.path() + QStringLiteral("/Template.xml");
    QFile::copy(source + QStringLiteral("Template.xml"), templ);
    QDir().mkpath(dir.path() + QStringLiteral("/apps"));
    QFile factory(source + QStringLiteral("config.xml"));
    factory.open(QIODevice::ReadOnly);
    QByteArray text = factory.readAll();
    const int closing = text.lastIndexOf("</QuillmereConfig>");
    text = text.left(closing) + QByteArray("<d>").repeated(40000) + QByteArray("</d>").repeated(40000)
           + text.mid(closing);
    if (state.range(0) == 1) {
        QString wide = QString::fromUtf8(text);
        wide.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"UTF-16\""));
        text = QTextCodec::codecForName("UTF-16")->fromUnicode(wide);
    }
    QFile out(config);
    out.open(QIODevice::WriteOnly);
    out.write(text);
    out.close();
    XMLHelp store(config, templ, dir.path() + QStringLiteral("/apps/"));
    tagDevicesXMLData record;
    record.pTabletData = std::make_unique<tagTablet_XMLData>();
    // Each refusal says why in a warning: not for every iteration's output.
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    for (auto _ : state) {
        if (store.LoadConfig(&record, info(kDevices[0])))
            state.SkipWithError("the nested config was loaded");
    }
    qInstallMessageHandler(before);
    state.counters["file_KB"] = double(text.size()) / 1024.0;
}
BENCHMARK(BM_RefuseAConfigNestedFortyThousandDeep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
