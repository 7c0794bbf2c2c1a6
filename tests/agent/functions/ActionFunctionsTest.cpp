// Assignments and built-in functions as they reach the key poster, the
// driver's mouse commands, the process and document doubles and the windows.

#include "ActionFixture.h"

#include "agent/devicelink/MacDriverHandleClass.h"
#include "platform/Clock.h"
#include "platform/KeyPosting.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>

using namespace quill;
using namespace quill::test;

namespace {

// An executable file at `path`.
void makeProgram(const QString &path)
{
    // The parent folders are made first, because opening a QFile for writing does not create them.
    // For a path ending in "Contents/MacOS/Mail" the folder made is "Contents/MacOS".
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT_TRUE returns from this helper only, so the calling test still runs on, with
    // the failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// Each row is pressed and released once, and the two halves of the trace are compared separately.
// In the trace "v" marks a down and "^" an up. In the data the number after the colon is the one
// that reaches the trace: "16777250:55+67:8" presses 55, then 8. A "+" joins keys into one chord,
// while a "," starts a new stroke that goes down and up within the press, which leaves the release
// empty.
TEST_F(ActionTest, AssignmentsPlayOnTheirEdges)
{
    struct Row
    {
        int16_t group;
        int16_t id;
        const char *data;
        const char *press;
        const char *release;
    };
    // The rows that expect nothing each break one condition: too few fields ("2|a|b"), a first
    // field that differs from the group ("3|Copy|c|67:8" in group 2), an empty last field, a
    // surplus field ("3|Command|10|x"), or a group, 8 or 0, that does not play this data. In
    // "65:170" the 170 comes out as key 0. In "1+5" the modifier 56 goes down before the mouse
    // button, although its number stands second.
    const Row rows[] = {
        // A chord lets go in the reverse order of its presses.
        {2, 2, "2|Copy|command+c|16777250:55+67:8", "55v 8v", "8^ 55^"},
        // A lone Command is the chord 55 + 255; the poster skips 255.
        {2, 2, "2|Cmd|command|16777250:55", "55v", "55^"},
        {2, 2, "2|Two|a,b|65:170,66:11", "0v 0^ p200 11v 11^ p200", ""},
        {2, 2, "2|Up|up|4368:4368", "m5v", "m5^"},
        {2, 2, "2|Loud|vol|4372:4372", "s0v s0^", ""},
        {2, 2, "2||a|65:170", "0v", "0^"},
        {2, 2, "2|a|b", "", ""},
        {2, 2, "3|Copy|c|67:8", "", ""},
        {2, 2, "2|Empty|c|", "", ""},
        {3, 3, "3|shift+Left Click|1+5", "56v p200 m1v p200", "m1^ p2000 56^ p2000"},
        {3, 3, "3|Command|10", "55v", "55^"},
        {3, 3, "3|Command|10|x", "", ""},
        {8, 8, "2|Copy|command+c|16777250:55+67:8", "", ""},
        {0, 2, "2|Copy|command+c|16777250:55+67:8", "", ""},
        {5, 505, "", "55v 24v", "24^ 55^"},
        {6, 601, "6|1|Notes", "", ""},
    };
    for (const Row &r : rows) {
        // Names the row in a failure message. Three rows share the same Copy text, so for those
        // the expected strings are needed to tell which one failed.
        SCOPED_TRACE(r.data);
        const auto [press, release] = pressAndRelease(r.group, r.id, r.data);
        EXPECT_EQ(press, QLatin1String(r.press));
        EXPECT_EQ(release, QLatin1String(r.release));
    }
}

TEST_F(ActionTest, ALoneModifierIsHandedOverAsAChord)
{
    // The key trace cannot show the 255, since the poster leaves it out, so this test reads the
    // log instead. The capture has to exist before the call that writes the line.
    CapturedLog log;
    runner->ParseKeyCustomFunction(2, 2, "2|Cmd|command|16777250:55", true, false);
    EXPECT_EQ(log.matching(QStringLiteral("-----55:255:0")).size(), 1);
}

// Every pressAndRelease here sends a release as well, so the exact number of starts after each one
// proves that the release starts nothing. The counts add up through the test, from 1 to 4, so a
// new step in the middle shifts the indexes of all that follow.
TEST_F(ActionTest, ApplicationsAndFilesOpenOnThePressOnly)
{
    // A bundle runs its program.
    const QString bundle = env.path() + QStringLiteral("/Apps/Mail.app");
    makeProgram(bundle + QStringLiteral("/Contents/MacOS/Mail"));
    // The fourth field is the path to open. The bytes stay in a named variable because constData()
    // only points into them.
    const QByteArray mail = "6|1|Mail|" + bundle.toUtf8();
    auto [press, release] = pressAndRelease(6, 601, mail.constData());
    // A fatal check, because the next lines index the list and would read past its end if nothing
    // had started.
    ASSERT_EQ(driver.processes.starts.size(), 1);
    EXPECT_EQ(driver.processes.starts[0].program, bundle + QStringLiteral("/Contents/MacOS/Mail"));
    EXPECT_TRUE(driver.processes.starts[0].arguments.isEmpty());

    // A program with a space in its path starts as that one path, in its folder.
    const QString tool = env.path() + QStringLiteral("/my tools/paint -x");
    // The file itself is called "paint -x". If the path were split at its spaces, the program
    // would be cut short and "-x" would turn up as an argument, so the empty argument list below
    // matters as much as the program's name.
    makeProgram(tool);
    const QByteArray run = "6|1|Paint|" + tool.toUtf8();
    pressAndRelease(6, 601, run.constData());
    ASSERT_EQ(driver.processes.starts.size(), 2);
    EXPECT_EQ(driver.processes.starts[1].program, tool);
    EXPECT_TRUE(driver.processes.starts[1].arguments.isEmpty());
    EXPECT_EQ(driver.processes.starts[1].workingDirectory, env.path() + QStringLiteral("/my tools/"));
    // A desktop entry starts the program of its Exec line, not its text.
    const QString entry = env.path() + QStringLiteral("/Apps/paint.desktop");
    QFile entryFile(entry);
    ASSERT_TRUE(entryFile.open(QIODevice::WriteOnly));
    // The path stands in quotes because it holds spaces. "%U" is the desktop entry placeholder for
    // the files to open; as none are given it has to vanish, not arrive as an argument.
    entryFile.write("[Desktop Entry]\nName=Paint\nExec=\"" + tool.toUtf8() + "\" %U\n");
    entryFile.close();
    const QByteArray launch = "6|1|Paint|" + entry.toUtf8();
    pressAndRelease(6, 601, launch.constData());
    ASSERT_EQ(driver.processes.starts.size(), 3);
    EXPECT_EQ(driver.processes.starts[2].program, tool);
    EXPECT_TRUE(driver.processes.starts[2].arguments.isEmpty());
    EXPECT_TRUE(opener.opened.isEmpty());
    // An executable entry is still an entry: the program of its Exec line
    // starts with its arguments, and its own text never runs; without an
    // Exec line nothing starts.
    const QString script = env.path() + QStringLiteral("/Apps/script.desktop");
    const QString bare = env.path() + QStringLiteral("/Apps/bare.desktop");
    // Both files are executable and begin with a shell line, so they could be run as scripts. Only
    // the first has an Exec line; its "-n %f" must come out as the single argument "-n".
    for (const auto &[path, text] : {std::pair{script, "#!/bin/sh\ntouch /tmp/never\n[Desktop Entry]\nExec=\"" + tool.toUtf8() + "\" -n %f\n"},
                                     std::pair{bare, QByteArray("#!/bin/sh\necho hi\n")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    pressAndRelease(6, 601, ("6|1|Script|" + script.toUtf8()).constData());
    ASSERT_EQ(driver.processes.starts.size(), 4);
    EXPECT_EQ(driver.processes.starts[3].program, tool);
    EXPECT_EQ(driver.processes.starts[3].arguments, QStringList{QStringLiteral("-n")});
    pressAndRelease(6, 601, ("6|1|Bare|" + bare.toUtf8()).constData());
    // The count stays at 4, and the opener checked next stays empty too: an entry without an Exec
    // line is not handed on as a document either.
    EXPECT_EQ(driver.processes.starts.size(), 4);
    EXPECT_TRUE(opener.opened.isEmpty());
    // A ".exe" is told by its suffix, not by a name that merely contains it.
    pressAndRelease(6, 601, "6|1|Odd|/opt/x.exe.d/readme");
    EXPECT_EQ(driver.processes.starts.size(), 4);
    // The path goes to the opener unchanged, even though ".exe" stands in the middle of it.
    EXPECT_EQ(opener.opened, QList<QString>({QStringLiteral("/opt/x.exe.d/readme")}));

    // Anything else opens as the file it names: "#", "?" and "%" stay in the name.
    opener.opened.clear();
    pressAndRelease(6, 601, "6|1|Notes|Users/me/notes.txt");
    pressAndRelease(6, 601, "6|1|Odd|/home/me/my notes #1?%20.txt");
    ASSERT_EQ(opener.opened.size(), 2);
    EXPECT_EQ(QUrl::fromLocalFile(opener.opened[0]).toString(), QStringLiteral("file:///Users/me/notes.txt"));
    EXPECT_EQ(opener.opened[1], QStringLiteral("/home/me/my notes #1?%20.txt"));
    // The way through a URL and back shows that the name survives: "%20" must stay three
    // characters and not turn into a space, and "#" and "?" must not cut the path off.
    EXPECT_EQ(QUrl::fromLocalFile(opener.opened[1]).toLocalFile(), QStringLiteral("/home/me/my notes #1?%20.txt"));
}

// Only the presses are listed, and the expected release is worked out from them. For layout 3 and
// id 505, "55v 56v 44v" is split, reversed and marked as ups, which gives "44^ 56^ 55^". An id
// that presses nothing must therefore release nothing.
TEST_F(ActionTest, BuiltInChordsFollowTheKeyboardLayout)
{
    struct Row
    {
        int layout;
        int id;
        const char *press;
    };
    const Row rows[] = {
        {0, 505, "55v 24v"},
        {3, 505, "55v 56v 44v"},   // French: "=" is Shift and "/"
        {4, 501, "55v"},           // German: "[" is dropped
        {8, 502, "55v 56v 24v"},   // Polish
        {10, 501, "55v"},          // Spanish: the empty key 255 is skipped
        {4, 515, "55v 16v"},       // German: Z and Y change places
        {0, 301, "56v"},
        {0, 516, "55v 56v 6v"},
        {3, 1, "11v"},
        {0, 603, "91v 30v"},
        {0, 604, "91v 17v"},
        {0, 21, ""},
        {0, 22, ""},
        {0, 25, ""},
        {0, 26, ""},
        {0, 9, ""},
        {0, 102, "m2v"},
        {0, 309, "m7v"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.id);
        // The layout is global state, so it is set for every row; otherwise a row would run with
        // the layout of the one before it.
        CGlobalData::g_key_select = r.layout;
        const auto [press, release] = pressAndRelease(5, int16_t(r.id), "");
        EXPECT_EQ(press, QLatin1String(r.press));
        // A chord lets go in the reverse order of its presses.
        QStringList keys = QString(QLatin1String(r.press)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        std::reverse(keys.begin(), keys.end());
        // Replacing every "v" is enough, since the entries hold only digits, "m" and the direction
        // mark.
        EXPECT_EQ(release, keys.join(QLatin1Char(' ')).replace(QLatin1Char('v'), QLatin1Char('^')));
    }
}

TEST_F(ActionTest, TheEraserIsHeldForTheNextEraserChange)
{
    // Both flags are static, so the state belongs to the class and not to this runner. The press
    // raises both; the release has to take back m_bEraser.
    runner->ActionLibrary(7, true, false);
    EXPECT_TRUE(ActionFunctions::m_bEraser);
    EXPECT_TRUE(ActionFunctions::m_bChangeStatus);
    runner->ActionLibrary(7, false, false);
    EXPECT_FALSE(ActionFunctions::m_bEraser);
}

TEST_F(ActionTest, WindowMessagesCarryTheRemoteFlag)
{
    struct Row
    {
        int id;
        bool remote;
        const char *press;
        const char *release;
    };
    // The last number of a message does not mean the same for every id. For 401 and 402 it follows
    // the remote flag. For 403 to 405 it is 1 on a press that is not remote, and 403 alone sends a
    // second message, with 0, on its release.
    const Row rows[] = {
        {401, false, "msg 0 401 0", ""},
        {401, true, "msg 0 401 1", ""},
        {402, true, "msg 0 402 1", ""},
        {403, false, "msg 0 403 1", "msg 0 403 0"},
        {404, false, "msg 0 404 1", ""},
        {405, false, "msg 0 405 1", ""},
        {406, false, "msg 0 406 0", ""},
        {412, false, "msg 0 412 0", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.id);
        const auto [press, release] = pressAndRelease(4, int16_t(r.id), "", r.remote);
        EXPECT_EQ(press, QLatin1String(r.press));
        EXPECT_EQ(release, QLatin1String(r.release));
    }
}

TEST_F(ActionTest, PenAndMouseModeFlipsThePensThatStartedIt)
{
    tablet->m_pDevicesXMLData = tabletRecord();
    // A reference into the tablet's own record, so the checks below see each change the runner
    // makes without fetching it again.
    tagTabletConfig &config = tablet->m_pDevicesXMLData->pTabletData->TabletConfig;
    // Drops whatever was sent so far, because the command counts below are totals from this point
    // on.
    driver.clear();

    runner->ActionLibrary(407, true, false);   // from a tablet key: both pens
    EXPECT_EQ(config.LargePen_RelativeCoords, 1);
    EXPECT_EQ(config.ThinPen_RelativeCoords, 1);
    runner->ActionLibrary(407, false, false);  // the release does nothing

    // These two fields pick the pen: with index 1 only the thin pen flips, from 1 back to 0, and
    // the large pen keeps its 1. The total of 2 commands also shows that the release before sent
    // none.
    runner->m_bFromPenButton = 1;
    runner->m_nPenIndex = 1;
    runner->ActionLibrary(407, true, false);   // from the thin pen's button
    EXPECT_EQ(config.LargePen_RelativeCoords, 1);
    EXPECT_EQ(config.ThinPen_RelativeCoords, 0);
    EXPECT_EQ(driver.commandsOf("tbF`").size(), 2);

    // From a remote: every device with a record, up to the first empty slot.
    CTablet *second = addDevice(1, 16, true, 0x5201);
    CTablet *beyond = addDevice(3, 16, true, 0x5203);
    // The pen button fields are still set from above, yet the first device's large pen flips: for
    // a remote press they do not narrow the choice to one pen.
    runner->ActionLibrary(407, true, true);
    EXPECT_EQ(config.LargePen_RelativeCoords, 0);
    EXPECT_EQ(second->m_pDevicesXMLData->pTabletData->TabletConfig.ThinPen_RelativeCoords, 1);
    EXPECT_EQ(beyond->m_pDevicesXMLData->pTabletData->TabletConfig.ThinPen_RelativeCoords, 0);
    // The driver lists only the first device; the second one's is not delivered.
    EXPECT_EQ(driver.commandsOf("tbF`").size(), 3);
}

TEST_F(ActionTest, ThePenDisplaySwitchKeepsOneDisplayOn)
{
    // Slot 0 is emptied first so that the pen display added next takes that place and becomes the
    // runner's own device.
    CGlobalData::TabletArray[0] = nullptr;
    CTablet *own = addDevice(0, 48, true, 0x5211);
    CTablet *other = addDevice(1, 50, true, 0x5214);
    tagTablet_XMLData *mine = own->m_pDevicesXMLData->pTabletData.get();
    tagTablet_XMLData *theirs = other->m_pDevicesXMLData->pTabletData.get();
    // The other display starts as the active one, so the press has to do two things: turn its own
    // display on and the other one off.
    theirs->ScreenActive = true;

    runner->ActionLibrary(409, true, false);
    EXPECT_TRUE(mine->ScreenActive);
    EXPECT_FALSE(theirs->ScreenActive);
    EXPECT_EQ(trace.text(), QStringLiteral("msg 0 409 0"));

    // From a remote: the display that is on, else the first display.
    trace.clear();
    runner->ActionLibrary(409, true, true);
    EXPECT_FALSE(mine->ScreenActive);
    // After the press before, the own display is off, and the other was switched off earlier. With
    // none on, the first display is chosen and comes on again.
    runner->ActionLibrary(409, true, true);
    EXPECT_TRUE(mine->ScreenActive);
    EXPECT_EQ(trace.text(), QStringLiteral("msg 0 409 1 msg 0 409 1"));

    // A pen tablet's own switch does nothing.
    trace.clear();
    // From here slot 2 is the runner's own device, and it is filled with type 16, which is not a
    // pen display.
    runner->m_nTabletId = 2;
    addDevice(2, 16, true, 0x5201);
    runner->ActionLibrary(409, true, false);
    EXPECT_EQ(trace.text(), QString());
}

TEST_F(ActionTest, RemoteScreenFunctionsNeedAPenDisplay)
{
    CGlobalData::TabletArray[0] = nullptr;
    addDevice(0, 16, true, 0x5201);
    addDevice(1, 32, false, 0x5202);
    // Neither type 16 nor type 32 counts as a pen display, so a remote finds no target for any of
    // the three functions.
    for (int id : {409, 412, 413})
        runner->ActionLibrary(id, true, true);
    EXPECT_EQ(trace.text(), QString());

    CTablet *display = addDevice(2, 50, true, 0x5214);
    runner->ActionLibrary(412, true, true);
    runner->ActionLibrary(413, true, true);
    EXPECT_EQ(display->m_pDevicesXMLData->pTabletData->TabletConfig.PenOffSet, 1);
    // The messages carry slot 2, where the display is, so the target was found by its type.
    EXPECT_EQ(trace.text(), QStringLiteral("msg 2 412 1 msg 2 413 1"));
}

TEST_F(ActionTest, TheTumbleReleasesWhatItPressed)
{
    // The application in front is changed between press and release. If the release looked it up
    // again, it would let go of another button and leave m2 held.
    driver.workspace.setFrontApplicationPath(QStringLiteral("/opt/zbrush/ZBrush"));
    runner->ActionLibrary(514, true, false);
    driver.workspace.setFrontApplicationPath(QStringLiteral("/usr/bin/gimp"));
    runner->ActionLibrary(514, false, false);
    EXPECT_EQ(trace.text(), QStringLiteral("m2v m2^"));

    trace.clear();
    driver.workspace.setFrontApplicationPath(QStringLiteral("/opt/Fusion360/fusion"));
    runner->ActionLibrary(514, true, false);
    EXPECT_EQ(trace.text(), QStringLiteral("56v p600 m3v"));

    // A name only counts after the path's first character.
    trace.clear();
    // Here the name starts at the very first character, so it is not taken as a match and the
    // press falls back to m12 instead of m2.
    driver.workspace.setFrontApplicationPath(QStringLiteral("ZBrush"));
    runner->ActionLibrary(514, true, false);
    driver.workspace.setFrontApplicationPath(QStringLiteral("/opt/CLIP STUDIO/clip"));
    runner->ActionLibrary(517, true, false);
    EXPECT_EQ(trace.text(), QStringLiteral("m12v 49v m11v"));
}

TEST_F(ActionTest, TheSwitcherHoldsItsModifierAcrossQuickPresses)
{
    platform::TestClock clock;
    platform::ManualMainQueue queue;
    // The code under test now reads these two locals through global pointers. They must be reset
    // at the end, before the locals go out of scope, so no check in between may leave the test
    // early.
    platform::setClock(&clock);
    platform::setManualMainQueue(&queue);
    const QString modifier = QString::number(platform::kSwitcherModifierKeyCode);

    // Each round takes 250 ms: press at 0, release at 50, due work run at 250. The second press
    // thus comes 200 ms after the first release, while the modifier must still be down.
    for (int i = 0; i < 2; ++i) {
        runner->ActionLibrary(507, true, false);
        clock.advanceMs(50);
        runner->ActionLibrary(507, false, false);
        clock.advanceMs(200);
        queue.runDue(clock.monotonicMs());
    }
    // This brings the time since the last release to 800 ms, by when the delayed release of the
    // modifier must have run.
    clock.advanceMs(600);
    queue.runDue(clock.monotonicMs());
    // The pattern keeps only the modifier's own entries. Two presses must give one down and one
    // up, while the 48 counted below goes down once for each press.
    EXPECT_EQ(trace.entries.filter(QRegularExpression(QLatin1Char('^') + modifier + QLatin1String("[v^]$"))),
              QStringList({modifier + QLatin1Char('v'), modifier + QLatin1Char('^')}));
    EXPECT_EQ(trace.entries.count(QStringLiteral("48v")), 2);

    platform::setManualMainQueue(nullptr);
    platform::setClock(nullptr);
}

TEST_F(ActionTest, SystemApplicationsOpenUnderTheInstallRoot)
{
    runner->ActionLibrary(509, true, false); // no launcher installed: nothing
    EXPECT_TRUE(driver.processes.starts.isEmpty());

    const QString finder = env.root() + QStringLiteral("/System/Library/CoreServices/Finder.app");
    makeProgram(finder + QStringLiteral("/Contents/MacOS/Finder"));
    // The program is found below the root that the test environment sets up. Press and release
    // together must give one start.
    runner->ActionLibrary(608, true, false);
    runner->ActionLibrary(608, false, false);
    ASSERT_EQ(driver.processes.starts.size(), 1);
    EXPECT_EQ(driver.processes.starts[0].program, finder + QStringLiteral("/Contents/MacOS/Finder"));
}
