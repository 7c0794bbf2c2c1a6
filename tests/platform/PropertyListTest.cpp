// Property lists, the system version, and reading key codes back from keysyms.

#include "platform/MacKeyCodes.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "support/CraftedXml.h"
#include "support/TempEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QFile>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <sys/stat.h>

using namespace quill;
using namespace quill::platform;

// Writes property lists, flag files and deliberately bad files into a fresh temporary environment
// for each test and reads them back through the platform functions. A read that succeeds fills the
// caller's map; a read that is refused returns false and leaves the map as it was, which is why
// the maps are often given a value beforehand. The flag file test builds on the same reader and
// writer, with a user's file laid over an installed one. The key code test needs no files and
// checks the two lookups against each other.
TEST(PropertyLists, RoundTripEveryValueKindAndRefuseDamagedFiles)
{
    test::TempEnvironment env;
    const QString path = env.path() + QStringLiteral("/a.plist");
    // The data value holds a NUL as its first byte, so its length is given as 3; without it
    // QByteArray would stop at the NUL and be empty.
    const QVariantMap written{
        {QStringLiteral("text"), QStringLiteral("Grüße")},
        {QStringLiteral("flag"), true},
        {QStringLiteral("number"), 42},
        {QStringLiteral("real"), 1.5},
        {QStringLiteral("data"), QByteArray("\x00\x01\xFF", 3)},
        {QStringLiteral("list"), QVariantList{QStringLiteral("a"), 2}},
        {QStringLiteral("dict"), QVariantMap{{QStringLiteral("inner"), QStringLiteral("x")}}},
    };
    ASSERT_TRUE(writePropertyList(path, written));
    QVariantMap read;
    ASSERT_TRUE(readPropertyList(path, read));
    // Values are compared after conversion, so a number that comes back as another integer type
    // still passes.
    EXPECT_EQ(read.value(QStringLiteral("text")).toString(), QStringLiteral("Grüße"));
    EXPECT_EQ(read.value(QStringLiteral("flag")).toBool(), true);
    EXPECT_EQ(read.value(QStringLiteral("number")).toInt(), 42);
    EXPECT_DOUBLE_EQ(read.value(QStringLiteral("real")).toDouble(), 1.5);
    EXPECT_EQ(read.value(QStringLiteral("data")).toByteArray(), QByteArray("\x00\x01\xFF", 3));
    EXPECT_EQ(read.value(QStringLiteral("list")).toList().value(1).toInt(), 2);
    EXPECT_EQ(read.value(QStringLiteral("dict")).toMap().value(QStringLiteral("inner")).toString(), QStringLiteral("x"));

    // The array case is well-formed XML: it is refused because the top value has to be a
    // dictionary. The others fail as documents.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } damaged[] = {
        {"garbage", QByteArray("not a plist at all")},
        {"cut short", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>")},
        {"an array", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>")},
        {"empty", QByteArray()},
    };
    for (const auto &d : damaged) {
        SCOPED_TRACE(d.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(d.bytes);
        f.close();
        // One entry put in beforehand shows whether a refused read cleared the map or added to it.
        QVariantMap kept{{QStringLiteral("kept"), 1}};
        EXPECT_FALSE(readPropertyList(path, kept));
        EXPECT_EQ(kept.size(), 1);
    }
    QVariantMap none;
    EXPECT_FALSE(readPropertyList(env.path() + QStringLiteral("/missing.plist"), none));
}

TEST(PropertyLists, TheSystemVersionComesFromTheRootElseTheSystem)
{
    test::TempEnvironment env;
    // Asked before SystemVersion.plist is written, so the answer is the system's own. The second
    // call below must see the new file, so the first answer may not be kept for the life of the
    // process.
    EXPECT_EQ(systemVersion(), QSysInfo::productVersion());
    const QString dir = systemPath(QStringLiteral("/System/Library/CoreServices"));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(writePropertyList(dir + QStringLiteral("/SystemVersion.plist"),
                                  {{QStringLiteral("ProductVersion"), QStringLiteral("10.15.7")}}));
    EXPECT_EQ(systemVersion(), QStringLiteral("10.15.7"));
}

TEST(MacKeyCodes, KeysymsReadBackToTheTablesCodes)
{
    // Both cases of a letter give the same code, 0 for 'a' and 'A'. A keysym without a code gives
    // -1, as in the last row, because 0 is a real code.
    const struct
    {
        uint32_t keysym;
        int code;
    } rows[] = {{'a', 0}, {'A', 0}, {'s', 1}, {'5', 23}, {0xFF09, 48}, {0xFF8D, 0x34}, {0xFFBE, 0x7A}, {0x20AC, -1}};
    for (const auto &r : rows)
        EXPECT_EQ(macKeyCodeForKeysym(r.keysym), r.code) << std::hex << r.keysym;
    // Every code the table names reads back to itself or to an earlier code
    // of the same keysym.
    for (int code = 0; code < 128; ++code) {
        // A keysym of 0 means that the table names no key for this code, so there is nothing to
        // read back.
        const uint32_t keysym = keysymForMacKeyCode(uint16_t(code));
        if (keysym) {
            // Keysyms are compared, not codes, because two codes may share a keysym and only one
            // of them can be the answer.
            EXPECT_EQ(keysymForMacKeyCode(uint16_t(macKeyCodeForKeysym(keysym))), keysym) << code;
        }
    }
}

// Files that others could lay where a property list is expected: each read
// gives the caller's defaults at once, each write is refused and changes
// nothing behind the name.
TEST(SmallFiles, HostileFilesAreRefusedAtOnceAndWritesNeverGoThroughALink)
{
    test::TempEnvironment env;
    const QString dir = env.path();
    // The file is closed when the lambda returns, so its bytes are written out before anyone uses
    // the path.
    const auto fileWith = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    QByteArray deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // The 200,000 tags take about 600 kB, far less than the 2 MiB case, so this one is about
    // depth. A parser that recursed once for each level could run out of stack.
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    const QString pipe = dir + QStringLiteral("/pipe.plist");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir + QStringLiteral("/zero.plist");
    // /dev/zero never reaches an end, so a reader that went on to the end of the file would never
    // return.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    // Well-formed apart from its size: one string of 2 MiB in an ordinary dictionary.
    QByteArray big = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>";
    big += QByteArray(2 * 1024 * 1024, 'x') + "</string></dict></plist>";
    const QString dangling = dir + QStringLiteral("/dangling.plist");
    // The target does not exist. A write that followed the link would create it, which is checked
    // below.
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/made-through-the-link"), dangling));
    const QString target = fileWith(QStringLiteral("target"), "untouched");
    const QString linked = dir + QStringLiteral("/linked.plist");
    ASSERT_TRUE(QFile::link(target, linked));

    const struct
    {
        const char *name;
        QString path;
    } reads[] = {
        {"nested 200,000 deep", fileWith(QStringLiteral("deep.plist"), deep)},
        {"an internal subset, then 65,000 arrays", fileWith(QStringLiteral("subset.plist"), test::subsetPropertyList())},
        {"chained entities after a quoted \">\"", fileWith(QStringLiteral("entities.plist"), test::entityDocument("plist"))},
        {"a named pipe", pipe},
        {"a link to /dev/zero", zero},
        {"2 MiB", fileWith(QStringLiteral("big.plist"), big)},
        {"a binary property list", fileWith(QStringLiteral("binary.plist"), QByteArray("bplist00\xd0\x08", 10))},
        {"a NUL byte inside a string", fileWith(QStringLiteral("nul.plist"), test::nulPropertyList())},
        {"a link to a good file", linked},
        {"a folder", dir},
    };
    for (const auto &r : reads) {
        SCOPED_TRACE(r.name);
        // A read that blocked would hold the test: it runs beside it, and
        // the test waits a bounded time.
        auto done = std::make_shared<std::atomic<int>>(-1);
        // The path and the result are captured by value, so a reader left behind still has valid
        // memory after this round ends. The result is -1 while the read runs, 1 when it was
        // refused with the map unchanged, and 0 otherwise.
        std::thread reader([path = r.path, done] {
            QVariantMap out{{QStringLiteral("default"), 1}};
            const bool read = readPropertyList(path, out);
            done->store(!read && out == QVariantMap{{QStringLiteral("default"), 1}} ? 1 : 0);
        });
        QDeadlineTimer deadline(5000);
        while (done->load() < 0 && !deadline.hasExpired())
            QThread::msleep(1);
        if (done->load() < 0) {
            // Joining would wait for the blocked read, and destroying a thread that is neither
            // joined nor detached ends the process.
            reader.detach();
            ADD_FAILURE() << "the read did not return";
            continue;
        }
        reader.join();
        EXPECT_EQ(done->load(), 1);
    }

    const QVariantMap flags{{QStringLiteral("guide"), 1}};
    EXPECT_FALSE(writePropertyList(dangling, flags));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/made-through-the-link")));
    // The link itself must survive too: replacing it with a new file would leave the target alone
    // but still change what lies at the name.
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_FALSE(writePropertyList(linked, flags));
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("untouched"));
    // No deadline guards this call: a write that waited for someone to read the pipe would hold
    // the test here.
    EXPECT_FALSE(writePropertyList(pipe, flags));
    EXPECT_FALSE(writePropertyList(dir, flags));
    // A plain file is replaced as before, keeping its mode.
    const QString plain = fileWith(QStringLiteral("plain.plist"), "old");
    ASSERT_TRUE(QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_TRUE(writePropertyList(plain, flags));
    QVariantMap back;
    EXPECT_TRUE(readPropertyList(plain, back));
    EXPECT_EQ(back.value(QStringLiteral("guide")).toInt(), 1);
    // The mask covers the group bits (0x0070) and the bits of others (0x0007). The file was 0600
    // before the write, so none of them may be set afterwards.
    EXPECT_EQ(QFileInfo(plain).permissions() & 0x0077, QFile::Permissions());
    // Sixty-four levels are still read.
    QByteArray nested = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>";
    for (int i = 0; i < 61; ++i)
        nested += "<array>";
    for (int i = 0; i < 61; ++i)
        nested += "</array>";
    nested += "</dict></plist>";
    EXPECT_TRUE(readPropertyList(fileWith(QStringLiteral("nested.plist"), nested), back));
}

// The flag files: the user's values first, then the installation's; what a
// user's program writes goes to the user's own file.
TEST(SmallFiles, FlagFilesTakeTheUsersValuesFirst)
{
    test::TempEnvironment env;
    const QString name = QStringLiteral("Info.plist");
    QVariantMap flags{{QStringLiteral("kept"), 1}};
    // With neither file there, the read reports false and the caller's entry stays.
    EXPECT_FALSE(readFlagFile(name, flags));
    EXPECT_EQ(flags.size(), 1);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(installedFlagPath(name)).path()));
    // Both files set notcheckupdate, true here and false in the user's file; only this one sets
    // Mode.
    ASSERT_TRUE(writePropertyList(installedFlagPath(name), {{QStringLiteral("Mode"), QStringLiteral("Test")},
                                                            {QStringLiteral("notcheckupdate"), true}}));
    ASSERT_TRUE(writeFlagFile(name, {{QStringLiteral("notcheckupdate"), false}}));
    EXPECT_EQ(userFlagPath(name), env.home() + QStringLiteral("/.Quillmere/.guide/Info.plist"));
    ASSERT_TRUE(readFlagFile(name, flags));
    // The result has Mode from the installation and false from the user. The earlier "kept" entry
    // is gone: a successful read replaces the map instead of adding to it.
    EXPECT_EQ(flags, (QVariantMap{{QStringLiteral("Mode"), QStringLiteral("Test")},
                                  {QStringLiteral("notcheckupdate"), false}}));
    // A user's file that is refused leaves the installation's values.
    ASSERT_TRUE(QFile::remove(userFlagPath(name)));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), userFlagPath(name)));
    ASSERT_TRUE(readFlagFile(name, flags));
    // The map still held false from the read before, so true shows that the installed value was
    // read afresh.
    EXPECT_EQ(flags.value(QStringLiteral("notcheckupdate")), QVariant(true));
    // The link lies at the user's path, so the write fails and reports it.
    EXPECT_FALSE(writeFlagFile(name, {{QStringLiteral("notcheckupdate"), false}}));
}
