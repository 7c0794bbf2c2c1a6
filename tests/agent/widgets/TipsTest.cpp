// Help buttons, their notes, and the floating screen name.

#include "agent/widgets/ChangeScreenNameTips.h"
#include "agent/widgets/TipsToolButton.h"
#include "agent/widgets/TipsWidget.h"

#include "WidgetFixture.h"
#include "support/Spin.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTextEdit>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace quill;

namespace {
// The icon tests compare path strings, so these must match the button's own spelling exactly. The
// disabled picture is the inactive one's path with "_disabled" put before ".png".
const QString kInactive = QStringLiteral(":/image/Res/Help-Info-Inactive.png");
const QString kActive = QStringLiteral(":/image/Res/Help-Info.png");
const QString kDisabled = QStringLiteral(":/image/Res/Help-Info-Inactive_disabled.png");
} // namespace

TEST(Tips, TheButtonShowsTheIconOfItsState)
{
    TipsToolButton button;
    // A mistyped or unbundled resource gives a null pixmap. The steps below compare only paths and
    // would not notice that.
    for (const QString &path : {kInactive, kActive, kDisabled})
        EXPECT_FALSE(QIcon(path).pixmap(24, 24).isNull()) << qPrintable(path);

    // The steps run in order on one button, so each starts from the state the last one left. The
    // final two show that disabling drops the pressed state: once enabled again, the button shows
    // the inactive icon, not the active one.
    const struct
    {
        std::function<void()> act;
        QString icon;
    } steps[] = {
        {[] {}, kInactive},
        {[&] { button.setEnabled(false); }, kDisabled},
        {[&] { button.setEnabled(true); }, kInactive},
        {[&] { button.setButtonStatus(true); }, kActive},
        {[&] { button.setEnabled(false); }, kDisabled},
        {[&] { button.setEnabled(true); }, kInactive},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        steps[i].act();
        EXPECT_EQ(button.shownIconPath(), steps[i].icon);
    }

    // Nothing is loaded from these made-up paths; they show that the disabled path is built from
    // the second argument, the "off" icon. ":/a/off" becomes ":/a/off_disabled.png".
    button.setPressIcons(QStringLiteral(":/a/on.png"), QStringLiteral(":/a/off"));
    button.setEnabled(false);
    EXPECT_EQ(button.shownIconPath(), QStringLiteral(":/a/off_disabled.png"));
}

TEST(Tips, APressOpensTheNoteAtItsOffsetAndLosingActivationClosesIt)
{
    TipsToolButton button;
    button.setGeometry(500, 300, 24, 24);
    button.show();
    // The note is placed in global coordinates, so the positions expected below hold only if the
    // button's corner really is at (500, 300).
    ASSERT_EQ(button.mapToGlobal(QPoint(0, 0)), QPoint(500, 300));

    QTest::mouseClick(&button, Qt::LeftButton);
    TipsWidget *note = button.note();
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(button.isPressed());
    // With no offset set, the note opens 6 left of the button's corner and 16 below it: 500 - 6
    // and 300 + 16.
    EXPECT_EQ(note->pos(), QPoint(494, 316));
    EXPECT_EQ(button.shownIconPath(), kActive);

    // Sending the event straight to the note needs no window manager, and sendEvent returns only
    // after delivery, so the result can be checked at once.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(note, &deactivate);
    EXPECT_FALSE(note->isVisible());
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(button.shownIconPath(), kInactive);

    // The new offset replaces the default and counts from the same corner, giving (265, 210).
    // Setting the status opens the note just as a click does.
    button.SetTipsWidgetPos(-235, -90);
    button.setButtonStatus(true);
    EXPECT_EQ(note->pos(), QPoint(500 - 235, 300 - 90));
    button.OnHideDialog();
    EXPECT_FALSE(note->isVisible());
}

TEST(Tips, TheNoteTakesItsSizeAndShowsPlainOrRichText)
{
    TipsToolButton button;
    button.SetTipsWidgetSize(220, 84);
    TipsWidget *note = button.note();
    auto *plain = note->findChild<QTextEdit *>("TipsWidgetTextEdit");
    auto *rich = note->findChild<QLabel *>("TipsWidgetTextEdit1");
    // The size asked for is that of the inner panel. The note is 20 larger in each direction and
    // both text widgets are 20 smaller, so 220 x 84 gives 240 x 104 outside and 200 x 64 for the
    // text.
    EXPECT_EQ(note->size(), QSize(240, 104));
    EXPECT_EQ(note->findChild<QWidget *>("TipsWidget1")->size(), QSize(220, 84));
    EXPECT_EQ(plain->size(), QSize(200, 64));
    EXPECT_EQ(rich->size(), QSize(200, 64));

    // isVisible() is false for a child of a hidden window, so the note must be shown before the
    // two text widgets can be told apart.
    note->show();
    button.SetTipsText(QStringLiteral("Plain help"), false);
    EXPECT_TRUE(plain->isVisible());
    EXPECT_FALSE(rich->isVisible());
    EXPECT_TRUE(plain->isReadOnly());

    button.SetTipsText(QStringLiteral("<b>Rich</b> help"), true);
    EXPECT_FALSE(plain->isVisible());
    EXPECT_TRUE(rich->isVisible());
    EXPECT_TRUE(rich->openExternalLinks());
    // Rich text goes to the label alone; the hidden edit keeps the earlier plain text.
    EXPECT_EQ(plain->toPlainText(), QStringLiteral("Plain help"));
}

TEST(Tips, TheScreenNameShowsForThreeSecondsAndIsOnlyDeletedByCloseTips)
{
    QWidget overlay;
    // The QPointer turns null when the object is destroyed, which lets the test tell a hidden
    // window from a deleted one.
    QPointer<ChangeScreenNameTips> tips = new ChangeScreenNameTips(&overlay);
    tips->ShowInfoText(QString(), 10, 10);
    EXPECT_FALSE(tips->isVisible());

    tips->ShowInfoText(QStringLiteral("Display 2"), 40, 60);
    EXPECT_TRUE(tips->isVisible());
    EXPECT_EQ(tips->pos(), QPoint(40, 60));
    EXPECT_EQ(tips->label()->text(), QStringLiteral("Display 2"));
    EXPECT_EQ(tips->hideTimer()->interval(), 3000);

    // A second text restarts the count; meanwhile the first count cannot
    // run out, however slowly a loaded machine runs this thread.
    QElapsedTimer waited;
    waited.start();
    quill::test::spinUntilWithoutTimers([&] { return waited.elapsed() >= 600; });
    // About 2400 ms or less of the 3000 are left here, so a restarted count must read higher.
    const int left = tips->hideTimer()->remainingTime();
    tips->ShowInfoText(QStringLiteral("Display 3"), 40, 60);
    EXPECT_GT(tips->hideTimer()->remainingTime(), left);

    // Calling the timeout handler directly saves waiting out the three seconds. It must hide the
    // window and leave the object usable for the next text.
    tips->handleTimeout();
    EXPECT_FALSE(tips->isVisible());
    EXPECT_FALSE(tips->hideTimer()->isActive());
    ASSERT_FALSE(tips.isNull());
    tips->ShowInfoForever(QStringLiteral("Work area"), 0, 0, 300, 80);
    EXPECT_TRUE(tips->isVisible());
    EXPECT_FALSE(tips->hideTimer()->isActive());
    EXPECT_EQ(tips->label()->size(), QSize(300, 80));

    // A text over a screen: it stands centred in the box it is given, and
    // the window holds its letters and no more of the box (which would
    // catch clicks and carry a compositing manager's shadow).
    tips->SetCustomStyle(QStringLiteral("font-size:40px;font-weight:bold;color:rgba(202,30,30,1);background:transparent;"));
    const QRect box(100, 50, 1000, 300);
    tips->ShowInfoForever(QStringLiteral("Drag to move"), box.left(), box.top(), box.width(), box.height());
    // The window shrinks to the letters while the label keeps the full box, so the label reaches
    // beyond the window's edges.
    EXPECT_EQ(tips->label()->mapToGlobal(QPoint(0, 0)), box.topLeft()) << "the text stays where the box puts it";
    QImage letters(box.size(), QImage::Format_ARGB32_Premultiplied);
    letters.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the background out, so a pixel with any
    // alpha belongs to a letter.
    tips->label()->render(&letters, QPoint(), QRegion(), QWidget::DrawChildren);
    QRect ink;
    for (int y = 0; y < letters.height(); ++y) {
        for (int x = 0; x < letters.width(); ++x) {
            if (qAlpha(letters.pixel(x, y)))
                ink |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LT(std::abs(ink.center().x() - box.width() / 2), 4) << "centred";
    // The ink is measured from the label's corner, so adding the box's corner gives screen
    // coordinates: ink starting at (300, 130) would put the window at (400, 180).
    EXPECT_EQ(tips->geometry(), ink.translated(box.topLeft()));

    tips->CloseTips();
    EXPECT_TRUE(quill::test::spinUntil([&] {
        // Processing events does not by itself deliver deferred deletions, so they are handed out
        // explicitly on each pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return tips.isNull();
    }));
}
