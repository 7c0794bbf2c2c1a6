/*
 * Builds the surroundings a guide test runs in: a temporary home and install root, doubles for
 * displays, processes and workspace, and a simulated HID manager. SetUp registers a factory that
 * hands the manager to the HID layer and keeps a raw pointer to it, then starts the layer. Tests
 * attach devices, inject reports and collect writes through helpers that run on the HID thread.
 * The guide keeps much of its state in globals, so TearDown resets them before the temporary
 * folders go.
 */
#include "GuideFixture.h"

#include "guide/CTablet.h"
#include "guide/GlobalData.h"
#include "guide/GuideResources.h"
#include "guide/HidApi.h"
#include "guide/WebPages.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <algorithm>

namespace quill::test {

namespace {

// The first byte is the total length including the two header bytes, so a six-byte address gives
// 8, 3 and then the address. That length is a single byte, which limits the body to 253 bytes.
std::vector<uint8_t> descriptor(const std::vector<uint8_t> &body)
{
    std::vector<uint8_t> d(body.size() + 2);
    d[0] = uint8_t(body.size() + 2);
    d[1] = 0x03;
    std::copy(body.begin(), body.end(), d.begin() + 2);
    return d;
}

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir dir(from);
    // Hidden entries are not part of AllEntries, and QFile::copy does not replace an existing
    // file, so a second copy into the same folder keeps the old contents.
    for (const QFileInfo &e : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (e.isDir())
            copyTree(e.filePath(), to + QLatin1Char('/') + e.fileName());
        else
            QFile::copy(e.filePath(), to + QLatin1Char('/') + e.fileName());
    }
}

} // namespace

platform::TestHidManager::Device guideDevice(uint16_t productId, uint8_t type, const Address &address, uint32_t maxX,
                                             uint32_t maxY, uint16_t resolution, int maxOutput)
{
    platform::TestHidManager::Device d;
    d.properties.vendorId = 0x28BD;
    d.properties.productId = productId;
    d.properties.maxInputReportSize = 64;
    d.properties.maxOutputReportSize = maxOutput;
    // Coordinates are little-endian with their third byte at the end: a maxX of 0x8B10 puts 0x10
    // and 0x8B in body bytes 0 and 1, and bits 16 to 23, here 0, in byte 10. maxY uses bytes 2, 3
    // and 11.
    d.strings[100] = descriptor({uint8_t(maxX), uint8_t(maxX >> 8), uint8_t(maxY), uint8_t(maxY >> 8), 0, 0, 0xFF, 0x1F,
                                 uint8_t(resolution), uint8_t(resolution >> 8), uint8_t(maxX >> 16), uint8_t(maxY >> 16)});
    d.strings[103] = descriptor({address.begin(), address.end()});
    std::vector<uint8_t> kind(56, 0);
    kind[0] = 0x01;
    kind[1] = type;
    kind[4] = 8;
    d.strings[110] = descriptor(kind);
    return d;
}

std::vector<uint8_t> wirelessReport(uint8_t state, uint8_t slot, uint8_t type, const Address &address)
{
    std::vector<uint8_t> r(32, 0);
    r[0] = 2;
    r[1] = 0xF8;
    r[2] = state;
    r[3] = slot;
    r[4] = type;
    std::copy(address.begin(), address.end(), r.begin() + 10);
    return r;
}

QString keyOf(const Address &a)
{
    // The address 5c 10 28 bd 52 04 becomes "M5c1028bd5204".
    return QString::asprintf("M%02x%02x%02x%02x%02x%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
}

void GuideFixture::SetUp()
{
    env = std::make_unique<TempEnvironment>();
    guide::initGuideResources();
    // This must precede hid_notifaction_init, which has to run the factory before it returns: hid
    // gets its value here, and attach, detach, inject and writesTo all go through it.
    guide::setHidManagerFactory([this] {
        auto manager = std::make_unique<platform::TestHidManager>();
        hid = manager.get();
        return manager;
    });
    guide::hid_notifaction_init();
    ASSERT_NE(hid, nullptr);
    useDisplays(1);
    platform::setDisplays(&displays);
    platform::setProcesses(&processes);
    platform::setWorkspace(&workspace);
    guide::setUrlOpener([this](const QUrl &url) {
        opened << url;
        return true;
    });
    guide::setOpenFailureNotice([] {});
    guide::CGlobalData::g_Applist.clear();
    guide::CGlobalData::ScreenNum = 0;
    setWebHosts(true);
}

void GuideFixture::setWebHosts(bool set)
{
    const QString folder = env->root() + QStringLiteral("/Applications/Quillmere/.guide");
    QDir().mkpath(folder);
    QSettings hosts(folder + QStringLiteral("/WebHosts.ini"), QSettings::IniFormat);
    // Clearing first means that a call with false leaves no hosts behind from an earlier call with
    // true.
    hosts.clear();
    if (set) {
        hosts.setValue(QStringLiteral("RegistrationHost"), QStringLiteral("register.test"));
        hosts.setValue(QStringLiteral("HelpHost"), QStringLiteral("help.test"));
    }
    hosts.sync();
}

void GuideFixture::TearDown()
{
    // The loop variable is a reference, so the null lands in the global array itself and the next
    // test finds no deleted tablet there. Deleting an empty slot does nothing.
    for (guide::CTablet *&t : guide::CGlobalData::TabletArray) {
        delete t;
        t = nullptr;
    }
    // The receiver can be a member of the derived test, which is destroyed after this method, so
    // the global must not keep pointing at it.
    guide::g_main_windows = nullptr;
    guide::hidLayerShutdown();
    guide::setHidManagerFactory({});
    hid = nullptr;
    platform::setDisplays(nullptr);
    platform::setProcesses(nullptr);
    platform::setWorkspace(nullptr);
    guide::setUrlOpener({});
    guide::setOpenFailureNotice(nullptr);
    delete guide::CGlobalData::Language_Config;
    guide::CGlobalData::Language_Config = nullptr;
    guide::CGlobalData::g_Applist.clear();
    env.reset();
}

uint32_t GuideFixture::attach(const platform::TestHidManager::Device &device)
{
    uint32_t id = 0;
    // The lambda writes a local by reference and the result is returned on the next line, so this
    // relies on runOnHidThread coming back after the lambda has finished. writesTo depends on the
    // same.
    guide::runOnHidThread([&] { id = hid->addDevice(device); });
    return id;
}

void GuideFixture::detach(uint32_t serviceId)
{
    guide::runOnHidThread([&] { hid->removeDevice(serviceId); });
}

void GuideFixture::inject(uint32_t serviceId, const std::vector<uint8_t> &report)
{
    guide::runOnHidThread([&] { hid->injectInputReport(serviceId, report); });
}

std::vector<std::vector<uint8_t>> GuideFixture::writesTo(uint32_t serviceId)
{
    std::vector<std::vector<uint8_t>> w;
    guide::runOnHidThread([&] { w = hid->writesTo(serviceId); });
    return w;
}

void GuideFixture::useDisplays(int count)
{
    std::vector<platform::DisplayRecord> layout;
    // Ids start at 1. A count of 2 puts display 1 at x 0 and display 2 at x 1920, edge to edge.
    for (int i = 0; i < count; ++i)
        layout.push_back(platform::TestDisplays::display(uint32_t(i + 1), 1920.0 * i, 0, 1920, 1080));
    displays.setLayout(layout);
}

QString GuideFixture::agentResources() const
{
    return env->root() + QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/Resources");
}

QString GuideFixture::userFile(const QString &name) const
{
    return env->home() + QStringLiteral("/.Quillmere/") + name;
}

QByteArray GuideFixture::readFile(const QString &path) const
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void GuideFixture::installFiles()
{
    const QString source = QStringLiteral(QUILLMERE_SOURCE_DIR "/resources");
    const QString res = agentResources();
    QDir().mkpath(res);
    QFile::copy(source + QStringLiteral("/config.xml"), res + QStringLiteral("/config.xml"));
    QFile::copy(source + QStringLiteral("/Template.xml"), res + QStringLiteral("/Template.xml"));
    copyTree(source + QStringLiteral("/language"), res + QStringLiteral("/language"));
    copyTree(source + QStringLiteral("/apps"), res + QStringLiteral("/apps"));
    for (const char *layout : {"French", "German", "Italian", "Polish", "Russian", "Spanish"}) {
        QDir().mkpath(res + QStringLiteral("/Templates"));
        QFile::copy(source + QStringLiteral("/Template.xml"),
                    res + QStringLiteral("/Templates/") + QLatin1String(layout) + QStringLiteral(".xml"));
        copyTree(source + QStringLiteral("/apps"), res + QStringLiteral("/DefaultApps/") + QLatin1String(layout));
    }
    // What a French layout brings that no other file has.
    QFile marker(res + QStringLiteral("/DefaultApps/French/FrenchOnly.xml"));
    marker.open(QIODevice::WriteOnly);
    marker.write("<AppDefaults/>\n");
    marker.close();

    const QString user = env->home() + QStringLiteral("/.Quillmere");
    QDir().mkpath(user);
    QFile::copy(source + QStringLiteral("/config.xml"), user + QStringLiteral("/config.xml"));
    QFile::copy(source + QStringLiteral("/Template.xml"), user + QStringLiteral("/Template.xml"));
    copyTree(source + QStringLiteral("/apps"), user + QStringLiteral("/apps"));
    // QFile::copy carries the source's permissions over, so files from a read-only source tree
    // would otherwise stay read-only in the user's folder.
    for (const QString &name : {QStringLiteral("config.xml"), QStringLiteral("Template.xml")})
        QFile(user + QLatin1Char('/') + name).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    const QString flags = env->root() + QStringLiteral("/Applications/Quillmere/.guide");
    QDir().mkpath(flags);
    platform::writePropertyList(flags + QStringLiteral("/com.quillmere.config.plist"),
                                QVariantMap{{QStringLiteral("guide"), qlonglong(0)}});
}

} // namespace quill::test
