// `make screenshots`: every registered window becomes one PNG at its form's
// size.

#include "support/Bounds.h"

#include <QImage>
#include <QProcess>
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

QString run(const QStringList &args, int *exitCode)
{
    QProcess tool;
    tool.start(QStringLiteral(QUILLMERE_SCREENSHOTS), args);
    if (!tool.waitForFinished(quill::test::scaledMs(120000))) {
        tool.kill();
        tool.waitForFinished();
    }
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
    ASSERT_TRUE(script.waitForFinished(quill::test::scaledMs(120000)));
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
    return script.waitForFinished(300000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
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
