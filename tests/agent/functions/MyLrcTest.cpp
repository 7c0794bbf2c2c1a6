// The caption window, offscreen: its size, its place, how long it stays.

#include "agent/functions/MyLrc.h"
#include "support/Spin.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

using namespace quill;
using quill::test::spinUntil;
using quill::test::spinUntilWithoutTimers;

TEST(MyLrc, TheSizeFollowsTheText)
{
    EXPECT_EQ(MyLrc::CaptionSize(19, 100, 20).width(), 197);
    EXPECT_EQ(MyLrc::CaptionSize(19, 100, 20).height(), 35);

    MyLrc caption;
    const QString text = QStringLiteral("Tap the upper left corner of the work area with the pen");
    caption.ShowInfoText(text, false);
    ASSERT_TRUE(caption.isVisible());
    const QFontMetrics metrics(caption.font());
    EXPECT_EQ(caption.size(), MyLrc::CaptionSize(metrics.lineSpacing(), metrics.horizontalAdvance(text), metrics.height()));
    EXPECT_EQ(caption.font().pixelSize(), 16);

    // Centred near the bottom of the screen under the cursor.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect s = screen->geometry(), a = screen->availableGeometry();
    EXPECT_EQ(caption.x(), int(float(s.left()) + float(s.width() - caption.width()) * 0.5f));
    if (s.bottom() <= a.bottom()) {
        EXPECT_EQ(caption.y(), a.bottom() - caption.height());
    }
    EXPECT_FALSE(caption.isHideTimerActive());

    // An empty text leaves the caption as it is.
    const QSize before = caption.size();
    caption.ShowInfoText(QString(), true);
    EXPECT_TRUE(caption.isVisible());
    EXPECT_EQ(caption.size(), before);
    EXPECT_FALSE(caption.isHideTimerActive());

    caption.CloseInfo();
    EXPECT_FALSE(caption.isVisible());
}

TEST(MyLrc, ItStaysUntilTheTimeAfterTheLastRequest)
{
    MyLrc caption;
    caption.ShowInfoText(QStringLiteral("first"), true);
    // A second later, with the loop's timers held meanwhile: however late a
    // loaded machine lets this thread run, the first request's time cannot
    // run out before the second request.
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    spinUntilWithoutTimers([&] { return sinceFirst.elapsed() >= 1000; }, 10000);
    ASSERT_TRUE(caption.isVisible());
    // Started before the request: the hide timer starts inside it, before
    // the caption is painted.
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    caption.ShowInfoText(QStringLiteral("second"), true);
    // The time the first request alone would have left it is over soon
    // after; the caption goes only a whole time after the second.
    ASSERT_TRUE(spinUntil([&] { return !caption.isVisible(); }, 10000));
    EXPECT_GE(sinceSecond.elapsed(), MyLrc::kHideAfterMs);
}

TEST(MyLrc, RequestsFromAnotherThreadArriveOnTheWindowsThread)
{
    MyLrc caption;
    QStringList texts;
    QObject::connect(&caption, &MyLrc::EmitAction, &caption, [&](const QString &text) {
        EXPECT_EQ(QThread::currentThread(), caption.thread());
        texts << text;
        caption.ShowInfoText(text, true);
    });
    std::thread worker([&] { caption.EmitInfo(QStringLiteral("from the worker")); });
    worker.join();
    ASSERT_TRUE(spinUntil([&] { return !texts.isEmpty(); }));
    EXPECT_EQ(texts, QStringList{QStringLiteral("from the worker")});
    EXPECT_TRUE(caption.isVisible());
}

TEST(MyLrc, AListCaptionShowsEveryLineWithTheCurrentOneAndHidesItself)
{
    MyLrc caption;
    const QStringList modes{QStringLiteral("Scroll"), QStringLiteral("Zoom in and out"), QStringLiteral("Rotate")};
    caption.DrawTips(modes, 1);
    ASSERT_TRUE(caption.isVisible());
    EXPECT_EQ(caption.lines(), modes);
    EXPECT_EQ(caption.currentLine(), 1);
    const QFontMetrics metrics(caption.font());
    const QSize row = MyLrc::CaptionSize(metrics.lineSpacing(), metrics.horizontalAdvance(modes[1]), metrics.height());
    EXPECT_EQ(caption.size(), QSize(row.width(), 3 * row.height())); // as wide as the widest line
    EXPECT_TRUE(caption.isHideTimerActive());

    // A one-line caption afterwards is one row again.
    caption.ShowInfoText(QStringLiteral("Zoom in and out"), false);
    EXPECT_EQ(caption.size(), row);

    caption.DrawTips(QStringList(), 0); // nothing to show: left as it is
    EXPECT_EQ(caption.lines(), QStringList{QStringLiteral("Zoom in and out")});
    caption.DrawTips(modes, 2);
    ASSERT_TRUE(spinUntil([&] { return !caption.isVisible(); }, 10000));
}
