// The document cycle every operation follows: what a damaged file, a failed
// write and a write that changes nothing do to config.xml.

#include "StoreFixture.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace quill;
using namespace quill::test;

namespace {

// A store whose writes are cut off after the data is written and before the
// new file is renamed over the old one, as a crash or a full disk would.
class InterruptedStore : public XMLHelp
{
public:
    using XMLHelp::XMLHelp;
    int attempts = 0;

protected:
    bool CommitFile(const QString &path, const QByteArray &bytes) override
    {
        ++attempts;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(bytes);
        file.cancelWriting();
        return file.commit();
    }
};

// A config.xml with one device in it.
void prepareConfig(XMLHelp &store)
{
    auto record = tabletRecord();
    ASSERT_TRUE(store.LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
}

} // namespace

TEST_F(StoreTest, ADocumentCutInHalfIsReportedAndLeftAlone)
{
    prepareConfig(*store);
    QByteArray whole = config();
    QByteArray half = whole.left(whole.size() / 2);
    setConfig(half);

    // Reading operations, savers and the load all refuse the file.
    auto record = tabletRecord();
    EXPECT_FALSE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    EXPECT_GT(store->LastError().line, 1);
    EXPECT_GT(store->LastError().column, 0);
    EXPECT_EQ(store->LastError().file, configPath);
    EXPECT_FALSE(store->LastError().message.isEmpty());

    CGlobalData::g_Applist = QStringList{QStringLiteral("/x.app")};
    EXPECT_FALSE(store->SaveApplist());
    EXPECT_FALSE(store->SaveEditAppList());
    EXPECT_FALSE(store->SavePreferenceConfig(record.get(), 17));
    EXPECT_FALSE(store->LoadApplist());
    EXPECT_EQ(config(), half);
}

// A damaged file is parsed once while it stays as it is: every operation
// after the first still fails with the parser's line and column, without a
// warning each; the file mended to other bytes of the same size loads.
TEST_F(StoreTest, ADamagedFileIsRefusedUntilItChanges)
{
    prepareConfig(*store);
    const QByteArray whole = config();
    QByteArray damaged = whole;
    damaged[damaged.lastIndexOf('>')] = ' ';
    ASSERT_EQ(damaged.size(), whole.size());
    setConfig(damaged);

    CapturedLog log;
    auto record = tabletRecord();
    const auto profile = std::make_unique<tagRemoteAppConfigNode>();
    EXPECT_FALSE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    const StoreError first = store->LastError();
    EXPECT_EQ(first.file, configPath);
    EXPECT_GT(first.line, 1);
    const std::function<bool()> operations[] = {
        [&] { return store->LoadApplist(); },
        [&] { return store->SavePreferenceConfig(record.get(), 17); },
        [&] { return store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)); },
    };
    for (const auto &operation : operations) {
        // Another file's failure in between: the refusal is reported anew.
        EXPECT_FALSE(store->ImportRemoteAPPConfig(profile.get(), folder + QStringLiteral("/missing.rmxml")));
        ASSERT_NE(store->LastError().file, configPath);
        EXPECT_FALSE(operation());
        EXPECT_EQ(store->LastError().file, configPath);
        EXPECT_EQ(store->LastError().line, first.line);
        EXPECT_EQ(store->LastError().column, first.column);
        EXPECT_EQ(store->LastError().message, first.message);
    }
    EXPECT_EQ(log.matching(QStringLiteral("does not parse at line")).size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_EQ(config(), damaged);

    setConfig(whole);
    EXPECT_TRUE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    setConfig(damaged);
    EXPECT_FALSE(store->LoadApplist());
    EXPECT_EQ(log.matching(QStringLiteral("does not parse at line")).size(), 2);
}

TEST_F(StoreTest, AnInterruptedSaveLeavesTheOldFile)
{
    prepareConfig(*store);
    const QByteArray before = config();

    InterruptedStore interrupted(configPath, templatePath, folder + QStringLiteral("/apps/"));
    ASSERT_TRUE(interrupted.LoadApplist());
    CGlobalData::g_Applist << QStringLiteral("/Applications/New.app");
    EXPECT_FALSE(interrupted.SaveApplist());
    CGlobalData::EditAppMap.insert(QStringLiteral("/Applications/New.app"), tagEditAppNode{QStringLiteral("N"), {}, 0});
    EXPECT_FALSE(interrupted.SaveEditAppList());
    auto record = tabletRecord();
    ASSERT_TRUE(interrupted.LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    record->pTabletData->TabletConfig.SX = 123;
    EXPECT_FALSE(interrupted.SavePreferenceConfig(record.get(), 17));
    // A new device's element cannot be stored either: the load fails.
    EXPECT_FALSE(interrupted.LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e01", 17)));
    // The first load also tried to store the profile it made for the newly
    // listed application (its three tablet savers share one write).
    EXPECT_EQ(interrupted.attempts, 5);

    EXPECT_EQ(config(), before);
    QDir dir(folder);
    QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("Template.xml"), QStringLiteral("config.xml")}));
}

TEST_F(StoreTest, AReadOnlyFolderFailsTheSave)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    prepareConfig(*store);
    const QByteArray before = config();
    ASSERT_TRUE(store->LoadApplist());
    CGlobalData::g_Applist << QStringLiteral("/Applications/New.app");
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(store->SaveApplist());
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(config(), before);
}

TEST_F(StoreTest, ASaverThatChangesNothingDoesNotWrite)
{
    prepareConfig(*store);
    ASSERT_TRUE(store->LoadApplist());
    auto record = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));

    // Laid out by hand, not as the store writes: still no rewrite.
    QByteArray handMade = config();
    handMade.replace("\n", "\r\n");
    setConfig(handMade);
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-3600);
    {
        QFile f(configPath);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(store->SaveApplist());
    EXPECT_TRUE(store->SaveEditAppList());
    EXPECT_TRUE(store->SavePreferenceConfig(record.get(), 17));
    EXPECT_EQ(config(), handMade);
    EXPECT_EQ(QFileInfo(configPath).lastModified(), stamp);

    // A real change is written.
    record->pTabletData->TabletConfig.SW = 640;
    EXPECT_TRUE(store->SavePreferenceConfig(record.get(), 17));
    EXPECT_NE(config(), handMade);
}

TEST_F(StoreTest, AnEmptySettingsPathFailsEveryOperation)
{
    XMLHelp empty(QString(), templatePath, folder + QStringLiteral("/apps/"));
    auto record = tabletRecord();
    EXPECT_FALSE(empty.LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    EXPECT_EQ(empty.LastError().message, QStringLiteral("Filename is Null"));
    EXPECT_FALSE(empty.LoadApplist());
    EXPECT_FALSE(empty.SaveApplist());
    EXPECT_FALSE(empty.LoadEditApplist());
    EXPECT_FALSE(empty.SaveEditAppList());
    EXPECT_FALSE(empty.SavePreferenceConfig(record.get(), 17));
    EXPECT_FALSE(empty.SaveConfig(record.get(), 17));
}

TEST_F(StoreTest, CopyFromTemplate)
{
    writeFile(templatePath,
              "<T>"
              "<TabletTemplate><Tablet name=\"first\"/><App n=\"1\"/><App n=\"2\"/></TabletTemplate>"
              "<TabletTemplate><Tablet name=\"second\"/><Remote/></TabletTemplate>"
              "</T>");
    QDomNode copy;
    ASSERT_TRUE(store->CopyFromTemplate(QStringLiteral("TabletTemplate"), QStringLiteral("App"), copy));
    EXPECT_EQ(copy.toElement().attribute(QStringLiteral("n")), QStringLiteral("2"));
    ASSERT_TRUE(store->CopyFromTemplate(QStringLiteral("TabletTemplate"), QStringLiteral("Tablet"), copy));
    EXPECT_EQ(copy.toElement().attribute(QStringLiteral("name")), QStringLiteral("first"));
    // Only the first template element of a name is looked into.
    EXPECT_FALSE(store->CopyFromTemplate(QStringLiteral("TabletTemplate"), QStringLiteral("Remote"), copy));
    EXPECT_FALSE(store->CopyFromTemplate(QStringLiteral("RadialTemplate"), QStringLiteral("Radial"), copy));

    // A template edited in place, same size, is read again.
    QByteArray edited = readFile(templatePath);
    edited.replace("first", "F1RST");
    writeFile(templatePath, edited);
    ASSERT_TRUE(store->CopyFromTemplate(QStringLiteral("TabletTemplate"), QStringLiteral("Tablet"), copy));
    EXPECT_EQ(copy.toElement().attribute(QStringLiteral("name")), QStringLiteral("F1RST"));
    writeFile(templatePath, edited.left(edited.size() / 2));
    EXPECT_FALSE(store->CopyFromTemplate(QStringLiteral("TabletTemplate"), QStringLiteral("Tablet"), copy));
    EXPECT_GT(store->LastError().line, 0);

    QFile::remove(templatePath);
    EXPECT_FALSE(store->CopyFromTemplate(QStringLiteral("TabletTemplate"), QStringLiteral("App"), copy));
}

TEST_F(StoreTest, TheRealTemplateHoldsEveryTemplateElement)
{
    const struct
    {
        const char *templateName;
        const char *group;
    } expected[] = {
        {"TabletTemplate", "Tablet"},
        {"PenTabletBriskTemplate", "Tablet"},
        {"DisplayTabletTemplate", "DisplayTablet"},
        {"DisplayNessaTemplate", "DisplayTablet"},
        {"RemoteTemplate", "Remote"},
        {"RadialTemplate", "Radial"},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.templateName);
        QDomNode group;
        QDomNode app;
        EXPECT_TRUE(store->CopyFromTemplate(QLatin1String(e.templateName), QLatin1String(e.group), group));
        EXPECT_TRUE(store->CopyFromTemplate(QLatin1String(e.templateName), QStringLiteral("App"), app));
        EXPECT_FALSE(app.firstChildElement(QStringLiteral("path")).isNull());
    }

    // What the tablet savers rely on in a cloned App.
    QDomNode app;
    ASSERT_TRUE(store->CopyFromTemplate(QStringLiteral("DisplayNessaTemplate"), QStringLiteral("App"), app));
    for (const char *child : {"path", "LargePen", "ThinPen", "K", "color", "TablePC"})
        EXPECT_FALSE(app.firstChildElement(QLatin1String(child)).isNull()) << child;
    EXPECT_EQ(app.firstChildElement(QStringLiteral("K")).childNodes().count(), 20);
    EXPECT_FALSE(app.firstChildElement(QStringLiteral("LargePen")).firstChildElement(QStringLiteral("PenBtn1")).isNull());
    EXPECT_TRUE(app.firstChildElement(QStringLiteral("ThinPen")).firstChildElement(QStringLiteral("PenBtn1")).isNull());
}

TEST_F(StoreTest, SaveTabletConfigReportsWhetherAnythingWasSaved)
{
    auto record = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    // None of the three savers stores anything for a record without a tablet.
    tagDevicesXMLData empty;
    EXPECT_FALSE(store->SaveTabletConfig(&empty, 17));
    EXPECT_FALSE(store->SaveConfig(&empty, 17));
    EXPECT_FALSE(store->SaveConfig(nullptr, 17));
}

TEST_F(StoreTest, SaversSharingOneDocumentWriteOnce)
{
    prepareConfig(*store);
    CountingStore counting(configPath, templatePath, folder + QStringLiteral("/apps/"));
    ASSERT_TRUE(counting.LoadApplist());
    auto record = tabletRecord();
    ASSERT_TRUE(counting.LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));

    record->pTabletData->TabletConfig.SH = 900;
    CGlobalData::g_Applist = QStringList{QStringLiteral("/A.app")};
    CGlobalData::EditAppMap.insert(QStringLiteral("/A.app"), tagEditAppNode{QStringLiteral("Alpha"), {}, 0});
    EXPECT_TRUE(counting.SaveInOneDocument([&] {
        return counting.SaveApplist() && counting.SavePreferenceConfig(record.get(), 17)
            && counting.SaveEditAppList();
    }));
    EXPECT_EQ(counting.commits, 1);
    QString text = QString::fromUtf8(config());
    EXPECT_TRUE(text.contains(QStringLiteral("<SH>900</SH>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<path>/A.app</path>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Name>Alpha</Name>")));

    // Nothing changed: nothing written.
    EXPECT_TRUE(counting.SaveInOneDocument([&] { return counting.SavePreferenceConfig(record.get(), 17); }));
    EXPECT_EQ(counting.commits, 1);

    // One saver fails: each then runs with its own cycle, and what the
    // others store is stored as it would be without the sharing.
    record->pTabletData->TabletConfig.SH = 901;
    CGlobalData::g_Applist << QStringLiteral("/B.app");
    tagDevicesXMLData noTablet;
    EXPECT_FALSE(counting.SaveInOneDocument([&] {
        const bool list = counting.SaveApplist();
        const bool missing = counting.SavePreferenceConfig(&noTablet, 17);
        const bool prefs = counting.SavePreferenceConfig(record.get(), 17);
        return list && missing && prefs;
    }));
    EXPECT_EQ(counting.commits, 3);
    text = QString::fromUtf8(config());
    EXPECT_TRUE(text.contains(QStringLiteral("<SH>901</SH>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<path>/B.app</path>")));
}

namespace {

// A store whose commits fail while `failing` is set, as a full disk would.
class FlakyStore : public XMLHelp
{
public:
    using XMLHelp::XMLHelp;
    bool failing = false;

protected:
    bool CommitFile(const QString &path, const QByteArray &bytes) override
    {
        if (failing)
            return false;
        return XMLHelp::CommitFile(path, bytes);
    }
};

} // namespace

// The store keeps the document between operations only while the file holds
// the same bytes: another program's edit is seen at once, even one that keeps
// the file's size and time stamp.
TEST_F(StoreTest, AnOutsideEditIsSeenAtTheNextRead)
{
    prepareConfig(*store);
    CGlobalData::g_Applist = QStringList{QStringLiteral("/Applications/Aaaa.app")};
    ASSERT_TRUE(store->SaveApplist());
    auto record = tabletRecord();
    ASSERT_TRUE(store->LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));

    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by rename" : "rewritten in place");
        ASSERT_TRUE(store->LoadApplist());
        const QByteArray from = replaced ? "Bbbb" : "Aaaa";
        const QByteArray to = replaced ? "Cccc" : "Bbbb";
        QByteArray edited = config();
        ASSERT_TRUE(edited.contains(from));
        edited.replace(from, to);
        const QDateTime stamp = QFileInfo(configPath).lastModified();
        if (replaced) {
            const QString other = folder + QStringLiteral("/other.xml");
            ASSERT_TRUE(writeFile(other, edited));
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(configPath).constData()), 0);
        } else {
            setConfig(edited);
        }
        QFile f(configPath);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        f.close();

        ASSERT_TRUE(store->LoadApplist());
        EXPECT_EQ(CGlobalData::g_Applist, QStringList{QStringLiteral("/Applications/%1.app").arg(QString::fromLatin1(to))});
        // A saver writes over the edited file, not over what it read before.
        record->pTabletData->TabletConfig.SY = replaced ? 77 : 66;
        ASSERT_TRUE(store->SavePreferenceConfig(record.get(), 17));
        EXPECT_TRUE(config().contains(to));
        EXPECT_TRUE(config().contains(replaced ? "<SY>77</SY>" : "<SY>66</SY>"));
    }
}

// A change an operation made before it failed is not kept for the next
// operation: the next saver that writes must not carry it into the file. (A
// change whose write alone failed is another matter: see the next test.)
TEST_F(StoreTest, AChangeThatDidNotReachTheFileIsForgotten)
{
    prepareConfig(*store);
    FlakyStore flaky(configPath, templatePath, folder + QStringLiteral("/apps/"));
    ASSERT_TRUE(flaky.LoadApplist());
    auto record = tabletRecord();
    ASSERT_TRUE(flaky.LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    const QByteArray templateBytes = readFile(templatePath);

    const struct
    {
        const char *name;
        const char *mark; // what the failed step put into its document
        std::function<void()> fail;
    } cases[] = {
        {"a saver that changed the document and then failed", "Renamed Tablet",
         [&] {
             // The new application's App comes from the template, which is gone.
             putText(record->pTabletData->Name, sizeof record->pTabletData->Name, "Renamed Tablet");
             auto profile = std::make_shared<tagAppTabletConfigNode>();
             putText(profile->path, sizeof profile->path, "/Applications/New.app");
             record->pTabletData->AppConfigs.insert(QStringLiteral("/Applications/New.app"), profile);
             CGlobalData::g_Applist << QStringLiteral("/Applications/New.app");
             QFile::remove(templatePath);
             EXPECT_FALSE(flaky.SavePenTabletConfig(record.get(), 17));
             writeFile(templatePath, templateBytes);
             record->pTabletData->AppConfigs.remove(QStringLiteral("/Applications/New.app"));
             CGlobalData::g_Applist.removeLast();
             putText(record->pTabletData->Name, sizeof record->pTabletData->Name, "Pen Tablet Brisk");
         }},
        {"savers sharing a document of which one failed", "/Applications/Shared.app",
         [&] {
             int run = 0;
             EXPECT_TRUE(flaky.SaveInOneDocument([&] {
                 if (run++ > 0)
                     return true; // each saver again on its own: nothing to do now
                 CGlobalData::g_Applist << QStringLiteral("/Applications/Shared.app");
                 flaky.SaveApplist();
                 CGlobalData::g_Applist.removeLast();
                 return false;
             }));
         }},
    };
    int16_t sx = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.fail();
        ASSERT_FALSE(config().contains(c.mark));
        record->pTabletData->TabletConfig.SX = ++sx;
        ASSERT_TRUE(flaky.SavePreferenceConfig(record.get(), 17));
        EXPECT_TRUE(config().contains(QStringLiteral("<SX>%1</SX>").arg(sx).toUtf8()));
        EXPECT_FALSE(config().contains(c.mark));
    }
}

// A change whose write failed (a full disk) stays the store's settings: every
// later operation reads it, the next write puts it in place with its own
// change, or it is put in place alone once it can be. The store says when
// settings are first left unsaved and when none are any more. A file that
// another program changed meanwhile is newer: the change not saved is
// dropped, and so is it by an import that succeeds.
TEST_F(StoreTest, AChangeWhoseWriteFailedIsWrittenByTheNextWrite)
{
    prepareConfig(*store);
    const QByteArray before = config();
    FlakyStore flaky(configPath, templatePath, folder + QStringLiteral("/apps/"));
    QList<bool> told;
    flaky.SetUnsavedListener([&](bool unsaved) { told << unsaved; });
    ASSERT_TRUE(flaky.LoadApplist());
    auto record = tabletRecord();
    ASSERT_TRUE(flaky.LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    int16_t sx = 100;

    const struct
    {
        const char *name;
        const char *mark; // what the failed write would have put in place
        std::function<void()> fail;
    } cases[] = {
        {"a saver's write", "/Applications/Kept.app",
         [&] {
             CGlobalData::g_Applist << QStringLiteral("/Applications/Kept.app");
             EXPECT_FALSE(flaky.SaveApplist());
         }},
        {"a new device's element", "M0a0b0c0d0e99",
         [&] {
             auto other = tabletRecord();
             EXPECT_FALSE(flaky.LoadConfig(other.get(), deviceInfo("M0a0b0c0d0e99", 17)));
         }},
        {"savers sharing a document", "<SW>321</SW>",
         [&] {
             record->pTabletData->TabletConfig.SW = 321;
             EXPECT_FALSE(flaky.SaveConfig(record.get(), 17));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray unchanged = config();
        told.clear();
        flaky.failing = true;
        c.fail();
        EXPECT_EQ(told, QList<bool>{true});
        EXPECT_TRUE(flaky.HasUnsavedSettings());
        // Still failing: the next change is kept with it, and read back.
        record->pTabletData->TabletConfig.SX = ++sx;
        EXPECT_FALSE(flaky.SavePreferenceConfig(record.get(), 17));
        EXPECT_EQ(config(), unchanged);
        auto reread = tabletRecord();
        ASSERT_TRUE(flaky.LoadConfig(reread.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
        EXPECT_EQ(reread->pTabletData->TabletConfig.SX, sx);
        EXPECT_EQ(told, QList<bool>{true});

        flaky.failing = false;
        record->pTabletData->TabletConfig.SY = sx;
        ASSERT_TRUE(flaky.SavePreferenceConfig(record.get(), 17));
        EXPECT_TRUE(config().contains(c.mark));
        EXPECT_TRUE(config().contains(QStringLiteral("<SX>%1</SX>").arg(sx).toUtf8()));
        EXPECT_EQ(told, (QList<bool>{true, false}));
        EXPECT_FALSE(flaky.HasUnsavedSettings());
    }

    // Without another change: put in place alone.
    told.clear();
    flaky.failing = true;
    record->pTabletData->TabletConfig.SX = ++sx;
    EXPECT_FALSE(flaky.SavePreferenceConfig(record.get(), 17));
    EXPECT_FALSE(flaky.WriteUnsavedSettings());
    flaky.failing = false;
    EXPECT_TRUE(flaky.WriteUnsavedSettings());
    EXPECT_TRUE(config().contains(QStringLiteral("<SX>%1</SX>").arg(sx).toUtf8()));
    EXPECT_EQ(told, (QList<bool>{true, false}));

    // Another program's file is newer than what waits.
    told.clear();
    flaky.failing = true;
    record->pTabletData->TabletConfig.SX = ++sx;
    EXPECT_FALSE(flaky.SavePreferenceConfig(record.get(), 17));
    flaky.failing = false;
    setConfig(before);
    {
        CapturedLog log;
        EXPECT_TRUE(flaky.WriteUnsavedSettings());
        EXPECT_EQ(log.matching(QStringLiteral("changed by another program")).size(), 1);
    }
    EXPECT_EQ(config(), before);
    EXPECT_EQ(told, (QList<bool>{true, false}));

    // So is an import that succeeds; one that fails leaves the change waiting.
    const QString imported = folder + QStringLiteral("/imported.pcfg");
    ASSERT_TRUE(writeFile(imported, before));
    told.clear();
    flaky.failing = true;
    record->pTabletData->TabletConfig.SX = ++sx;
    EXPECT_FALSE(flaky.SavePreferenceConfig(record.get(), 17));
    EXPECT_FALSE(flaky.ImportWholeSettings(imported));
    EXPECT_TRUE(flaky.HasUnsavedSettings());
    flaky.failing = false;
    EXPECT_TRUE(flaky.ImportWholeSettings(imported));
    EXPECT_FALSE(flaky.HasUnsavedSettings());
    EXPECT_FALSE(config().contains(QStringLiteral("<SX>%1</SX>").arg(sx).toUtf8()));
    EXPECT_EQ(told, (QList<bool>{true, false}));
}

// A config.xml the user keeps elsewhere (dotfiles) and links into the
// settings folder is read and saved where the link leads, written whole
// beside its target, and the link stays; a link someone else could have
// changed is not followed, and what it leads to stays as it was.
TEST_F(StoreTest, ASettingsFileLinkedFromElsewhereIsSavedWhereTheLinkLeads)
{
    const QByteArray factory = config();
    const QString home = env.home();
    const auto link = [](const QString &target, const QString &at) {
        QDir().mkpath(QFileInfo(at).path());
        QFile::remove(at);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    };
    const struct
    {
        const char *what;
        QString target; // where the settings are
        std::function<void()> make;
        bool followed;
    } cases[] = {
        {"a link", home + QStringLiteral("/dotfiles/quillmere/config.xml"),
         [&] { link(home + QStringLiteral("/dotfiles/quillmere/config.xml"), configPath); }, true},
        {"a relative link", home + QStringLiteral("/dotfiles/config.xml"),
         [&] { link(QStringLiteral("../dotfiles/config.xml"), configPath); }, true},
        {"a link to a link", home + QStringLiteral("/store/config.xml"),
         [&] {
             link(QStringLiteral("../store/config.xml"), home + QStringLiteral("/dotfiles/config.xml"));
             link(home + QStringLiteral("/dotfiles/config.xml"), configPath);
         },
         true},
        {"a link into a folder others may write", home + QStringLiteral("/shared/config.xml"),
         [&] {
             QDir().mkpath(home + QStringLiteral("/shared"));
             ASSERT_EQ(::chmod(QFile::encodeName(home + QStringLiteral("/shared")).constData(), 0777), 0);
             link(home + QStringLiteral("/shared/config.xml"), configPath);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(QFileInfo(c.target).path());
        ASSERT_TRUE(writeFile(c.target, factory));
        c.make();
        const QString linkText = QFileInfo(configPath).symLinkTarget();
        const QStringList beside = QDir(QFileInfo(c.target).path()).entryList(QDir::AllEntries | QDir::Hidden);
        XMLHelp linked(configPath, templatePath, folder + QStringLiteral("/apps/"));
        auto record = tabletRecord();
        CapturedLog log;
        if (!c.followed) {
            EXPECT_FALSE(linked.LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
            EXPECT_FALSE(log.matching(QStringLiteral("not followed")).isEmpty());
            EXPECT_EQ(readFile(c.target), factory);
            continue;
        }
        ASSERT_TRUE(linked.LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
        record->pTabletData->TabletConfig.SW = 777;
        ASSERT_TRUE(linked.SavePreferenceConfig(record.get(), 17));
        EXPECT_TRUE(log.warnings().isEmpty()) << qPrintable(log.warnings().join(QLatin1Char('\n')));
        EXPECT_TRUE(readFile(c.target).contains("<SW>777</SW>"));
        EXPECT_TRUE(QFileInfo(configPath).isSymLink());
        EXPECT_EQ(QFileInfo(configPath).symLinkTarget(), linkText);
        EXPECT_EQ(QDir(QFileInfo(c.target).path()).entryList(QDir::AllEntries | QDir::Hidden), beside);
        // The next start reads it back through the link.
        XMLHelp again(configPath, templatePath, folder + QStringLiteral("/apps/"));
        auto reread = tabletRecord();
        ASSERT_TRUE(again.LoadConfig(reread.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
        EXPECT_EQ(reread->pTabletData->TabletConfig.SW, 777);
    }
}
