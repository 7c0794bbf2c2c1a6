// The settings window's frame with the real window offscreen on test
// displays: its place per screen, the positions file, the quit chord, the
// close button and a show request from another program.

#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/functions/MyLrc.h"
#include "agent/shell/MainWindow.h"
#include "quillmere_shell_autogen/include/ui_MainWindow.h"
#include "agent/store/GlobalData.h"
#include "platform/NotificationCenter.h"
#include "platform/TestDisplays.h"
#include "support/Spin.h"
#include "support/TempEnvironment.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace quill;
using namespace quill::test;

namespace {

// Screens are full HD with their top edge at y 0, so x alone places them side by side: 0 for the
// first, 1920 for the second.
platform::DisplayRecord screen(uint32_t id, int x)
{
    return platform::TestDisplays::display(id, x, 0, 1920, 1080);
}

// Runs the window on two adjoining screens, the first covering x 0 to 1919 and the second 1920 to
// 3839, with its positions file inside a temporary home.
class MainWindowFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        displays.setLayout({screen(1, 0), screen(2, 1920)});
        platform::setDisplays(&displays);
        // The centre has to be installed before InitMacDriver(), because the driver link stays
        // with the one it meets first.
        platform::setNotificationCenter(&center());
        devicelink::MacDriverHandleClass::InitMacDriver();
        folder = env.home() + QStringLiteral("/.Quillmere");
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        // The window is destroyed while its displays are still installed. The centre is left in
        // place, as it is static and outlives every fixture.
        window.reset();
        platform::setDisplays(nullptr);
    }
    // One centre for the whole run: the driver link observes the centre it
    // met first.
    static platform::LocalNotificationCenter &center()
    {
        static platform::LocalNotificationCenter c;
        return c;
    }
    // Counts over the whole run, since the centre is shared between tests. A caller must take a
    // count beforehand and compare the difference.
    int posted(const QString &name) const
    {
        int n = 0;
        for (const platform::Notification &p : center().posted)
            n += p.name == name;
        return n;
    }
    void savePosition(int n, QPoint at)
    {
        // The settings object writes its values out when it is destroyed at the end of this
        // method, so the file is complete before a window reads it. Screen numbers start at 1.
        QSettings file(folder + QStringLiteral("/dialogpos.ini"), QSettings::IniFormat);
        file.setValue(QStringLiteral("position/Screen%1.x").arg(n), at.x());
        file.setValue(QStringLiteral("position/Screen%1.y").arg(n), at.y());
    }
    MainWindow &open()
    {
        // Each test calls this once. A second call would build the new window before the
        // assignment frees the old one.
        window = std::make_unique<MainWindow>();
        return *window;
    }

    TempEnvironment env;
    platform::TestDisplays displays;
    QString folder;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(MainWindowFrame, TheWindowGoesToItsPlaceOnThePointersScreenOrTheCentre)
{
    savePosition(1, QPoint(0, 0));
    savePosition(2, QPoint(2100, 150));
    MainWindow &w = open();
    EXPECT_EQ(w.size(), QSize(996, 692));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quillmere"));

    // x 2500 lies on the second screen, so that screen's saved place is the one used.
    QCursor::setPos(2500, 500);
    w.OnShowDriver();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry().topLeft(), QPoint(2100, 150));

    // (0, 0) is no place: centred with the screen's inclusive edges.
    QCursor::setPos(100, 100);
    w.OnShowDriver();
    // The right edge counts as 1919 and the bottom as 1079, so (1919 - 996) / 2 gives 461 and
    // (1079 - 692) / 2 gives 193 after rounding down. Using the full width and height would give
    // 462 and 194.
    EXPECT_EQ(w.geometry().topLeft(), QPoint(461, 193));

    // A place off its screen (screens rearranged) is not used either.
    savePosition(2, QPoint(10, 10));
    // (10, 10) is a point on screen 1 saved for screen 2. The window is already open, so it is
    // told to take in the changed file before it is shown again.
    w.EnumDisplay(true);
    QCursor::setPos(2500, 500);
    w.OnShowDriver();
    EXPECT_EQ(w.geometry().topLeft(), QPoint(1920 + 461, 193));
}

TEST_F(MainWindowFrame, ADragIsRememberedAndScreensOneToFiveAreWritten)
{
    std::vector<platform::DisplayRecord> six;
    for (uint32_t i = 0; i < 6; ++i)
        six.push_back(screen(i + 1, 1920 * int(i)));
    displays.setLayout(six);
    MainWindow &w = open();
    w.show();

    const auto dragTo = [&](QPoint at) {
        // Moving the window and then sending the title bar's button release stands in for a drag.
        // sendEvent delivers at once, so the place is recorded when the lambda returns.
        w.setGeometry(QRect(at, w.size()));
        QMouseEvent release(QEvent::NonClientAreaMouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &release);
    };
    dragTo(QPoint(1920 + 300, 100));
    dragTo(QPoint(5 * 1920 + 300, 100));
    EXPECT_EQ(w.savedPosition(2), QPoint(1920 + 300, 100));
    // Screen 6 starts at x 9600 and its place of 9900 is remembered in memory, although the file
    // checked below stops at screen 5.
    EXPECT_EQ(w.savedPosition(6), QPoint(5 * 1920 + 300, 100));

    QFile file(folder + QStringLiteral("/dialogpos.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[position]")));
    // Screens that saw no drag are written too, so the file has an entry for each of the five.
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(text.contains(QStringLiteral("Screen%1.x=").arg(n))) << n;
    EXPECT_FALSE(text.contains(QStringLiteral("Screen6")));
    EXPECT_TRUE(text.contains(QStringLiteral("Screen2.x=2220")));
}

TEST_F(MainWindowFrame, CtrlThenQHidesAndPostsTheQuitOnce)
{
    MainWindow &w = open();
    const QString quit = QStringLiteral("OnQuitQuillmereUI");
    const int before = posted(quit);
    // Only Control directly followed by Q may quit: Q alone, a Shift in between and the reverse
    // order must all leave the window open. The key events carry no modifier flags, so the chord
    // has to be recognised from the order of the presses.
    const struct
    {
        std::vector<Qt::Key> keys;
        bool quits;
    } cases[] = {
        {{Qt::Key_Q}, false},
        {{Qt::Key_Control, Qt::Key_Shift, Qt::Key_Q}, false},
        {{Qt::Key_Q, Qt::Key_Control}, false},
        {{Qt::Key_Control, Qt::Key_Q}, true},
    };
    // Pressed in the window itself and with the focus in a page of the tabs.
    int quits = 0;
    for (QWidget *target : {static_cast<QWidget *>(&w), w.form()->tabWidget->widget(0)}) {
        for (const auto &c : cases) {
            // A quitting case hides the window, so it is shown again before the next keys.
            w.show();
            for (Qt::Key k : c.keys)
                QTest::keyPress(target, k);
            QTest::keyRelease(target, c.keys.back());
            // The remaining releases come with an empty record.
            for (Qt::Key k : c.keys)
                QTest::keyRelease(target, k);
            // The expected total runs on across both targets and ends at 2, which catches a chord
            // that posts twice as well as one that does not post.
            quits += c.quits ? 1 : 0;
            EXPECT_EQ(w.isVisible(), !c.quits) << c.keys.size() << target->objectName().toStdString();
            EXPECT_EQ(posted(quit) - before, quits) << c.keys.size() << target->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowFrame, TheCloseButtonHidesAndTheLaunchersShowBringsItBack)
{
    MainWindow &w = open();
    w.OnShowDriver();
    EXPECT_FALSE(w.close()); // the close is refused: the window only hides
    EXPECT_FALSE(w.isVisible());
    // The driver link's callbacks of the launcher's show and hide.
    devicelink::OnShowNotification("Quillmere");
    EXPECT_TRUE(w.isVisible());
    devicelink::OnHideNotification("Quillmere");
    EXPECT_FALSE(w.isVisible());
}

TEST(MainWindowOwnPrograms, AreThoseUnderTheBrandFolder)
{
    EXPECT_TRUE(MainWindow::IsDriverUIPath(QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app")));
    // A lower-case name in another folder is accepted too, while the bare file name below is
    // refused for want of a slash before it.
    EXPECT_TRUE(MainWindow::IsDriverUIPath(QStringLiteral("/opt/quillmere.app")));
    EXPECT_FALSE(MainWindow::IsDriverUIPath(QStringLiteral("Quillmere.app")));
    EXPECT_FALSE(MainWindow::IsDriverUIPath(QString()));
}

TEST_F(MainWindowFrame, ARingCaptionAskedOnAnotherThreadIsShownByTheWindow)
{
    open();
    MyLrc *caption = CGlobalData::Show_Info;
    ASSERT_NE(caption, nullptr);
    // Closing the caption first makes sure that its later visibility comes from the request and
    // not from an earlier state.
    caption->CloseInfo();
    const QStringList modes{QStringLiteral("Mode 1"), QStringLiteral("Mode 2"), QStringLiteral("Mode 3")};
    std::thread worker([&] { caption->EmitRingInfo(modes, 2); });
    // The thread is finished before the wait begins, so the caption can appear only through work
    // handed to this thread, the one allowed to touch widgets. Joining also keeps the captured
    // locals valid.
    worker.join();
    ASSERT_TRUE(spinUntil([&] { return caption->isVisible(); }));
    EXPECT_EQ(caption->lines(), modes);
    EXPECT_EQ(caption->currentLine(), 2);
    caption->CloseInfo();
}
