// `make screenshots`: every registered window becomes one PNG at its form's
// size.

#include "tools/screenshots/ShotRegistry.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <map>

namespace {

// A run of the tool or of its script lasts as long as the machine's load
// makes it: the test's own time limit (CMakeLists.txt) ends one that hangs.
constexpr int kAsLongAsItTakes = -1;

QString run(const QStringList &args, int *exitCode)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(QUILLMERE_SCREENSHOTS), args);
    tool.waitForFinished(kAsLongAsItTakes);
    *exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

TEST(Screenshots, EveryRegisteredWindowIsWrittenAtItsFormsSize)
{
    int code = 0;
    const QStringList names = run({QStringLiteral("--list")}, &code).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(code, 0);

    QTemporaryDir out;
    run({out.path()}, &code);
    ASSERT_EQ(code, 0);

    // The boxes are transparent windows of exactly their form's size.
    const std::map<QString, QSize> formSizes = {
        {"ApplyToAllAPP_mode0", {432, 275}},     {"ApplyToAllAPP_mode4", {432, 275}},
        {"TitleMessageBox_mode1", {420, 275}},   {"SaveRemoteSettingDialog", {590, 275}},
        {"TurningOffKeyvaneScreen", {590, 304}}, {"RenameControllerDialog_remote", {643, 262}},
        {"ExportSuccessMessageBox", {420, 270}}, {"ExportSuccessMessageBox_wide", {590, 270}},
        {"DifferentKeyboard_kind1", {590, 275}}, {"MissAppDialog", {590, 387}},
        {"WireHPMessage", {590, 357}},           {"ChangeScreenNameTips", {520, 100}},
    };
    for (const auto &[name, size] : formSizes)
        EXPECT_TRUE(names.contains(name)) << qPrintable(name) << " is not registered";

    for (const QString &name : names) {
        SCOPED_TRACE(qPrintable(name));
        const QImage image(out.path() + QLatin1Char('/') + name + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull());
        const auto form = formSizes.find(name);
        if (form != formSizes.end()) {
            EXPECT_EQ(image.size(), form->second);
        }
        // Something is drawn: not a single colour. The precision overlay only
        // dims the screen, which offscreen has nothing under it.
        if (name == QLatin1String("JingXiMode"))
            continue;
        bool varied = false;
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height() && !varied; y += 2) {
            for (int x = 0; x < image.width() && !varied; x += 2)
                varied = image.pixel(x, y) != first;
        }
        EXPECT_TRUE(varied);
    }
}

namespace {

struct BoxLook
{
    const char *name;
    QRect title; // the title label, in the picture
    QRect body;  // the panel under the title
};

int lightness(QRgb pixel)
{
    return qGray(pixel);
}

// The share of the body's pixels that are light, and how many pixels of the
// title differ clearly from the title's commonest colour (its letters).
void lookAt(const QImage &image, const BoxLook &box, double *lightShare, int *letterPixels)
{
    int light = 0, all = 0;
    for (int y = box.body.top(); y <= box.body.bottom(); ++y) {
        for (int x = box.body.left(); x <= box.body.right(); ++x) {
            ++all;
            light += lightness(image.pixel(x, y)) > 200;
        }
    }
    *lightShare = all ? double(light) / all : 0;
    std::map<QRgb, int> counts;
    for (int y = box.title.top(); y <= box.title.bottom(); ++y) {
        for (int x = box.title.left(); x <= box.title.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb common = 0;
    int most = 0;
    for (const auto &[colour, n] : counts) {
        if (n > most) {
            most = n;
            common = colour;
        }
    }
    *letterPixels = 0;
    for (int y = box.title.top(); y <= box.title.bottom(); ++y) {
        for (int x = box.title.left(); x <= box.title.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            *letterPixels += std::abs(qRed(p) - qRed(common)) + std::abs(qGreen(p) - qGreen(common))
                                 + std::abs(qBlue(p) - qBlue(common))
                             > 120;
        }
    }
}

} // namespace

// As a user sees them on a server without a compositing manager (and, with
// the same checks, offscreen over black): the boxes' panels are light and
// their titles readable, not black boxes with black text.
TEST(Screenshots, BoxesReadWithoutACompositingManager)
{
    const BoxLook boxes[] = {
        {"DiaClickSequenceSettings_keystroke", QRect(40, 30, 600, 30), QRect(10, 70, 751, 480)},
        {"DiagnosisFunction_penDisplay", QRect(30, 20, 400, 30), QRect(10, 60, 594, 700)},
        {"MouseModeSpeed", QRect(30, 26, 320, 30), QRect(10, 60, 360, 150)},
    };
    QStringList names;
    for (const BoxLook &box : boxes)
        names << QString::fromLatin1(box.name);

    QTemporaryDir onServer, offscreen;
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral("bash"), QStringList{QStringLiteral(QUILLMERE_SOURCE_DIR "/scripts/screenshots.sh"),
                                                     QStringLiteral(QUILLMERE_SCREENSHOTS), onServer.path()}
                                             + names);
    ASSERT_TRUE(script.waitForFinished(kAsLongAsItTakes));
    ASSERT_EQ(script.exitCode(), 0);
    int code = 0;
    run(QStringList{offscreen.path()} + names, &code);
    ASSERT_EQ(code, 0);

    for (const QString &folder : {onServer.path(), offscreen.path()}) {
        for (const BoxLook &box : boxes) {
            SCOPED_TRACE(qPrintable(folder + QLatin1Char('/') + QLatin1String(box.name)));
            const QImage image(folder + QLatin1Char('/') + QLatin1String(box.name) + QStringLiteral(".png"));
            ASSERT_FALSE(image.isNull());
            ASSERT_TRUE(image.rect().contains(box.body) && image.rect().contains(box.title));
            double lightShare = 0;
            int letters = 0;
            lookAt(image, box, &lightShare, &letters);
            EXPECT_GT(lightShare, 0.6);
            EXPECT_GT(letters, 40);
        }
    }
}

// Every caption of every registered window and state shows its whole text:
// the ink of each label's, button's, line edit's and spin box's, tab's and
// menu entry's text lies inside its room and the widgets around it. And no
// window shown sets translucency without the window rule.
TEST(Screenshots, CaptionsHoldTheirText)
{
    // The texts allowed to be cut, each with its reason: none now. An entry
    // is "<picture>: <widget> " as the tool prints it.
    const struct
    {
        const char *where;
        const char *why;
    } exceptions[] = {
        {nullptr, nullptr},
    };
    QStringList allowed;
    for (const auto &exception : exceptions)
        if (exception.where)
            allowed << QString::fromLatin1(exception.where);
    const QStringList windows = {
        // Windows whose captions were cut once: they stay registered.
        "MainWindow_radialmenu", "PenPressureDialog_eraser", "PreferencesMapping_portion",
        "WorkareaSettingDlg_portion", "RemoteWidget_setB", "DialogEnumProcess_step1",
        "ImportUserSettings_backupQuestion", "MainWindow_home_devices", "Guide_page3_tablet_buttons"};
    int code = 0;
    const QStringList registered = run({QStringLiteral("--list")}, &code).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &name : windows)
        EXPECT_TRUE(registered.contains(name)) << qPrintable(name) << " is not registered";

    QTemporaryDir out;
    const QString report = run(QStringList{QStringLiteral("--cut-text"), out.path()}, &code);
    QStringList cut = report.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^cut: ")));
    cut.erase(std::remove_if(cut.begin(), cut.end(),
                             [&](const QString &line) {
                                 return std::any_of(allowed.begin(), allowed.end(), [&](const QString &where) {
                                     return line.startsWith(QStringLiteral("cut: ") + where);
                                 });
                             }),
              cut.end());
    EXPECT_TRUE(cut.isEmpty()) << qPrintable(cut.join(QLatin1Char('\n')));
    const QStringList bare = report.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^translucent: ")));
    EXPECT_TRUE(bare.isEmpty()) << qPrintable(bare.join(QLatin1Char('\n')));
    if (allowed.isEmpty()) {
        EXPECT_EQ(code, 0);
    }
}

namespace {

// Renders `names` with scripts/screenshots.sh on a private X server into
// `folder` (and, where a compositing manager is installed, its composited
// set into folder/composited).
bool renderOnServer(const QString &folder, const QStringList &names)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral("bash"), QStringList{QStringLiteral(QUILLMERE_SOURCE_DIR "/scripts/screenshots.sh"),
                                                     QStringLiteral(QUILLMERE_SCREENSHOTS), folder}
                                             + names);
    return script.waitForFinished(kAsLongAsItTakes) && script.exitStatus() == QProcess::NormalExit
           && script.exitCode() == 0;
}

bool installed(const char *program)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

} // namespace

// The help note, the radial menu and a dialog as the screen shows them:
// without a compositing manager nothing around their panels is black (the
// window is cut to its shape and the desktop shows there); with one, the
// shadow lies against the panel with no strip of desktop between them.
TEST(Screenshots, PanelsShowNoBlackAroundThemAndShadowsTouchThem)
{
    if (!installed("Xvfb") || !installed("openbox"))
        GTEST_SKIP() << "Xvfb and openbox are needed for pictures from a server";
    const QStringList names = {"TipsWidget_note", "RadialDialog", "PairDevice_slots"};
    QTemporaryDir out;
    ASSERT_TRUE(renderOnServer(out.path(), names));

    for (const QString &name : names) {
        SCOPED_TRACE(qPrintable(name));
        const QImage image(out.path() + QLatin1Char('/') + name + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull());
        // The window's outer band is the room around its panel (the round
        // menu's corners): the desktop, never black.
        int black = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool band = x < 4 || y < 4 || x >= image.width() - 4 || y >= image.height() - 4;
                black += band && qGray(image.pixel(x, y)) < 40;
            }
        }
        EXPECT_EQ(black, 0);
    }

    if (!installed("picom") && !installed("xcompmgr"))
        return;
    for (const QString &name : names) {
        SCOPED_TRACE(qPrintable(name + QStringLiteral(" with a compositing manager")));
        const QImage image(out.path() + QStringLiteral("/composited/") + name + QStringLiteral(".png"));
        const QImage plain(out.path() + QLatin1Char('/') + name + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull());
        // The composited picture has the same window with room for its
        // shadow around it. The row to look along is where the window's
        // drawing reaches furthest left (a round menu touches its edge
        // there), found on the picture without a compositing manager.
        const int room = (image.width() - plain.width()) / 2;
        ASSERT_GT(room, 0);
        int row = 0, furthest = plain.width();
        for (int py = 0; py < plain.height(); ++py) {
            for (int px = 0; px < furthest; ++px) {
                if (distance(plain.pixel(px, py), qRgb(255, 255, 255)) > 30) {
                    furthest = px;
                    row = py;
                    break;
                }
            }
        }
        // Across that row from the left: the desktop, then the shadow, then
        // the panel; once the shadow begins the desktop's colour does not
        // come back for a run of pixels before the panel.
        const int y = row + room;
        const QRgb desktop = image.pixel(0, y);
        int x = 0;
        while (x < image.width() / 2 && distance(image.pixel(x, y), desktop) <= 9)
            ++x;
        ASSERT_LT(x, image.width() / 2) << "no shadow and no panel";
        int desktopRun = 0, longestRun = 0;
        for (int i = x; i < room + furthest + 2 && i < image.width(); ++i) {
            desktopRun = distance(image.pixel(i, y), desktop) <= 6 ? desktopRun + 1 : 0;
            longestRun = std::max(longestRun, desktopRun);
        }
        EXPECT_LT(longestRun, 3);
    }
}

namespace {

// Runs scripts/screenshots.sh for `names` (all with none) into `folder`, on
// a server without a compositing manager only when `plainOnly`; its report
// (the tool's standard output) and exit code.
QString reportOnServer(const QString &folder, const QStringList &names, bool plainOnly, int *exitCode)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (plainOnly)
        env.insert(QStringLiteral("QUILLMERE_SCREENSHOTS_PLAIN"), QStringLiteral("1"));
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"), QStringList{QStringLiteral(QUILLMERE_SOURCE_DIR "/scripts/screenshots.sh"),
                                                     QStringLiteral(QUILLMERE_SCREENSHOTS), folder}
                                             + names);
    script.waitForFinished(kAsLongAsItTakes);
    *exitCode = script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    return QString::fromUtf8(script.readAllStandardOutput());
}

QStringList linesStarting(const QString &report, const QStringList &marks)
{
    QStringList found;
    for (const QString &line : report.split(QLatin1Char('\n'))) {
        for (const QString &mark : marks) {
            if (line.startsWith(mark))
                found << line;
        }
    }
    return found;
}

} // namespace

// Every registered window is built and shown, offscreen (as with a
// compositing manager: translucent) and on a server without one and with
// one: Qt logs no warning meanwhile, no picture leaves a window shown for
// the next, and each composited picture holds its whole window (not a
// corner of it).
TEST(Screenshots, AFullRunBuildsEveryWindowCleanly)
{
    const QStringList marks = {QStringLiteral("qt: "), QStringLiteral("lingers: ")};
    QTemporaryDir offscreen;
    int code = 0;
    const QString report = run({offscreen.path()}, &code);
    QStringList faults = linesStarting(report, marks);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QLatin1Char('\n')));
    EXPECT_EQ(code, 0);

    if (!installed("Xvfb") || !installed("openbox"))
        GTEST_SKIP() << "Xvfb and openbox are needed for a server's run";
    QTemporaryDir onServer;
    const QString serverReport = reportOnServer(onServer.path(), {}, false, &code);
    faults = linesStarting(serverReport, marks);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QLatin1Char('\n')));
    EXPECT_EQ(code, 0);
    if (!installed("picom") && !installed("xcompmgr"))
        return;
    const QStringList names = run({QStringLiteral("--list")}, &code).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        SCOPED_TRACE(qPrintable(name));
        const QImage plain(onServer.path() + QLatin1Char('/') + name + QStringLiteral(".png"));
        const QImage composited(onServer.path() + QStringLiteral("/composited/") + name + QStringLiteral(".png"));
        ASSERT_FALSE(plain.isNull());
        ASSERT_FALSE(composited.isNull());
        EXPECT_GE(composited.width(), plain.width());
        EXPECT_GE(composited.height(), plain.height());
    }
}

namespace {

// The windows the user looks through, and the dialogs whose panel changes
// size with their page, photographed once for the tests below: without a
// compositing manager and, where one is installed, with it.
class SeeThroughOnAServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!installed("Xvfb") || !installed("openbox"))
            return;
        s_out = new QTemporaryDir;
        int code = 0;
        s_report = reportOnServer(s_out->path(),
                                  {"SelectScreenArea", "TeskWorkAreaWidget_custom", "TeskWorkAreaWidget_showing",
                                   "TeskScreenSelectArea", "ExportUserSettings_choice", "ExportUserSettings_name",
                                   "ImportUserSettings_all", "ImportUserSettings_backupAll", "CopyDeviceSettings_confirm",
                                   "CopyDeviceSettings_pick", "ModePreference_compact", "PenPressureDialog_eraser",
                                   "RemovePairDevice"},
                                  false, &code);
        s_rendered = code == 0;
    }
    static void TearDownTestSuite()
    {
        delete s_out;
        s_out = nullptr;
    }
    void SetUp() override
    {
        if (!s_out)
            GTEST_SKIP() << "Xvfb and openbox are needed for pictures from a server";
        ASSERT_TRUE(s_rendered) << qPrintable(s_report);
    }

    static QImage plain(const char *name)
    {
        return QImage(s_out->path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
    static QImage composited(const char *name)
    {
        return QImage(s_out->path() + QStringLiteral("/composited/") + QLatin1String(name) + QStringLiteral(".png"));
    }
    static bool withCompositing() { return installed("picom") || installed("xcompmgr"); }

    static QTemporaryDir *s_out;
    static QString s_report;
    static bool s_rendered;
};

QTemporaryDir *SeeThroughOnAServer::s_out = nullptr;
QString SeeThroughOnAServer::s_report;
bool SeeThroughOnAServer::s_rendered = false;

// The shots of windows laid over the desktop take the screen from 60, 60 on,
// over the shots' desktop of stripes.
constexpr int kDesktopOrigin = 60;
constexpr int kStripe = quill::shots::ShotDesktop::kStripe;

// How much lighter the desktop's light stripes show than its dark ones in
// `area` of the picture: about nothing on a flat fill.
int stripeContrast(const QImage &image, const QRect &area)
{
    qint64 light = 0, dark = 0;
    int lights = 0, darks = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int screenX = x + kDesktopOrigin;
            const int within = screenX % kStripe;
            if (within < 4 || within > kStripe - 5)
                continue;
            const int grey = qGray(image.pixel(x, y));
            if ((screenX / kStripe) % 2) {
                light += grey;
                ++lights;
            } else {
                dark += grey;
                ++darks;
            }
        }
    }
    return lights && darks ? int(light / lights - dark / darks) : 0;
}

} // namespace

// "define screen area", the virtual area in custom editing with its hint,
// and the virtual area shown: the user sees the desktop where they lie, not
// a flat fill, with a compositing manager and without one.
TEST_F(SeeThroughOnAServer, TheDesktopShowsThroughWindowsLaidOverIt)
{
    const struct
    {
        const char *name;
        const char *what;
        QRect area; // in the picture
    } cases[] = {
        {"SelectScreenArea", "the dimmed screen", QRect(50, 50, 940, 580)},
        {"TeskWorkAreaWidget_custom", "the area being edited", QRect(260, 340, 600, 320)},
        {"TeskWorkAreaWidget_custom", "the hint's box", QRect(40, 40, 1280, 200)},
        {"TeskWorkAreaWidget_showing", "the area shown", QRect(260, 340, 600, 320)},
    };
    for (const auto &c : cases) {
        for (const bool withCompositor : {false, true}) {
            if (withCompositor && !withCompositing())
                continue;
            SCOPED_TRACE(std::string(c.name) + ", " + c.what + (withCompositor ? ", composited" : ""));
            const QImage image = withCompositor ? composited(c.name) : plain(c.name);
            ASSERT_FALSE(image.isNull());
            ASSERT_TRUE(image.rect().contains(c.area));
            // A flat fill shows none; the virtual area's fill, 70 % opaque
            // with a compositing manager, lets through less than half.
            EXPECT_GT(stripeContrast(image, c.area), 25);
        }
    }
}

namespace {

// How far a compositing manager's shadow may reach beyond what casts it
// (picom's own reaches 30 pixels past a window's right and bottom edges).
constexpr int kShadowReach = 36;

} // namespace

// With a compositing manager, nothing darkens the desktop further than a
// shadow's reach from what a window draws: no band beside a panel narrower
// than its window, no shade over the screen in the box a text was given.
TEST_F(SeeThroughOnAServer, NothingIsShadedBeyondWhatAWindowDraws)
{
    if (!withCompositing())
        GTEST_SKIP() << "no compositing manager is installed";
    // Dialogs on the desktop of the run (white without a compositing manager,
    // the compositing manager's own with one): past what the plain picture
    // draws, right and below, only the desktop shows once the shadow is out
    // of reach.
    for (const char *name : {"ExportUserSettings_choice", "ExportUserSettings_name", "ImportUserSettings_all",
                             "ImportUserSettings_backupAll", "CopyDeviceSettings_confirm", "CopyDeviceSettings_pick",
                             "ModePreference_compact", "PenPressureDialog_eraser", "RemovePairDevice"}) {
        SCOPED_TRACE(name);
        const QImage before = plain(name), after = composited(name);
        ASSERT_FALSE(before.isNull());
        ASSERT_FALSE(after.isNull());
        QRect drawn;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                if (distance(before.pixel(x, y), qRgb(255, 255, 255)) > 30)
                    drawn |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_FALSE(drawn.isEmpty());
        const int room = (after.width() - before.width()) / 2;
        ASSERT_GT(room, 0);
        const QRgb desktop = after.pixel(after.width() - 1, after.height() - 1);
        int shaded = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                const bool beyond = x > room + drawn.right() + kShadowReach || y > room + drawn.bottom() + kShadowReach;
                shaded += beyond && distance(after.pixel(x, y), desktop) > 6;
            }
        }
        EXPECT_EQ(shaded, 0);
    }
    // A text over a screen, the hint of custom editing over the striped
    // desktop (the same area of the screen in both pictures): in the box the
    // text was given, away from the text and from the area's window below
    // it, the composited picture shows the stripes as they are.
    const struct
    {
        const char *name;
        QRect box;   // the text's box, in the picture
        QRect other; // another window in the box
    } texts[] = {
        {"TeskWorkAreaWidget_custom", QRect(40, 40, 1280, 300), QRect(233, 241, 654, 446)},
    };
    for (const auto &t : texts) {
        SCOPED_TRACE(t.name);
        const QImage before = plain(t.name), after = composited(t.name);
        ASSERT_FALSE(before.isNull());
        ASSERT_EQ(before.size(), after.size());
        const QRect near = t.other.adjusted(-kShadowReach, -kShadowReach, kShadowReach, kShadowReach);
        QRect text;
        for (int y = t.box.top(); y <= t.box.bottom(); ++y) {
            for (int x = t.box.left(); x <= t.box.right(); ++x) {
                const QRgb p = before.pixel(x, y);
                if (!t.other.contains(x, y) && distance(p, quill::shots::ShotDesktop::dark().rgb()) > 12
                    && distance(p, quill::shots::ShotDesktop::light().rgb()) > 12)
                    text |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_FALSE(text.isEmpty());
        const QRect shadowed = text.adjusted(-kShadowReach, -kShadowReach, kShadowReach, kShadowReach);
        int shaded = 0;
        for (int y = t.box.top(); y <= t.box.bottom(); ++y) {
            for (int x = t.box.left(); x <= t.box.right(); ++x) {
                if (!shadowed.contains(x, y) && !near.contains(x, y))
                    shaded += distance(after.pixel(x, y), before.pixel(x, y)) > 8;
            }
        }
        EXPECT_EQ(shaded, 0);
    }
}
