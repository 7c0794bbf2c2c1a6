// The settings-transfer files: the whole-settings file with its notes, the
// checks an imported file passes, and the store putting it in place of
// config.xml.

#include "StoreFixture.h"

#include "agent/store/SettingsTransferFile.h"
#include "agent/store/SettingsXml.h"
#include "agent/store/XMLValues.h"

#include <QDomDocument>
#include <QFileInfo>

#include <sys/stat.h>

namespace quill::test {
namespace {

// Runs the whole-settings functions on real files in the fixture's folder, in three stages that
// build on each other. First a settings file is copied out with a FileNotes block added or
// refilled, then a file is checked and turned into the bytes that may be stored, and last the
// store commits such bytes over config.xml. The import test uses the check as its yardstick:
// config.xml must end up equal to what the check hands back. Refusals matter as much as successes,
// since a refused file must leave the existing settings as they were.
class TransferFiles : public StoreTest
{
protected:
    QString file(const QString &name) const { return env.path() + QLatin1Char('/') + name; }
    void write(const QString &path, const QByteArray &bytes) { ASSERT_TRUE(writeFile(path, bytes)); }
    static QByteArray read(const QString &path) { return readFile(path); }
    // Six values that all differ, so a test that finds one in an element knows which value was put
    // there. The line break in the notes has to survive being written and parsed again.
    FileNotesValues values()
    {
        FileNotesValues v;
        v.date = QStringLiteral("2026-12-16");
        v.os = QStringLiteral("Mac");
        v.language = QStringLiteral("English");
        v.keyboard = QStringLiteral("1");
        v.driverVersion = QStringLiteral("1.3.5");
        v.notes = QStringLiteral("two\nlines");
        return v;
    }
};

TEST_F(TransferFiles, WholeSettingsFileAddsOrRenewsItsNotes)
{
    // Has no FileNotes, so the writer must append one as the last child of the root.
    const QByteArray config = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Devices version='1.3.5'/><AppList/></Config>\n";
    write(file(QStringLiteral("config.xml")), config);
    write(file(QStringLiteral("out.pcfg")), QByteArray(4096, 'x')); // replaced, not appended to
    ASSERT_EQ(WriteWholeSettingsFile(file(QStringLiteral("config.xml")), file(QStringLiteral("out.pcfg")), values()),
              ExportResult::Written);
    const QByteArray out = read(file(QStringLiteral("out.pcfg")));
    EXPECT_TRUE(out.startsWith("<?xml version=")) << out.left(60).constData();
    const QDomElement root = parseXml(out).documentElement();
    EXPECT_EQ(childTags(root), (QStringList{"Devices", "AppList", "FileNotes"}));
    EXPECT_EQ(childTags(root.lastChildElement()),
              (QStringList{"DataCreated", "OS", "LanguageSource", "KeyboardSource", "DriverVersion", "Notes"}));
    EXPECT_EQ(root.lastChildElement().lastChildElement().text(), QStringLiteral("two\nlines"));
    // The export only reads its source: config.xml stays the same byte for byte.
    EXPECT_EQ(read(file(QStringLiteral("config.xml"))), config);

    // One or two FileNotes already there: renewed in place, by position.
    write(file(QStringLiteral("config.xml")),
          "<Config><Devices version='1'/><FileNotes><a>old</a><b/></FileNotes><AppList/>"
          "<FileNotes><x>1</x><y>2</y><z>3</z><w>4</w><v>5</v><u>6</u><t>7</t></FileNotes></Config>");
    // The tag names in these blocks are not the writer's own, so only position can match a value
    // to an element. The first block has two children for six values, the second has seven.
    ASSERT_EQ(WriteWholeSettingsFile(file(QStringLiteral("config.xml")), file(QStringLiteral("out.pcfg")), values()),
              ExportResult::Written);
    const QDomElement renewed = parseXml(read(file(QStringLiteral("out.pcfg")))).documentElement();
    EXPECT_EQ(childTags(renewed), (QStringList{"Devices", "FileNotes", "AppList", "FileNotes"}));
    // With two children, the date goes into the first and the system into the second. That "Mac"
    // is still the last child shows the other four values were dropped, not appended.
    const QDomElement first = renewed.firstChildElement(QStringLiteral("FileNotes"));
    EXPECT_EQ(first.firstChildElement().text(), QStringLiteral("2026-12-16"));
    EXPECT_EQ(first.lastChildElement().text(), QStringLiteral("Mac"));
    const QDomElement second = renewed.lastChildElement(QStringLiteral("FileNotes"));
    // The sixth child takes the sixth value, the notes; the seventh has no value to match and
    // keeps its old text.
    EXPECT_EQ(second.firstChildElement(QStringLiteral("u")).text(), QStringLiteral("two\nlines"));
    EXPECT_EQ(second.firstChildElement(QStringLiteral("t")).text(), QStringLiteral("7"));

    // A source that cannot be read or parsed leaves no file behind.
    EXPECT_EQ(WriteWholeSettingsFile(file(QStringLiteral("none.xml")), file(QStringLiteral("new.pcfg")), values()),
              ExportResult::SourceFailed);
    write(file(QStringLiteral("config.xml")), "<Config><Devices>");
    EXPECT_EQ(WriteWholeSettingsFile(file(QStringLiteral("config.xml")), file(QStringLiteral("new.pcfg")), values()),
              ExportResult::NotesFailed);
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("new.pcfg"))));
    // Source and destination are both unusable here; the source is the one reported.
    EXPECT_EQ(WriteWholeSettingsFile(file(QStringLiteral("none.xml")), file(QStringLiteral("no/such/dir/x.pcfg")), values()),
              ExportResult::SourceFailed);
}

TEST_F(TransferFiles, ImportCheckRefusesCutHugeAndForeignFiles)
{
    const QByteArray good = "<Config><Devices version='1.3.5'><M1/></Devices><AppList/></Config>";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool passes;
    };
    // The huge case is 1 MiB over the limit. The nested one turns 300,000 letters, three at a
    // time, into 100,000 opening tags. In the UTF-8 case, C3 starts a two-byte character but 28
    // cannot continue it. The lone E9 in the last case is a letter in Latin-1 and invalid in
    // UTF-8, so that file passes only if its declared encoding is followed.
    const Case cases[] = {
        {"good", good, true},
        {"half", good.left(good.size() / 2), false},
        {"empty", QByteArray(), false},
        {"other root child first", "<Config><AppList/><Devices/></Config>", false},
        {"huge", QByteArray(kMaxSettingsFileBytes + 1024 * 1024, ' '), false},
        {"nested 100,000 levels", "<Config><Devices/>" + QByteArray(300000, 'x').replace("xxx", "<a>") + "</Config>",
         false},
        {"invalid UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Config><Devices/><AppList><path>\xc3\x28</path>"
                          "</AppList></Config>",
         false},
        {"declared Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Config><Devices/><AppList><path>/opt/\xe9.app"
                             "</path></AppList></Config>",
         true},
    };
    for (const Case &c : cases) {
        const QString path = file(QString::fromLatin1(c.name) + QStringLiteral(".pcfg"));
        write(path, c.bytes);
        QByteArray bytes;
        // The check returns a message saying why it refused; an empty one means the file passed.
        EXPECT_EQ(CheckWholeSettingsFile(path, bytes).isEmpty(), c.passes) << c.name;
        if (c.passes) {
            // What the store's reader loaded, in the store's text.
            QDomDocument loaded;
            ASSERT_TRUE(ParseSettingsXml(c.bytes, loaded));
            // The result is the parsed document written out again, not the file's own bytes.
            EXPECT_EQ(bytes, xmlvalue::documentText(loaded)) << c.name;
        }
    }
    // A named pipe is refused without waiting for a writer.
    const QString pipe = file(QStringLiteral("pipe.pcfg"));
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QByteArray bytes;
    EXPECT_FALSE(CheckWholeSettingsFile(pipe, bytes).isEmpty());
}

TEST_F(TransferFiles, AnImportBringsAtMostTheStoresBoundOfApplications)
{
    QByteArray apps;
    QByteArray notes;
    QByteArray profiles;
    // Each application appears in three places: the list, its notes and a profile. The bound has
    // to hold in all of them.
    for (int i = 0; i < 1200; ++i) {
        const QByteArray path = "/opt/app" + QByteArray::number(i) + ".app";
        apps += "<path>" + path + "</path>";
        notes += "<path><AppPath>" + path + "</AppPath><Name>n</Name><Notes/></path>";
        profiles += "<App><path>" + path + "</path></App>";
    }
    const QString path = file(QStringLiteral("many.pcfg"));
    write(path, "<Config><Devices version='1.3.5'><M1><Remote><AppConfig>" + profiles
                    + "</AppConfig></Remote></M1></Devices><AppList>" + apps + "</AppList><AppListNotes>" + notes
                    + "</AppListNotes></Config>");
    QByteArray bytes;
    int leftOut = 0;
    ASSERT_TRUE(CheckWholeSettingsFile(path, bytes, &leftOut).isEmpty());
    // 1200 less 1000, counted once per application and not once for each place it is dropped from.
    EXPECT_EQ(leftOut, 200);
    EXPECT_EQ(bytes.count("<App>"), 1000);
    EXPECT_EQ(bytes.count("<AppPath>"), 1000);
    // The first 1000 in file order stay, so app999 is the last one kept and app1000 must be gone
    // from every section.
    EXPECT_TRUE(bytes.contains("/opt/app999.app"));
    EXPECT_FALSE(bytes.contains("/opt/app1000.app"));
}

TEST_F(TransferFiles, ImportReplacesConfigWithWhatWasLoadedOrLeavesItWhole)
{
    CountingStore settings(configPath, templatePath, folder + QStringLiteral("/apps/"));
    // The store keeps the document it read; the import must not leave it
    // serving the file of before.
    ASSERT_TRUE(settings.LoadApplist());
    const QByteArray before = config();

    struct Case
    {
        const char *name;
        QByteArray bytes; // null: no file at all
        bool commitFails;
    };
    const QByteArray good = "<Config><Devices version='1.3.5'/><AppList><path>/opt/Draw.app</path></AppList></Config>";
    const Case refused[] = {
        {"missing", QByteArray(), false},
        {"cut short", good.left(good.size() / 2), false},
        {"devices not first", "<Config><AppList/><Devices version='1.3.5'/></Config>", false},
        {"config.xml not writable", good, true},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name) + QStringLiteral(".pcfg"));
        // A null array creates no file, which is how the "missing" case differs from an empty
        // file.
        if (!c.bytes.isNull())
            write(path, c.bytes);
        // Only the last case sets this, with a file that is good, so the commit is the one step
        // that can fail there.
        settings.failCommit = c.commitFails;
        EXPECT_FALSE(settings.ImportWholeSettings(path));
        EXPECT_EQ(config(), before);
        EXPECT_EQ(settings.commits, 0);
        EXPECT_FALSE(settings.LastError().message.isEmpty());
    }
    settings.failCommit = false;

    QByteArray apps;
    // These 1003 and the Latin-1 path after them make 1004 applications, 4 over the bound of 1000.
    for (int i = 0; i < 1003; ++i)
        apps += "<path>/opt/app" + QByteArray::number(i) + ".app</path>";
    const QString path = file(QStringLiteral("many.pcfg"));
    write(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Config><Devices version='1.3.5'/><AppList>"
                    + apps + "<path>/opt/\xe9.app</path></AppList></Config>");
    int leftOut = 0;
    ASSERT_TRUE(settings.ImportWholeSettings(path, &leftOut));
    EXPECT_EQ(leftOut, 4);
    EXPECT_EQ(settings.commits, 1);
    QByteArray loaded;
    ASSERT_TRUE(CheckWholeSettingsFile(path, loaded).isEmpty());
    // The store must hold the checked text, already cut to the bound, and not a raw copy of the
    // imported file.
    EXPECT_EQ(config(), loaded);
    // The next operation reads the imported file.
    ASSERT_TRUE(settings.LoadApplist());
    // The list keeps file order, so index 999, the last, is app999.
    EXPECT_EQ(CGlobalData::g_Applist.size(), 1000);
    EXPECT_EQ(CGlobalData::g_Applist.value(999), QStringLiteral("/opt/app999.app"));
}

} // namespace
} // namespace quill::test
