// The launcher in process on the process, workspace and notification
// doubles, in a temporary home and install root.

#include "guide/FlagFiles.h"
#include "launcher/LauncherStartup.h"
#include "launcher/MainWindow.h"
#include "launcher/ProcessNotifaction.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Processes.h"
#include "platform/PropertyList.h"
#include "platform/Workspace.h"
#include "support/CapturedLog.h"
#include "support/SmallFilesystem.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

using namespace quill;
using namespace quill::launcher;
using quill::platform::ProcessInfo;

namespace {

// Tests count these two through posted(), which compares the whole name, so another notification
// the launcher posts does not disturb the counts.
const QString kShow = QStringLiteral("OnShowTrueQuillmereUI");
const QString kHide = QStringLiteral("OnHideTrueQuillmereUI");

// A file that cannot be opened reads as a null array, and that compares equal to an empty one. A
// test that must tell a missing file from an empty one therefore checks QFile::exists as well.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from the function it stands in, which is why this returns void. A failed
// open marks the test as failed but ends only this helper, and the caller goes on.
void writeFile(const QString &path, const QByteArray &data)
{
    // QFile does not create missing parent folders, so without this the open would fail for a path
    // in a new folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Puts the doubles behind the platform layer and lays out a small agent installation in the
// temporary environment. Tests set procs.running, act on the launcher, then read what
// procs.starts, procs.ends and center.posted recorded. These lists grow until a test clears them,
// so a loop over cases has to clear them itself.
class Launcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because the paths asked for below have to lie in the temporary root and
        // home.
        env = std::make_unique<test::TempEnvironment>();
        platform::setProcesses(&procs);
        platform::setNotificationCenter(&center);
        platform::setWorkspace(&workspace);
        platform::setClock(&clock);
        platform::setManualMainQueue(&queue);
        // Done at both ends of a test, so that nothing ProcessNotifaction keeps beyond its objects
        // passes from one test to the next.
        ProcessNotifaction::ResetForTest();
        resources = AgentContents() + QStringLiteral("/Resources");
        // Each resource has a text of its own, so a test can tell from the content alone whether a
        // file came from the agent or was the user's.
        writeFile(resources + QStringLiteral("/config.xml"), "agent config");
        writeFile(resources + QStringLiteral("/Template.xml"), "agent template");
        writeFile(resources + QStringLiteral("/apps/Krita.xml"), "krita");
        const QString agent = AgentContents() + QStringLiteral("/MacOS/QuillmereAgent");
        writeFile(agent, "#!/bin/sh\n");
        QFile(agent).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Only the folder of the run flag file is made here. The file itself is left out, so a
        // test begins without one unless it writes it.
        QDir().mkpath(QFileInfo(guide::runFlagFile()).absolutePath());
        QDir().mkpath(env->home());
    }
    // The platform layer was given pointers to members of this fixture. They are taken back here,
    // before the members are destroyed, or the next test could reach dead doubles. The environment
    // goes last, so its folders still stand while the rest is withdrawn.
    void TearDown() override
    {
        ProcessNotifaction::ResetForTest();
        platform::setManualMainQueue(nullptr);
        platform::setClock(nullptr);
        platform::setWorkspace(nullptr);
        platform::setNotificationCenter(nullptr);
        platform::setProcesses(nullptr);
        env.reset();
    }

    // Counts since center.posted was last cleared, not since the last call.
    int posted(const QString &name) const
    {
        int n = 0;
        for (const platform::Notification &p : center.posted)
            n += p.name == name ? 1 : 0;
        return n;
    }
    QString folder() const { return ConfigurationFolder(); }
    // Spelled out from the install root, so the expected path does not come from the launcher's
    // own path code.
    QString guideProgram() const
    {
        return env->root() + QStringLiteral("/Applications/Quillmere/Driver/QuillmereGuide.app/Contents/MacOS/QuillmereGuide");
    }
    // Moves the clock first and then runs what has fallen due by the new time. The other way
    // round, work due within this step would stay queued until the next call. Tests pass time only
    // through here, so a wait of seconds costs none.
    void advance(int ms)
    {
        clock.advanceMs(ms);
        queue.runDue(clock.monotonicMs());
    }

    std::unique_ptr<test::TempEnvironment> env;
    platform::TestProcesses procs;
    platform::LocalNotificationCenter center;
    platform::TestWorkspace workspace;
    platform::TestClock clock;
    platform::ManualMainQueue queue;
    QString resources;
};

TEST_F(Launcher, SeedsTheSettingsFolderForEachStateItFinds)
{
    // The three flags tell what stands in the folder beforehand, the rest what must be there
    // afterwards. A null template_after means that no Template.xml may exist.
    struct Case
    {
        const char *what;
        bool folder, config, templ;
        Seeding seeding;
        QByteArray config_after, template_after;
        bool apps;
    };
    // The presence of config.xml decides. With it, an existing template is refreshed, a deleted
    // one stays deleted and apps is not copied. Without it, the missing files are filled in, but a
    // template already there keeps its "older template" text.
    const Case cases[] = {
        {"both present", true, true, true, Seeding::Existing, "user config", "agent template", false},
        {"template deleted", true, true, false, Seeding::Existing, "user config", QByteArray(), false},
        {"no config", true, false, true, Seeding::Existing, "agent config", "older template", true},
        {"no folder", false, false, false, Seeding::Created, "agent config", "agent template", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one home, so each has to begin without the folder the previous one left.
        QDir(folder()).removeRecursively();
        if (c.folder)
            QDir().mkpath(folder());
        if (c.config)
            writeFile(folder() + QStringLiteral("/config.xml"), "user config");
        if (c.templ)
            writeFile(folder() + QStringLiteral("/Template.xml"), c.config ? "user template" : "older template");
        EXPECT_EQ(SeedConfigurationFolder(), c.seeding);
        EXPECT_EQ(readFile(folder() + QStringLiteral("/config.xml")), c.config_after);
        // Asked separately because readFile gives equal results for a missing and an empty file.
        EXPECT_EQ(QFile::exists(folder() + QStringLiteral("/Template.xml")), !c.template_after.isNull());
        EXPECT_EQ(readFile(folder() + QStringLiteral("/Template.xml")), c.template_after);
        EXPECT_EQ(QFile::exists(folder() + QStringLiteral("/apps/Krita.xml")), c.apps);
        // No intermediate copy may be left beside the template, whichever way the case went.
        EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/Template.xml.new")));
    }
}

// Settings the user keeps elsewhere and links into the folder: the agent's
// template is put where the link leads, the link kept, and a config.xml
// that a link stands for is there, not missing.
TEST_F(Launcher, ATemplateLinkedFromElsewhereIsRefreshedWhereTheLinkLeads)
{
    QDir().mkpath(folder());
    const QString dotfiles = env->home() + QStringLiteral("/dotfiles");
    writeFile(dotfiles + QStringLiteral("/config.xml"), "user config");
    writeFile(dotfiles + QStringLiteral("/Template.xml"), "user template");
    for (const char *name : {"/config.xml", "/Template.xml"})
        ASSERT_TRUE(QFile::link(dotfiles + QLatin1String(name), folder() + QLatin1String(name)));
    EXPECT_EQ(SeedConfigurationFolder(), Seeding::Existing);
    EXPECT_EQ(readFile(dotfiles + QStringLiteral("/config.xml")), "user config");
    // Read at the link's target: had the link itself been replaced by a new file, the old "user
    // template" would still be here.
    EXPECT_EQ(readFile(dotfiles + QStringLiteral("/Template.xml")), "agent template");
    // isSymLink looks at the entry itself, while reading through the folder would follow the link
    // and not show whether it was kept.
    EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("/Template.xml")).isSymLink());
    // The apps folder is copied only where config.xml is missing, so its absence shows that the
    // linked config.xml counted as present.
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/apps/Krita.xml")));
}

TEST_F(Launcher, AFailedTemplateCopyLeavesTheOldOne)
{
    QDir().mkpath(folder());
    writeFile(folder() + QStringLiteral("/config.xml"), "user config");
    writeFile(folder() + QStringLiteral("/Template.xml"), "user template");
    // With its source gone the copy must fail, yet the folder still counts as Existing and the
    // user's template has to survive.
    QFile::remove(resources + QStringLiteral("/Template.xml"));
    EXPECT_EQ(SeedConfigurationFolder(), Seeding::Existing);
    EXPECT_EQ(readFile(folder() + QStringLiteral("/Template.xml")), "user template");
    // Just config.xml and Template.xml: a partial or temporary copy would make a third entry.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 2);
}

// The launcher's copies onto a filesystem with no space left: nothing half
// copied stands anywhere, every file that was there stays byte for byte, one
// log line says why; once there is space the next start seeds the folder.
TEST_F(Launcher, OnAFullDiskTheSettingsFolderKeepsWhatItHadUntilThereIsSpace)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
    // Mounted over the home, where the settings folder lies, with 1 MiB in all. The files that
    // SetUp wrote as agent resources stay readable as the source of the copies.
    test::SmallFilesystem disk(env->home(), 1024 * 1024);
    ASSERT_TRUE(disk.mounted()) << qPrintable(disk.error());
    const struct
    {
        const char *what;
        bool folder;
        QByteArray config, templ; // null: no file
        // The result expected on the full disk. The second start must return Existing in all three
        // cases, and the two After texts describe the folder after that start.
        Seeding seeding;
        QByteArray configAfter, templateAfter;
    } cases[] = {
        {"a new settings folder", false, QByteArray(), QByteArray(), Seeding::Created, "agent config", "agent template"},
        {"a folder without config.xml", true, QByteArray(), "older template", Seeding::Existing, "agent config",
         "older template"},
        {"a template refreshed", true, "user config", "user template", Seeding::Existing, "user config",
         "agent template"},
    };
    const QString config = folder() + QStringLiteral("/config.xml");
    const QString templ = folder() + QStringLiteral("/Template.xml");
    // Takes both contents and then the names of all entries, hidden ones too, so a leftover under
    // any name shows up. A missing folder and an empty one give the same state, so the first case
    // may make the folder and still pass.
    const auto state = [&] {
        return QStringList{QString::fromUtf8(QFile::exists(config) ? readFile(config) : "<no file>"),
                           QString::fromUtf8(QFile::exists(templ) ? readFile(templ) : "<no file>")}
            + QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(folder()));
        }
        if (!c.config.isNull())
            writeFile(config, c.config);
        if (!c.templ.isNull())
            writeFile(templ, c.templ);
        // Filled only after the case's own files are written, as those need space themselves.
        ASSERT_TRUE(disk.fill());
        const QStringList before = state();
        {
            // The block ends the capture before the second start, so only warnings from the full
            // disk are counted.
            test::CapturedLog log;
            EXPECT_EQ(SeedConfigurationFolder(), c.seeding);
            EXPECT_EQ(log.warnings().size(), 1) << qPrintable(log.warnings().join(QLatin1Char('\n')));
            // Together with the count above, this means that the single warning is the one that
            // names the cause, not one warning for each file that failed.
            EXPECT_EQ(log.warnings().filter(QStringLiteral("No space left on device")).size(), 1);
        }
        EXPECT_EQ(state(), before);

        disk.release();
        // Existing even for the case that began without a folder, since the first start made it.
        // The missing config.xml, not a new folder, is what brings the agent's files in now.
        EXPECT_EQ(SeedConfigurationFolder(), Seeding::Existing);
        EXPECT_EQ(readFile(config), c.configAfter);
        EXPECT_EQ(readFile(templ), c.templateAfter);
        // True for the first two cases, where config.xml came from the agent, and false for the
        // refreshed template, where the user's was kept.
        EXPECT_EQ(QFile::exists(folder() + QStringLiteral("/apps/Krita.xml")), c.configAfter == "agent config");
    }
}

// A plain file stands where a parent of the settings folder should be, so the folder cannot be
// made. The result has to differ from Created, or a failure would pass for a first run.
TEST_F(Launcher, AFolderThatCannotBeMadeIsNoFirstRun)
{
    QDir(env->home() + QStringLiteral("/.Quillmere")).removeRecursively();
    writeFile(env->home() + QStringLiteral("/.Quillmere"), "a file in the way");
    EXPECT_EQ(SeedConfigurationFolder(), Seeding::CreationFailed);
}

TEST_F(Launcher, TheFirstRunDecisionEndsARunningGuideAndStartsTheGuideUnlessItWasDone)
{
    struct Case
    {
        const char *what;
        const char *installed; // nullptr: no installed flag file
        const char *run;       // nullptr: no run flag file
        int result;
    };
    // Installed in most cases, so that a result of 1 or -1 there can only have come from the run
    // flag file.
    const char *zero = "<plist><dict><key>guide</key><integer>0</integer></dict></plist>";
    // The result is the number under "guide". A missing key, an unreadable file, no file at all
    // and a text that is no number all give 0, which starts the guide. Any other number here, -1
    // included, is handed back as it is and starts nothing.
    const Case cases[] = {
        {"guide 0", zero, zero, 0},
        {"no key", zero, "<plist><dict><key>KeyBoard</key><integer>3</integer></dict></plist>", 0},
        {"unreadable", zero, "not a property list", 0},
        {"no plists", nullptr, nullptr, 0},
        {"text without a number", zero, "<plist><dict><key>guide</key><string>yes</string></dict></plist>", 0},
        {"guide 1", zero, "<plist><dict><key>guide</key><integer>1</integer></dict></plist>", 1},
        {"guide -1", zero, "<plist><dict><key>guide</key><integer>-1</integer></dict></plist>", -1},
        {"copied from the installed one", "<plist><dict><key>guide</key><integer>1</integer></dict></plist>",
         nullptr, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(guide::installedFlagFile());
        QFile::remove(guide::runFlagFile());
        if (c.installed)
            writeFile(guide::installedFlagFile(), c.installed);
        if (c.run)
            writeFile(guide::runFlagFile(), c.run);
        // Two entries that differ only in letter case. Exactly one end is expected, that of 700,
        // and it comes whether or not the guide is started afterwards.
        procs.running = {ProcessInfo{700, QStringLiteral("quillmereguide")}, ProcessInfo{701, QStringLiteral("QuillmereGuide")}};
        procs.ends.clear();
        procs.starts.clear();

        EXPECT_EQ(ProcessNotifaction().isFirstOpenQuillmGuide(), c.result);
        ASSERT_EQ(procs.ends.size(), 1);
        EXPECT_EQ(procs.ends[0], qMakePair(qint64(700), true));
        if (c.result == 0) {
            ASSERT_EQ(procs.starts.size(), 1);
            EXPECT_EQ(procs.starts[0].program, guideProgram());
            EXPECT_EQ(procs.starts[0].arguments, QStringList{QStringLiteral("/mini")});
        } else {
            EXPECT_TRUE(procs.starts.isEmpty());
        }
        // Without a run flag file the installed one is copied into its place, byte for byte,
        // besides supplying the result.
        if (c.installed && !c.run) {
            EXPECT_EQ(readFile(guide::runFlagFile()), QByteArray(c.installed));
        }
    }
}

// Opened, it shows the agent's window, at once or once the agent is up; at
// login the agent starts hidden ("/mini") and nothing asks for the window.
TEST_F(Launcher, TheWindowStartsRestartsOrShowsTheAgent)
{
    const QString agentProgram = AgentContents() + QStringLiteral("/MacOS/QuillmereAgent");
    const ProcessInfo agent{800, QStringLiteral("QuillmereAgent")};
    const ProcessInfo driver{801, QStringLiteral("quillmeredriver")};
    struct Case
    {
        const char *what;
        QList<ProcessInfo> running;
        bool killsAgent, starts;
    };
    // An agent without its driver is ended and started afresh, and a driver alone does not count
    // as a running agent. Only the pair together is left as it is.
    const Case cases[] = {
        {"agent and driver", {agent, driver}, false, false},
        {"agent only", {agent}, true, true},
        {"neither", {}, false, true},
        {"driver only", {driver}, false, true},
    };
    for (const MainWindow::Start start : {MainWindow::Start::Opened, MainWindow::Start::AtLogin}) {
        const bool atLogin = start == MainWindow::Start::AtLogin;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (atLogin ? ", at login" : ", opened"));
            procs.running = c.running;
            procs.starts.clear();
            procs.ends.clear();
            center.posted.clear();
            {
                // The inner block destroys the window before the last check of the case, which
                // counts what its destructor posts.
                MainWindow window(start);
                EXPECT_FALSE(window.isVisible());
                EXPECT_EQ(window.size(), QSize(400, 300));
                if (atLogin) {
                    // Ten times the six seconds an opened launcher waits, so a request that was
                    // merely delayed would have shown up.
                    advance(60000);
                    EXPECT_EQ(posted(kShow), 0);
                    EXPECT_EQ(queue.pending(), 0);
                } else if (!c.starts) {
                    // Posted by the constructor itself: no time has passed and nothing is queued.
                    EXPECT_EQ(posted(kShow), 1);
                    EXPECT_EQ(queue.pending(), 0);
                } else {
                    EXPECT_EQ(posted(kShow), 0);
                    // The request has to come later than 5900 ms and no later than 6000 ms after
                    // the start, as 5900 + 100 = 6000. It is posted once, and an empty queue shows
                    // that it does not repeat.
                    advance(5900);
                    EXPECT_EQ(posted(kShow), 0);
                    advance(100);
                    EXPECT_EQ(posted(kShow), 1);
                    EXPECT_EQ(queue.pending(), 0);
                }
                EXPECT_EQ(procs.ends.size(), c.killsAgent ? 1 : 0);
                if (c.killsAgent) {
                    EXPECT_EQ(procs.ends[0], qMakePair(qint64(800), true));
                }
                ASSERT_EQ(procs.starts.size(), c.starts ? 1 : 0);
                if (c.starts) {
                    EXPECT_EQ(procs.starts[0].program, agentProgram);
                    EXPECT_EQ(procs.starts[0].arguments, atLogin ? QStringList{QStringLiteral("/mini")} : QStringList());
                }
                EXPECT_EQ(posted(kHide), 0);
            }
            EXPECT_EQ(posted(kHide), 1); // the window's end
        }
    }
}

// A show request of the user's (opening Quillmere again, which activates the
// running launcher, or a click on the tray) after the agent ended (crashed,
// killed): the agent is started as an opened launcher starts it and its
// window asked for once it is up; where an agent runs it is only asked, an
// agent without its driver left to bring its driver back, and a second
// request starts no second agent.
TEST_F(Launcher, AShowRequestStartsTheAgentWhereNoneRuns)
{
    const QString agentProgram = AgentContents() + QStringLiteral("/MacOS/QuillmereAgent");
    const QString launcher = env->root() + QStringLiteral("/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere");
    const ProcessInfo agent{800, QStringLiteral("QuillmereAgent")};
    const ProcessInfo driver{801, QStringLiteral("quillmeredriver")};
    enum class Request { Opening, Tray };
    struct Case
    {
        const char *what;
        Request request;
        bool shownBefore; // the launcher's activation was answered already
        QList<ProcessInfo> running;
        bool starts;
    };
    const Case cases[] = {
        {"an opening, agent and driver", Request::Opening, false, {agent, driver}, false},
        {"an opening, agent only", Request::Opening, false, {agent}, false},
        {"an opening, driver only", Request::Opening, false, {driver}, true},
        {"an opening, neither", Request::Opening, false, {}, true},
        {"an opening answered before, agent and driver", Request::Opening, true, {agent, driver}, false},
        {"an opening answered before, driver only", Request::Opening, true, {driver}, true},
        {"the tray, agent and driver", Request::Tray, false, {agent, driver}, false},
        {"the tray, agent only", Request::Tray, false, {agent}, false},
        {"the tray, driver only", Request::Tray, false, {driver}, true},
        {"the tray, neither", Request::Tray, false, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // With agent and driver both up, the constructor starts nothing and queues nothing. Only
        // then is the case's own process list put in and the constructor's show request cleared,
        // so what is counted below comes from the requests alone.
        procs.running = {agent, driver};
        MainWindow window;
        procs.running = c.running;
        procs.starts.clear();
        procs.ends.clear();
        center.posted.clear();
        // The flag is global and outlives the window, so each case sets it rather than inherit
        // what the last one left.
        g_show_appUI = c.shownBefore;
        const auto request = [&] {
            if (c.request == Request::Tray)
                window.onActivated(QSystemTrayIcon::Trigger);
            else
                workspace.announceApplication(platform::WorkspaceEvent::DidActivateApplication, launcher);
        };

        request();
        // An agent asked at once unless this activation was answered before.
        const int asked = c.starts || (c.request == Request::Opening && c.shownBefore) ? 0 : 1;
        // Where an agent is started the count is still 0, because the request waits until it is
        // up. For "the tray, agent only" it is 1 at once, and for an opening answered before it is
        // 0.
        EXPECT_EQ(posted(kShow), asked);
        ASSERT_EQ(procs.starts.size(), c.starts ? 1 : 0);
        if (c.starts) {
            EXPECT_EQ(procs.starts[0].program, agentProgram);
            EXPECT_EQ(procs.starts[0].arguments, QStringList());
            advance(5900);
            EXPECT_EQ(posted(kShow), 0);
            advance(100);
            EXPECT_EQ(posted(kShow), 1);
        }
        EXPECT_EQ(queue.pending(), 0);
        // Unlike the constructor, a request does not end an agent that lacks its driver.
        EXPECT_TRUE(procs.ends.isEmpty());

        // Asked again: the agent that runs now is asked, none is started.
        const int before = posted(kShow);
        request();
        EXPECT_EQ(procs.starts.size(), c.starts ? 1 : 0);
        // A click on the tray asks each time, while a second opening finds the show flag set and
        // adds nothing. After a start the count thus goes from 1 to 2 for the tray and stays at 1
        // for an opening.
        EXPECT_EQ(posted(kShow), before + (c.request == Request::Tray ? 1 : 0));
        EXPECT_EQ(queue.pending(), 0);
        EXPECT_TRUE(procs.ends.isEmpty());
    }
}

TEST_F(Launcher, ActivationHidingTrayAndQuitFollowTheFlags)
{
    // procs.ends is not cleared in this test, so the first check that it is empty also covers the
    // constructor. An agent without a driver would have been ended there, so this spelling has to
    // count as the driver.
    procs.running = {ProcessInfo{800, QStringLiteral("QuillmereAgent")}, ProcessInfo{801, QStringLiteral("QuillmereDriver")}};
    // A named object, so that it lives to the end of the test.
    ProcessNotifaction registration;
    MainWindow window;
    center.posted.clear();
    const QString launcher = env->root() + QStringLiteral("/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere");
    const QString agent = AgentContents() + QStringLiteral("/MacOS/QuillmereAgent");
    const QString other = QStringLiteral("/usr/bin/krita");
    auto activate = [&](const QString &path) {
        workspace.announceApplication(platform::WorkspaceEvent::DidActivateApplication, path);
    };
    auto hide = [&](const QString &path) {
        workspace.announceApplication(platform::WorkspaceEvent::DidHideApplication, path);
    };

    // Two activations in a row ask for the window once. Another program coming to the front clears
    // the flag, so the next activation of the launcher asks again and makes it 2.
    activate(launcher);
    activate(launcher);
    EXPECT_EQ(posted(kShow), 1);
    activate(other);
    activate(launcher);
    EXPECT_EQ(posted(kShow), 2);
    activate(agent); // the agent's own path is not the launcher's
    EXPECT_FALSE(g_show_appUI);
    activate(QStringLiteral("Quillmere.app/Contents/MacOS/Quillmere")); // only after the first character
    EXPECT_EQ(posted(kShow), 2);

    // Hiding follows the same pattern: a repeat is swallowed until another program's hiding comes
    // between, which gives 2 rather than 3.
    hide(launcher);
    hide(launcher);
    EXPECT_EQ(posted(kHide), 1);
    hide(other);
    hide(launcher);
    EXPECT_EQ(posted(kHide), 2);
    EXPECT_FALSE(g_show_appUI);
    activate(launcher); // hiding cleared the show flag
    EXPECT_EQ(posted(kShow), 3);

    // No flag holds the tray back: both Trigger clicks count, Context and DoubleClick do not, so 3
    // becomes 3 + 2 = 5.
    window.onActivated(QSystemTrayIcon::Trigger);
    window.onActivated(QSystemTrayIcon::Trigger);
    window.onActivated(QSystemTrayIcon::Context);
    window.onActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(posted(kShow), 5);

    // This notification must not end any process, however close its name is to the one for
    // quitting.
    center.post(QStringLiteral("OnOpenQuillmereUI"), QString());
    EXPECT_TRUE(procs.ends.isEmpty());
    center.posted.clear();
    // Only this installation's agent ends the launcher: not a process of
    // unknown origin, not another program, not an agent of another place.
    ASSERT_TRUE(QFileInfo(agent).isFile());
    // Maps process ids to the programs behind them. 801 runs under the driver's name in
    // procs.running but is another program here, 802 has the right file name in the wrong place,
    // and 803 has no entry.
    procs.executables = {{800, agent}, {801, other}, {802, QStringLiteral("/opt/elsewhere/QuillmereAgent")}};
    // The sender's id is filled in by hand, since the launcher judges a quit request by the
    // process it came from.
    const auto quitFrom = [&](qint64 pid) {
        platform::Notification quit{QStringLiteral("OnQuitQuillmereUI"), QString(), {}};
        quit.senderPid = pid;
        center.post(quit);
    };
    // 0 stands for an unknown sender. None of the four may end the launcher.
    for (qint64 stranger : {qint64(0), qint64(801), qint64(802), qint64(803)})
        quitFrom(stranger);
    EXPECT_TRUE(procs.ends.isEmpty());
    quitFrom(800);
    // A repeated request must not end the launcher a second time.
    quitFrom(800);
    ASSERT_EQ(procs.ends.size(), 1);
    // The process that is ended is the launcher's own, not the agent that sent the request.
    EXPECT_EQ(procs.ends[0], qMakePair(procs.selfPid(), true));
    // Quitting posts no hide request by itself here; the window still lives, and its destructor
    // has not run yet.
    EXPECT_EQ(posted(kHide), 0);
}

} // namespace
