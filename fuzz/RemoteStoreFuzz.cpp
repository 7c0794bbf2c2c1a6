// Arbitrary bytes as a remote profile file to import, as config.xml under
// the remote load, the remote writers, the radial menu, the export and a pen
// tablet's load and savers, and as a per-application defaults file: none may
// crash, read or write outside a record, or trip a sanitizer, and a save that
// succeeds leaves a file that parses.

#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "common/Bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <memory>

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
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
};

struct Folder
{
    QTemporaryDir dir;
    QString config = dir.filePath(QStringLiteral("config.xml"));
    QString import = dir.filePath(QStringLiteral("import.rmxml"));
    QString exported = dir.filePath(QStringLiteral("export.rmxml"));
    QString apps = dir.path() + QStringLiteral("/apps/");
    std::unique_ptr<Store> store;

    Folder()
    {
        // Every malformed input logs; the log is not what is tested.
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false;*.info=false");
        const QString templ = dir.filePath(QStringLiteral("Template.xml"));
        QFile::copy(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/Template.xml"), templ);
        QDir().mkpath(apps);
        store = std::make_unique<Store>(config, templ, apps);
    }
};

void put(const QString &path, const uint8_t *data, size_t size)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Folder *folder = new Folder;
    XMLHelp &store = *folder->store;

    // As a file to import.
    put(folder->import, data, size);
    auto profile = std::make_unique<tagRemoteAppConfigNode>();
    store.ImportRemoteAPPConfig(profile.get(), folder->import);
    store.GetSignalRemoteConfigPath(folder->import);

    // As config.xml.
    put(folder->config, data, size);
    CGlobalData::g_Applist.clear();
    store.LoadApplist();
    CGlobalData::g_Applist << QStringLiteral("/a.app");
    tagDevicesXMLData record;
    store.LoadConfig(&record, device(32, "M112233445566"));
    const QList<RemoteDataPtr> remotes = record.RemoteDataList;
    for (const RemoteDataPtr &remote : remotes) {
        store.SaveRemoteConfig(remote.get());
        store.SaveRemoteConfig(remote.get(), &remote->CommonAppConfig);
        store.ExportRemoteAPPConfig(remote.get(), &remote->CommonAppConfig, folder->exported);
        const QList<RemoteProfilePtr> apps = remote->AppConfigs.values();
        for (const RemoteProfilePtr &app : apps) {
            store.SaveRemoteConfig(remote.get(), app.get());
            if (store.ExportRemoteAPPConfig(remote.get(), app.get(), folder->exported))
                store.ImportRemoteAPPConfig(app.get(), folder->exported);
            store.RemoveRemoteAPPConfig(remote.get(), app.get());
            store.AddRemoteAPPConfig(remote.get(), app.get());
        }
    }
    record.RadialData.Common.Sets[0].Items[0].node.Actid = 1;
    store.SaveRadialMenuConfig(&record);

    // The same config.xml under a pen tablet (config.xml may have changed).
    put(folder->config, data, size);
    auto tablet = std::make_unique<tagDevicesXMLData>();
    tablet->pTabletData = std::make_unique<tagTablet_XMLData>();
    store.LoadConfig(tablet.get(), device(16, "M0a0b0c0d0e0f"));
    tablet->pTabletData->CommonAppConfig.LargePen.PenBtn[1].Key.Actid = 1;
    if (store.SaveTabletConfig(tablet.get(), 16))
        requireReadable(folder->config);

    // The same config.xml under a pen display, whose notes take any text.
    put(folder->config, data, size);
    auto display = std::make_unique<tagDevicesXMLData>();
    display->pTabletData = std::make_unique<tagTablet_XMLData>();
    if (store.LoadConfig(display.get(), device(48, "M0a0b0c0d0e0f"))) {
        display->pTabletData->ColorNotes = QStringLiteral("a]]>b\x01\u65e5") + display->pTabletData->ColorNotes;
        putText(display->pTabletData->Name, sizeof display->pTabletData->Name, "\xe6\x97\xa5 ]]> \xc3\xa9");
        if (store.SavePreferenceConfig(display.get(), 48) && store.SavePenTabletConfig(display.get(), 48))
            requireReadable(folder->config);
    }

    // As a per-application defaults file.
    put(folder->apps + QStringLiteral("Fuzz.xml"), data, size);
    auto defaults = std::make_unique<tagAppTabletConfigNode>();
    store.FindCopyDefaultTabeltConfig(QStringLiteral("Fuzz"), folder->apps, defaults.get(), false);
    store.FindCopyDefaultTabeltConfig(QStringLiteral("Fuzz"), folder->apps, defaults.get(), true);
    store.FindCopyDefaultRemoteConfig(QStringLiteral("Fuzz"), folder->apps, profile.get());
    return 0;
}
