// Arbitrary bytes as a remote profile file to import, as config.xml under
// the remote load, the remote writers, the radial menu, the export and a pen
// tablet's and a pen display's load and savers, and as a per-application
// defaults file: none may crash, read or write outside a record, or trip a
// sanitizer, and a save that succeeds leaves a file that parses. The first
// byte of an input chooses one of these uses, or all of them in turn; the
// seeds hold each document under every choice.

#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "common/Bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

using namespace quill;

namespace {

// The store with plain writes: the atomic write syncs to disk, which would
// make every input cost milliseconds; what is fuzzed is the document work.
class Store : public XMLHelp
{
public:
    using XMLHelp::XMLHelp;

protected:
    bool CommitFile(const QString &path, const QByteArray &bytes) override
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) && f.write(bytes) == bytes.size();
    }
};

// The store rewrites config.xml a dozen times for one input. On a disk file
// system each rewrite of a file cut to nothing starts its write-back and
// gives its blocks back, which took most of an input's time; a folder in
// memory, where there is one, costs nothing of that.
QString folderTemplate()
{
    const QFileInfo shared(QStringLiteral("/dev/shm"));
    if (shared.isDir() && shared.isWritable())
        return shared.filePath() + QStringLiteral("/fuzz_remote_store-XXXXXX");
    return QDir::tempPath() + QStringLiteral("/fuzz_remote_store-XXXXXX");
}

struct Folder;
Folder &theFolder();

struct Folder
{
    QTemporaryDir dir{folderTemplate()};
    QString config = dir.filePath(QStringLiteral("config.xml"));
    QString import = dir.filePath(QStringLiteral("import.rmxml"));
    QString exported = dir.filePath(QStringLiteral("export.rmxml"));
    QString apps = dir.path() + QStringLiteral("/apps/");
    std::unique_ptr<Store> store;

    Folder()
    {
        // Every malformed input logs; the log is not what is tested.
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false;*.info=false");
        // The folder is never ended (the store in it would end after the
        // statics it uses); its files go when the process exits.
        std::atexit([] { theFolder().dir.remove(); });
        const QString templ = dir.filePath(QStringLiteral("Template.xml"));
        QFile::copy(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/Template.xml"), templ);
        QDir().mkpath(apps);
        store = std::make_unique<Store>(config, templ, apps);
    }
};

Folder &theFolder()
{
    static Folder *folder = new Folder;
    return *folder;
}

// The records an input fills are made once and made blank again where they
// stand: each is up to a few hundred kilobytes, and making them anew for
// every input (zeroed pages from the system, under the address sanitizer a
// fresh mapping each) took most of an input's time.
template <typename Record>
Record *blank(Record *record)
{
    record->~Record();
    return new (record) Record();
}

template <typename Record>
struct Reused
{
    const std::unique_ptr<Record> record = std::make_unique<Record>();
    Record *fresh() { return blank(record.get()); }
};

struct Records
{
    Reused<tagRemoteAppConfigNode> profile;
    Reused<tagDevicesXMLData> remote;
    Reused<tagDevicesXMLData> tablet;
    Reused<tagDevicesXMLData> display;
    Reused<tagAppTabletConfigNode> defaults;
};

// A device record with blank tablet settings, both kept from the last input.
tagDevicesXMLData *freshTablet(Reused<tagDevicesXMLData> &device)
{
    std::unique_ptr<tagTablet_XMLData> settings = std::move(device.record->pTabletData);
    if (settings)
        blank(settings.get());
    else
        settings = std::make_unique<tagTablet_XMLData>();
    tagDevicesXMLData *record = device.fresh();
    record->pTabletData = std::move(settings);
    return record;
}

void put(const QString &path, const uint8_t *data, size_t size)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
}

// A saver that says it stored the settings must leave a config.xml that the
// next start can read.
void requireReadable(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader reader(f.readAll());
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        __builtin_trap();
}

tagDeviceInfo device(uint8_t type, const char *key)
{
    tagDeviceInfo d;
    d.DevType = type;
    putText(d.MacAddr, sizeof d.MacAddr, key);
    return d;
}

// The store's uses of a file, one an input. Each costs a few document
// reads and writes under the sanitizers; an input taken through all of them
// spent most of its time in uses its bytes did not reach past the parser.
enum class Use
{
    Import,     // a remote profile file to import
    Remote,     // config.xml under the remote load, the writers and the radial menu
    Tablet,     // config.xml under a pen tablet's load and savers
    Display,    // config.xml under a pen display's, whose notes take any text
    Defaults,   // a per-application defaults file
    EveryUse,   // all of the above in turn
    Count,
};

struct Context
{
    XMLHelp &store;
    Folder &folder;
    Records &records;
    const uint8_t *data;
    size_t size;
};

void importProfile(Context &c)
{
    put(c.folder.import, c.data, c.size);
    c.store.ImportRemoteAPPConfig(c.records.profile.fresh(), c.folder.import);
    c.store.GetSignalRemoteConfigPath(c.folder.import);
}

// config.xml holds the input, and the application list is the input's and
// one more, which no App element names yet.
void putConfig(Context &c)
{
    put(c.folder.config, c.data, c.size);
    CGlobalData::g_Applist.clear();
    c.store.LoadApplist();
    CGlobalData::g_Applist << QStringLiteral("/a.app");
}

void remote(Context &c)
{
    putConfig(c);
    XMLHelp &store = c.store;
    tagDevicesXMLData &record = *c.records.remote.fresh();
    store.LoadConfig(&record, device(32, "M112233445566"));
    const QList<RemoteDataPtr> remotes = record.RemoteDataList;
    for (const RemoteDataPtr &remote : remotes) {
        store.SaveRemoteConfig(remote.get());
        store.SaveRemoteConfig(remote.get(), &remote->CommonAppConfig);
        store.ExportRemoteAPPConfig(remote.get(), &remote->CommonAppConfig, c.folder.exported);
        const QList<RemoteProfilePtr> apps = remote->AppConfigs.values();
        for (const RemoteProfilePtr &app : apps) {
            store.SaveRemoteConfig(remote.get(), app.get());
            if (store.ExportRemoteAPPConfig(remote.get(), app.get(), c.folder.exported))
                store.ImportRemoteAPPConfig(app.get(), c.folder.exported);
            store.RemoveRemoteAPPConfig(remote.get(), app.get());
            store.AddRemoteAPPConfig(remote.get(), app.get());
        }
    }
    record.RadialData.Common.Sets[0].Items[0].node.Actid = 1;
    store.SaveRadialMenuConfig(&record);
}

void tablet(Context &c)
{
    putConfig(c);
    tagDevicesXMLData *tablet = freshTablet(c.records.tablet);
    c.store.LoadConfig(tablet, device(16, "M0a0b0c0d0e0f"));
    tablet->pTabletData->CommonAppConfig.LargePen.PenBtn[1].Key.Actid = 1;
    if (c.store.SaveTabletConfig(tablet, 16))
        requireReadable(c.folder.config);
}

void display(Context &c)
{
    putConfig(c);
    tagDevicesXMLData *display = freshTablet(c.records.display);
    if (c.store.LoadConfig(display, device(48, "M0a0b0c0d0e0f"))) {
        display->pTabletData->ColorNotes = QStringLiteral("a]]>b\x01\u65e5") + display->pTabletData->ColorNotes;
        putText(display->pTabletData->Name, sizeof display->pTabletData->Name, "\xe6\x97\xa5 ]]> \xc3\xa9");
        if (c.store.SavePreferenceConfig(display, 48) && c.store.SavePenTabletConfig(display, 48))
            requireReadable(c.folder.config);
    }
}

void defaults(Context &c)
{
    put(c.folder.apps + QStringLiteral("Fuzz.xml"), c.data, c.size);
    tagAppTabletConfigNode *defaults = c.records.defaults.fresh();
    c.store.FindCopyDefaultTabeltConfig(QStringLiteral("Fuzz"), c.folder.apps, defaults, false);
    c.store.FindCopyDefaultTabeltConfig(QStringLiteral("Fuzz"), c.folder.apps, defaults, true);
    c.store.FindCopyDefaultRemoteConfig(QStringLiteral("Fuzz"), c.folder.apps, c.records.profile.fresh());
}

} // namespace

// The first byte chooses the use, the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Folder &folder = theFolder();
    static Records *records = new Records;
    if (size == 0)
        return 0;
    Context c{*folder.store, folder, *records, data + 1, size - 1};
    switch (Use(data[0] % uint8_t(Use::Count))) {
    case Use::Import:
        importProfile(c);
        break;
    case Use::Remote:
        remote(c);
        break;
    case Use::Tablet:
        tablet(c);
        break;
    case Use::Display:
        display(c);
        break;
    case Use::Defaults:
        defaults(c);
        break;
    case Use::EveryUse:
    case Use::Count:
        importProfile(c);
        remote(c);
        tablet(c);
        display(c);
        defaults(c);
        break;
    }
    return 0;
}
