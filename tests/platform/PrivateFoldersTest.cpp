// The settings folder and the KWin script's folder are used only when they
// are the user's own: anything else is left as it is, with one log line,
// and the programs go on with their defaults.

#include "platform/FrontApplicationReports.h"
#include "platform/PrivateFolders.h"
#include "platform/SmallFiles.h"
#include "support/CapturedLog.h"
#include "support/LongPathChain.h"
#include "support/SecondUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quill;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void chmodTo(const QString &path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// An environment variable set for a scope, restored after.
class Setting
{
public:
    Setting(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~Setting()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(PrivateFolders, TheSettingsFolderIsUsedOnlyWhenItIsTheUsersOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *name;
        std::function<void(const QString &folder)> make; // the folder under a home of its own
        bool used;
    };
    const Case cases[] = {
        {"missing", [](const QString &) {}, true},
        {"own", [](const QString &f) { write(f + QStringLiteral("/config.xml"), "<Config/>"); chmodTo(f, 0755); }, true},
        {"own, private", [](const QString &f) { write(f + QStringLiteral("/apps/a.xml"), "x"); chmodTo(f, 0700); }, true},
        {"world-writable folder", [](const QString &f) { write(f + QStringLiteral("/config.xml"), "<Config/>"); chmodTo(f, 0777); }, false},
        {"world-writable file", [](const QString &f) {
             write(f + QStringLiteral("/config.xml"), "<Config/>");
             chmodTo(f + QStringLiteral("/config.xml"), 0666);
         }, false},
        {"world-writable file two levels down", [](const QString &f) {
             write(f + QStringLiteral("/.guide/Info.plist"), "x");
             chmodTo(f + QStringLiteral("/.guide"), 0757);
         }, false},
        // In the way of the folder: the programs fail to make it, as before.
        {"a file, not a folder", [](const QString &f) { write(f, "x"); }, true},
        // Another user's file, where the test may make one.
        {"another user's file", [](const QString &f) {
             write(f + QStringLiteral("/dialogpos.ini"), "x");
             if (::getuid() == 0) {
                 ASSERT_EQ(::chown(QFile::encodeName(f + QStringLiteral("/dialogpos.ini")).constData(), 65534, 65534), 0);
             } else {
                 chmodTo(f + QStringLiteral("/dialogpos.ini"), 0646);
             }
         }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString home = dir.path() + QLatin1Char('/') + QString::fromLatin1(c.name);
        QDir().mkpath(home);
        const QString folder = home + QStringLiteral("/.Quillmere");
        c.make(folder);
        test::CapturedLog log;
        const QString used = platform::settingsFolderIn(home);
        EXPECT_EQ(platform::settingsFolderIn(home), used);
        if (c.used) {
            EXPECT_EQ(used, folder);
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
            continue;
        }
        // A stand-in of the user's own, empty, so the programs use their
        // defaults; the refused folder keeps everything it held.
        EXPECT_NE(used, folder);
        EXPECT_TRUE(platform::isOwnFolder(used));
        EXPECT_TRUE(QDir(used).isEmpty());
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].contains(folder)) << log.lines()[0].toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder));
    }

    // Another user's folder.
    const QString foreign = dir.path() + QStringLiteral("/foreign");
    QDir().mkpath(foreign);
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    }
    QString why;
    EXPECT_FALSE(platform::isOwnFolder(::getuid() == 0 ? foreign : QStringLiteral("/"), &why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("owned by uid"))) << why.toStdString();
}

TEST(PrivateFolders, TheKWinScriptIsNeverWrittenInASharedFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString runtime = dir.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    chmodTo(runtime, 0700);
    const QString cache = dir.path() + QStringLiteral("/cache");
    Setting cacheHome("XDG_CACHE_HOME", cache.toUtf8());

    {
        Setting set("XDG_RUNTIME_DIR", runtime.toUtf8());
        EXPECT_EQ(platform::kwinScriptFolder(), runtime);
    }
    // No runtime folder, or one others may write: a private folder of the
    // user's cache, made 0700.
    for (const QByteArray &value : {QByteArray(), QByteArray("/tmp")}) {
        Setting set("XDG_RUNTIME_DIR", value);
        const QString folder = platform::kwinScriptFolder();
        EXPECT_EQ(folder, cache + QStringLiteral("/quillmere"));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    // That folder opened to others is not used.
    chmodTo(cache + QStringLiteral("/quillmere"), 0777);
    Setting set("XDG_RUNTIME_DIR", QByteArray());
    test::CapturedLog log;
    EXPECT_EQ(platform::kwinScriptFolder(), QString());
    EXPECT_EQ(log.lines().size(), 1);
}

// A settings file the user keeps elsewhere and links into the settings
// folder is read and written where the link leads, as long as no one but the
// user could have made or could change the link, what it leads through and
// what it leads to; any other link is left to the readers and writers, which
// refuse it, with one line saying why it was not followed.
TEST(PrivateFolders, ALinkIsFollowedOnlyWhereTheUserAloneCouldHaveMadeIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    // Gone before the folder is: a path that long is removed through
    // descriptors.
    std::vector<std::unique_ptr<test::LongPathChain>> chains;
    const auto link = [](const QString &target, const QString &at) {
        QDir().mkpath(QFileInfo(at).path());
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    };
    struct Case
    {
        const char *name;
        // Makes what stands at `path` in the case's folder `f`; answers the
        // file a followed link leads to, or empty when the link is refused.
        std::function<QString(const QString &f, const QString &path)> make;
    };
    const Case cases[] = {
        {"no link: a file", [](const QString &, const QString &path) { write(path, "x"); return path; }},
        {"no link: nothing", [](const QString &, const QString &path) { return path; }},
        {"to a file of the user's own",
         [&](const QString &f, const QString &path) {
             write(f + QStringLiteral("/dotfiles/config.xml"), "x");
             link(f + QStringLiteral("/dotfiles/config.xml"), path);
             return f + QStringLiteral("/dotfiles/config.xml");
         }},
        {"relative, through a parent",
         [&](const QString &f, const QString &path) {
             write(f + QStringLiteral("/dotfiles/config.xml"), "x");
             link(QStringLiteral("../dotfiles/config.xml"), path);
             return f + QStringLiteral("/dotfiles/config.xml");
         }},
        {"a link to a link",
         [&](const QString &f, const QString &path) {
             write(f + QStringLiteral("/store/config.xml"), "x");
             link(QStringLiteral("../store/config.xml"), f + QStringLiteral("/dotfiles/config.xml"));
             link(f + QStringLiteral("/dotfiles/config.xml"), path);
             return f + QStringLiteral("/store/config.xml");
         }},
        {"through a linked folder",
         [&](const QString &f, const QString &path) {
             write(f + QStringLiteral("/real/config.xml"), "x");
             link(f + QStringLiteral("/real"), f + QStringLiteral("/dotfiles"));
             link(f + QStringLiteral("/dotfiles/config.xml"), path);
             return f + QStringLiteral("/real/config.xml");
         }},
        {"dangling, into a folder of the user's own",
         [&](const QString &f, const QString &path) {
             QDir().mkpath(f + QStringLiteral("/dotfiles"));
             link(f + QStringLiteral("/dotfiles/config.xml"), path);
             return f + QStringLiteral("/dotfiles/config.xml");
         }},
        {"kMaxOwnLinks links in a row",
         [&](const QString &f, const QString &path) {
             write(f + QStringLiteral("/end"), "x");
             QString next = f + QStringLiteral("/end");
             for (int i = 1; i < platform::kMaxOwnLinks; ++i) {
                 const QString hop = f + QStringLiteral("/hop%1").arg(i);
                 link(next, hop);
                 next = hop;
             }
             link(next, path);
             return f + QStringLiteral("/end");
         }},
        {"through a sticky folder, by a folder of the user's own",
         [&](const QString &f, const QString &path) {
             write(f + QStringLiteral("/sticky/mine/config.xml"), "x");
             chmodTo(f + QStringLiteral("/sticky"), 01777);
             link(f + QStringLiteral("/sticky/mine/config.xml"), path);
             return f + QStringLiteral("/sticky/mine/config.xml");
         }},
        // The system opens a path of up to PATH_MAX - 1 bytes.
        {"a chain to a path one byte short of the system's limit",
         [&](const QString &f, const QString &path) {
             chains.push_back(std::make_unique<test::LongPathChain>(f, PATH_MAX - 1, "config.xml"));
             EXPECT_TRUE(chains.back()->linkFrom(path));
             return QFile::decodeName(chains.back()->end());
         }},
        {"dangling, into a folder that is missing",
         [&](const QString &f, const QString &path) {
             link(f + QStringLiteral("/gone/config.xml"), path);
             return QString();
         }},
        {"into a folder others may write",
         [&](const QString &f, const QString &path) {
             write(f + QStringLiteral("/shared/config.xml"), "x");
             chmodTo(f + QStringLiteral("/shared"), 01777);
             link(f + QStringLiteral("/shared/config.xml"), path);
             return QString();
         }},
        {"standing in a folder others may write, on the way",
         [&](const QString &f, const QString &path) {
             write(f + QStringLiteral("/dotfiles/config.xml"), "x");
             link(f + QStringLiteral("/dotfiles/config.xml"), f + QStringLiteral("/shared/config.xml"));
             chmodTo(f + QStringLiteral("/shared"), 0777);
             link(f + QStringLiteral("/shared/config.xml"), path);
             return QString();
         }},
        {"relative, climbing through a folder others may write",
         [&](const QString &f, const QString &path) {
             write(f + QStringLiteral("/shared/mine/config.xml"), "x");
             chmodTo(f + QStringLiteral("/shared"), 0777);
             link(QStringLiteral("../shared/mine/config.xml"), path);
             return QString();
         }},
        {"through a folder link of the user's own in a folder others may write",
         [&](const QString &f, const QString &path) {
             write(f + QStringLiteral("/real/config.xml"), "x");
             link(f + QStringLiteral("/real"), f + QStringLiteral("/shared/mine"));
             chmodTo(f + QStringLiteral("/shared"), 0777);
             link(f + QStringLiteral("/shared/mine/config.xml"), path);
             return QString();
         }},
        {"to another user's file, or one others may write",
         [&](const QString &f, const QString &path) {
             const QString file = f + QStringLiteral("/dotfiles/config.xml");
             write(file, "x");
             if (::getuid() == 0) {
                 EXPECT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
             } else {
                 chmodTo(file, 0646);
             }
             link(file, path);
             return QString();
         }},
        {"to a folder",
         [&](const QString &f, const QString &path) {
             QDir().mkpath(f + QStringLiteral("/dotfiles"));
             link(f + QStringLiteral("/dotfiles"), path);
             return QString();
         }},
        {"a loop",
         [&](const QString &f, const QString &path) {
             link(path, f + QStringLiteral("/other"));
             link(f + QStringLiteral("/other"), path);
             return QString();
         }},
        {"a chain to a path over the system's limit",
         [&](const QString &f, const QString &path) {
             chains.push_back(std::make_unique<test::LongPathChain>(f, 4459, "config.xml"));
             EXPECT_TRUE(chains.back()->linkFrom(path));
             return QString();
         }},
        {"one link more than kMaxOwnLinks",
         [&](const QString &f, const QString &path) {
             write(f + QStringLiteral("/end"), "x");
             QString next = f + QStringLiteral("/end");
             for (int i = 1; i <= platform::kMaxOwnLinks; ++i) {
                 const QString hop = f + QStringLiteral("/hop%1").arg(i);
                 link(next, hop);
                 next = hop;
             }
             link(next, path);
             return QString();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = root + QLatin1Char('/') + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString path = f + QStringLiteral("/.Quillmere/config.xml");
        QDir().mkpath(f + QStringLiteral("/.Quillmere"));
        const QString expected = c.make(f, path);
        test::CapturedLog log;
        const QString followed = platform::followOwnLink(path);
        if (!expected.isEmpty()) {
            EXPECT_EQ(followed, expected);
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
        } else {
            EXPECT_EQ(followed, path);
            ASSERT_EQ(log.warnings().size(), 1);
            EXPECT_TRUE(log.warnings()[0].contains(path)) << log.warnings()[0].toStdString();
            // Asked again at the next save: not said again.
            EXPECT_EQ(platform::followOwnLink(path), path);
            EXPECT_EQ(log.warnings().size(), 1);
        }
    }
}

// Another user plants a folder link where the user's own link to the
// settings passes, the link of config.xml or that of the settings folder
// ~/.Quillmere itself: in a shared folder, in a sticky one by an entry of
// their own, in a folder of the user's that others may write, at the end of
// a relative link that climbs. Or they move a link of the user's own into
// the way, which only the folder it stands in lets them do: there the folder
// alone says that the link is not the user's choice. The link leads to a
// folder of the user's (~/Documents); the settings are never read or
// written there, and one line says why the user's link is not followed.
TEST(PrivateFolders, AFolderLinkAnotherUserPlantedOnTheWayIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user (CI runs as root)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    // The second user reaches the shared folders.
    chmodTo(root, 0755);
    const auto link = [](const QString &target, const QString &at) {
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
    };
    const auto move = [](const QString &from, const QString &to) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    struct Case
    {
        const char *name;
        // In the case's folder `f` with the user's home `home`: the shared
        // folders made; answers where the user keeps the settings folder,
        // absolute or relative to the home.
        std::function<QString(const QString &f, const QString &home)> share;
        // What the second user does there.
        std::function<bool(const QString &f, const QString &home)> plant;
    };
    const Case cases[] = {
        {"through a shared folder",
         [](const QString &f, const QString &) {
             QDir().mkpath(f + QStringLiteral("/shared"));
             chmodTo(f + QStringLiteral("/shared"), 0777);
             return f + QStringLiteral("/shared/mine");
         },
         [&](const QString &f, const QString &home) {
             return link(home + QStringLiteral("/Documents"), f + QStringLiteral("/shared/mine"));
         }},
        {"through another's link in a sticky folder",
         [](const QString &f, const QString &) {
             QDir().mkpath(f + QStringLiteral("/shared"));
             chmodTo(f + QStringLiteral("/shared"), 01777);
             return f + QStringLiteral("/shared/mine");
         },
         [&](const QString &f, const QString &home) {
             return link(home + QStringLiteral("/Documents"), f + QStringLiteral("/shared/mine"));
         }},
        {"through another's folder in a sticky folder",
         [](const QString &f, const QString &) {
             QDir().mkpath(f + QStringLiteral("/shared"));
             chmodTo(f + QStringLiteral("/shared"), 01777);
             return f + QStringLiteral("/shared/theirs/mine");
         },
         [&](const QString &f, const QString &home) {
             return ::mkdir(QFile::encodeName(f + QStringLiteral("/shared/theirs")).constData(), 0755) == 0
                 && link(home + QStringLiteral("/Documents"), f + QStringLiteral("/shared/theirs/mine"));
         }},
        {"a folder link of the user's own, to a shared folder, on the way",
         [&](const QString &f, const QString &home) {
             QDir().mkpath(f + QStringLiteral("/shared"));
             chmodTo(f + QStringLiteral("/shared"), 0777);
             EXPECT_TRUE(link(f + QStringLiteral("/shared/dots"), home + QStringLiteral("/dotfiles")));
             return home + QStringLiteral("/dotfiles");
         },
         [&](const QString &f, const QString &home) {
             return link(home + QStringLiteral("/Documents"), f + QStringLiteral("/shared/dots"));
         }},
        {"through a folder of the user's that others may write",
         [](const QString &, const QString &home) {
             QDir().mkpath(home + QStringLiteral("/dotfiles"));
             chmodTo(home + QStringLiteral("/dotfiles"), 0777);
             return home + QStringLiteral("/dotfiles/quillmere");
         },
         [&](const QString &, const QString &home) {
             return link(home + QStringLiteral("/Documents"), home + QStringLiteral("/dotfiles/quillmere"));
         }},
        {"relative, climbing into a shared folder",
         [](const QString &f, const QString &) {
             QDir().mkpath(f + QStringLiteral("/shared"));
             chmodTo(f + QStringLiteral("/shared"), 0777);
             return QStringLiteral("../shared/mine");
         },
         [&](const QString &f, const QString &home) {
             return link(home + QStringLiteral("/Documents"), f + QStringLiteral("/shared/mine"));
         }},
        // The user's own link to ~/Documents, renamed by the other user to
        // the name the user's settings link passes: its owner is the user,
        // and only the folder it stands in refuses it.
        {"the user's own link, moved into the way in a shared folder",
         [&](const QString &f, const QString &home) {
             QDir().mkpath(f + QStringLiteral("/shared"));
             chmodTo(f + QStringLiteral("/shared"), 0777);
             EXPECT_TRUE(link(home + QStringLiteral("/Documents"), f + QStringLiteral("/shared/docs")));
             return f + QStringLiteral("/shared/mine");
         },
         [&](const QString &f, const QString &) {
             return move(f + QStringLiteral("/shared/docs"), f + QStringLiteral("/shared/mine"));
         }},
        {"the user's own link, moved into the way in a folder of the user's that others may write",
         [&](const QString &, const QString &home) {
             QDir().mkpath(home + QStringLiteral("/dotfiles"));
             chmodTo(home + QStringLiteral("/dotfiles"), 0777);
             EXPECT_TRUE(link(home + QStringLiteral("/Documents"), home + QStringLiteral("/dotfiles/docs")));
             return home + QStringLiteral("/dotfiles/quillmere");
         },
         [&](const QString &, const QString &home) {
             return move(home + QStringLiteral("/dotfiles/docs"), home + QStringLiteral("/dotfiles/quillmere"));
         }},
        {"the user's own link, moved into the way in a folder the other's group may write",
         [&](const QString &f, const QString &home) {
             const QString shared = f + QStringLiteral("/shared");
             QDir().mkpath(shared);
             EXPECT_EQ(::chown(QFile::encodeName(shared).constData(), 0, test::kSecondUsersGroup), 0);
             chmodTo(shared, 0775);
             EXPECT_TRUE(link(home + QStringLiteral("/Documents"), shared + QStringLiteral("/docs")));
             return shared + QStringLiteral("/mine");
         },
         [&](const QString &f, const QString &) {
             return move(f + QStringLiteral("/shared/docs"), f + QStringLiteral("/shared/mine"));
         }},
    };
    const QByteArray document("the user's own document");
    for (const Case &c : cases) {
        // The link of config.xml, then that of the settings folder.
        for (const bool folderLink : {false, true}) {
            // ~/Documents/config.xml missing, then one of the user's there.
            for (const bool there : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (folderLink ? ", ~/.Quillmere linked" : ", config.xml linked")
                             + (there ? ", a file there" : ", no file there"));
                const QString f = root + QLatin1Char('/')
                    + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'))
                    + (folderLink ? "-folder" : "-file") + (there ? "-1" : "-0");
                const QString home = f + QStringLiteral("/home");
                const QString documents = home + QStringLiteral("/Documents");
                QDir().mkpath(home + QStringLiteral("/.Quillmere"));
                QDir().mkpath(documents);
                if (there)
                    write(documents + QStringLiteral("/config.xml"), document);
                const QString settings = c.share(f, home);
                const QString at = home + (folderLink ? QStringLiteral("/.Quillmere") : QStringLiteral("/.Quillmere/config.xml"));
                const QString target = folderLink ? settings
                                                  : (settings.startsWith(QLatin1Char('/')) ? settings : QStringLiteral("../") + settings)
                        + QStringLiteral("/config.xml");
                if (folderLink) {
                    ASSERT_TRUE(QDir(home).rmdir(QStringLiteral(".Quillmere")));
                }
                ASSERT_TRUE(link(target, at));
                ASSERT_TRUE(test::asSecondUser([&] { return c.plant(f, home); }));

                test::CapturedLog log;
                const QString used = folderLink ? platform::settingsFolderIn(home) : platform::followOwnLink(at);
                EXPECT_EQ(log.warnings().size(), 1) << log.warnings().join(QLatin1Char('\n')).toStdString();
                EXPECT_TRUE(!log.warnings().isEmpty() && log.warnings()[0].contains(at))
                    << log.warnings().join(QLatin1Char('\n')).toStdString();
                if (folderLink) {
                    // A folder of this run stands in, and the settings go
                    // there.
                    EXPECT_NE(used, at);
                    EXPECT_TRUE(platform::settingsFolderLinkRefused(home));
                    EXPECT_TRUE(platform::isOwnFolder(used));
                    EXPECT_TRUE(QDir(used).isEmpty());
                    EXPECT_TRUE(platform::writeSmallFile(used + QStringLiteral("/config.xml"), "<Config/>"));
                } else {
                    // A save goes where the answer says: nowhere, the link
                    // refused.
                    EXPECT_EQ(used, at);
                    EXPECT_FALSE(platform::writeSmallFile(used, "<Config/>"));
                }
                EXPECT_EQ(QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                          there ? QStringList{QStringLiteral("config.xml")} : QStringList());
                if (there) {
                    QFile kept(documents + QStringLiteral("/config.xml"));
                    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
                    EXPECT_EQ(kept.readAll(), document);
                }
                // The user's link stays as the user made it.
                char kept[4096] = {};
                ASSERT_GT(::readlink(QFile::encodeName(at).constData(), kept, sizeof kept - 1), 0);
                EXPECT_EQ(QFile::decodeName(kept), target);
            }
        }
    }
}

// A settings folder the user keeps elsewhere and links to from
// ~/.Quillmere is used where the link leads, named without links, as long as
// no one but the user could have made or could change the link, what it
// leads through and the folder it leads to, and the files kept there can be
// named within the system's limit on a path. Any other link is refused: a
// folder of the run stands in, one line says why, and the link and where it
// leads stay as they are.
TEST(PrivateFolders, ASettingsFolderLinkIsFollowedOnlyWhereTheUserAloneCouldHaveMadeIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    std::vector<std::unique_ptr<test::LongPathChain>> chains;
    const auto link = [](const QString &target, const QString &at) {
        QDir().mkpath(QFileInfo(at).path());
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    };
    // The longest path of a folder whose files two levels down all fit.
    constexpr int kLongestFolder = PATH_MAX - 1 - platform::kRoomBelowSettingsFolder;
    struct Case
    {
        const char *name;
        // Makes the link `at` in the case's folder `f`; answers the folder a
        // followed link leads to, or empty when the folder is not used.
        std::function<QString(const QString &f, const QString &at)> make;
        // Followed, to a folder that is not used for what it holds.
        bool followed = false;
    };
    const Case cases[] = {
        {"to a folder of the user's own",
         [&](const QString &f, const QString &at) {
             write(f + QStringLiteral("/dotfiles/quillmere/config.xml"), "x");
             link(f + QStringLiteral("/dotfiles/quillmere"), at);
             return f + QStringLiteral("/dotfiles/quillmere");
         }},
        {"by a name ending in a slash",
         [&](const QString &f, const QString &at) {
             QDir().mkpath(f + QStringLiteral("/dotfiles/quillmere"));
             link(f + QStringLiteral("/dotfiles/quillmere/"), at);
             return f + QStringLiteral("/dotfiles/quillmere");
         }},
        {"relative, through a linked folder",
         [&](const QString &f, const QString &at) {
             write(f + QStringLiteral("/real/quillmere/config.xml"), "x");
             link(f + QStringLiteral("/real"), f + QStringLiteral("/dotfiles"));
             link(QStringLiteral("../dotfiles/quillmere"), at);
             return f + QStringLiteral("/real/quillmere");
         }},
        {"a chain to a folder whose files all fit the system's limit",
         [&](const QString &f, const QString &at) {
             chains.push_back(std::make_unique<test::LongPathChain>(f, kLongestFolder));
             EXPECT_TRUE(chains.back()->linkFrom(at));
             return QFile::decodeName(chains.back()->end());
         }},
        {"a chain to a folder one byte longer",
         [&](const QString &f, const QString &at) {
             chains.push_back(std::make_unique<test::LongPathChain>(f, kLongestFolder + 1));
             EXPECT_TRUE(chains.back()->linkFrom(at));
             return QString();
         }},
        {"a chain to a folder over the system's limit",
         [&](const QString &f, const QString &at) {
             chains.push_back(std::make_unique<test::LongPathChain>(f, 4459));
             EXPECT_TRUE(chains.back()->linkFrom(at));
             return QString();
         }},
        {"dangling",
         [&](const QString &f, const QString &at) {
             link(f + QStringLiteral("/gone"), at);
             return QString();
         }},
        {"to a file",
         [&](const QString &f, const QString &at) {
             write(f + QStringLiteral("/dotfiles/quillmere"), "x");
             link(f + QStringLiteral("/dotfiles/quillmere"), at);
             return QString();
         }},
        {"through a folder others may write",
         [&](const QString &f, const QString &at) {
             write(f + QStringLiteral("/shared/quillmere/config.xml"), "x");
             chmodTo(f + QStringLiteral("/shared"), 0777);
             link(f + QStringLiteral("/shared/quillmere"), at);
             return QString();
         }},
        {"to a folder others may write, sticky",
         [&](const QString &f, const QString &at) {
             QDir().mkpath(f + QStringLiteral("/open"));
             chmodTo(f + QStringLiteral("/open"), 01777);
             link(f + QStringLiteral("/open"), at);
             return QString();
         }},
        {"to a folder holding a file others may write",
         [&](const QString &f, const QString &at) {
             write(f + QStringLiteral("/dotfiles/quillmere/config.xml"), "x");
             chmodTo(f + QStringLiteral("/dotfiles/quillmere/config.xml"), 0646);
             link(f + QStringLiteral("/dotfiles/quillmere"), at);
             return QString();
         },
         true},
        {"standing in a home others may write",
         [&](const QString &f, const QString &at) {
             write(f + QStringLiteral("/dotfiles/quillmere/config.xml"), "x");
             link(f + QStringLiteral("/dotfiles/quillmere"), at);
             chmodTo(QFileInfo(at).path(), 0777);
             return QString();
         }},
        {"a loop",
         [&](const QString &f, const QString &at) {
             link(at, f + QStringLiteral("/other"));
             link(f + QStringLiteral("/other"), at);
             return QString();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = root + QLatin1Char('/') + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString home = f + QStringLiteral("/home");
        const QString at = home + QStringLiteral("/.Quillmere");
        QDir().mkpath(home);
        const QString expected = c.make(f, at);
        const QString target = QFile::symLinkTarget(at);
        test::CapturedLog log;
        const QString used = platform::settingsFolderIn(home);
        EXPECT_EQ(platform::settingsFolderIn(home), used);
        if (!expected.isEmpty()) {
            EXPECT_EQ(used, expected);
            EXPECT_FALSE(platform::settingsFolderLinkRefused(home));
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
            // What the programs keep there is saved where the link leads.
            EXPECT_TRUE(platform::writeSmallFile(used + QStringLiteral("/dialogpos.ini"), "[position]"));
            EXPECT_TRUE(QFileInfo::exists(at + QStringLiteral("/dialogpos.ini")));
            continue;
        }
        EXPECT_NE(used, at);
        EXPECT_EQ(platform::settingsFolderLinkRefused(home), !c.followed);
        EXPECT_TRUE(platform::isOwnFolder(used));
        EXPECT_TRUE(QDir(used).isEmpty());
        EXPECT_EQ(log.warnings().size(), 1) << log.warnings().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(!log.warnings().isEmpty() && log.warnings()[0].contains(at))
            << log.warnings().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(QFileInfo(at).isSymLink());
        EXPECT_EQ(QFile::symLinkTarget(at), target);
    }
}

// A program's folder of its run goes with all that is in it when the
// program asks, as it ends (a link in it goes as a link); a start removes
// the run folders that programs ended without removing: only folders of
// that name in the temporary folder that are the user's own, and never one
// that a program still runs with (here this test's own).
TEST(PrivateFolders, ARunFolderGoesAsItsProgramEndsAndAStaleOneAtALaterStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const QString temp = root + QStringLiteral("/tmp");
    QDir().mkpath(temp);
    Setting tmp("TMPDIR", temp.toUtf8());
    // The one this process made before, in the temporary folder it had.
    platform::removePrivateRunFolder();
    const QString inRun = platform::privateRunFolder(QStringLiteral("0/.Quillmere"));
    const QString own = QFileInfo(QFileInfo(inRun).path()).path();
    EXPECT_EQ(QFileInfo(own).path(), temp);
    EXPECT_TRUE(QFileInfo(own).fileName().startsWith(QStringLiteral("quillmere-settings-")));
    EXPECT_TRUE(platform::isOwnFolder(own));
    const QString outside = root + QStringLiteral("/kept");
    write(outside + QStringLiteral("/file"), "the user's");
    write(inRun + QStringLiteral("/apps/Photoshop.xml"), "x");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(inRun + QStringLiteral("/link")).constData()), 0);

    // Left by a program that ended without removing it, as programs before
    // this one left theirs.
    const QString stale = temp + QStringLiteral("/quillmere-settings-Stale1");
    write(stale + QStringLiteral("/settings/config.xml"), "x");
    write(stale + QStringLiteral("/0/.Quillmere/apps/Photoshop.xml"), "x");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(stale + QStringLiteral("/link")).constData()), 0);
    // What stays: not of that name, not a folder, a link, another user's.
    QStringList staying{QStringLiteral("quillmere-settings-Longer1"), QStringLiteral("quillmere-other-abcdef"),
                        QStringLiteral("quillmere-settings-File01"), QStringLiteral("quillmere-settings-Link01")};
    QDir().mkpath(temp + QLatin1Char('/') + staying[0]);
    QDir().mkpath(temp + QLatin1Char('/') + staying[1]);
    write(temp + QLatin1Char('/') + staying[2], "x");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(temp + QLatin1Char('/') + staying[3]).constData()), 0);
    if (::geteuid() == 0) {
        staying << QStringLiteral("quillmere-settings-Other1");
        write(temp + QLatin1Char('/') + staying.back() + QStringLiteral("/settings/config.xml"), "x");
        ASSERT_EQ(::chown(QFile::encodeName(temp + QLatin1Char('/') + staying.back()).constData(), test::kSecondUser,
                          test::kSecondUsersGroup),
                  0);
    }

    test::CapturedLog log;
    platform::removeStaleRunFolders();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo(stale).isSymLink());
    for (const QString &name : staying)
        EXPECT_TRUE(QFileInfo::exists(temp + QLatin1Char('/') + name) || QFileInfo(temp + QLatin1Char('/') + name).isSymLink())
            << qPrintable(name);
    EXPECT_TRUE(QFileInfo::exists(inRun + QStringLiteral("/apps/Photoshop.xml")));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/file")));

    platform::removePrivateRunFolder();
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/file")));
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join(QLatin1Char('\n')).toStdString();
    // A later need makes another.
    const QString again = platform::privateRunFolder(QStringLiteral("settings"));
    EXPECT_TRUE(platform::isOwnFolder(again));
    EXPECT_NE(QFileInfo(again).path(), own);
    platform::removePrivateRunFolder();
}
