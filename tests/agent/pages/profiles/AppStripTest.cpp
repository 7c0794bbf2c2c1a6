// The application strip's pages, arrows, mark and selection; the add dialog's
// choices; the edit dialog's limits.

#include "ProfilesFixture.h"

#include "agent/pages/profiles/DialogEnumProcess.h"
#include "agent/pages/profiles/EditAppDialog.h"
#include "agent/pages/profiles/FileChooser.h"
#include "agent/pages/profiles/QAppItemWidget.h"
#include "agent/widgets/TextWidgets.h"
#include "platform/Workspace.h"

#include "quillmere_profilepages_autogen/include/ui_DialogEnumProcess.h"
#include "quillmere_profilepages_autogen/include/ui_EditAppDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace quill::test {
namespace {

// Exercises the application strip, the add dialog, the edit dialog and the function that shortens
// notes, through their slots, clicks and keys. The strip holds ten entries to a page with the
// global entry first, so app(10) is entry 11, on page 1 at button 1. fill() starts each strip step
// afresh and expectState() compares what is shown with what is expected. The add dialog tests
// replace the running applications, and in places the file dialog's answer, with their own, which
// TearDown takes out again. Modal boxes are answered by a timer queued before the click that opens
// them.
QString app(int i)
{
    return QStringLiteral("/Applications/App%1.app").arg(i);
}

// A strip with `apps` applications added after the global entry.
void fill(QAppItemWidget &strip, int apps)
{
    // Clearing keeps the global entry, so a strip filled with n applications holds n + 1 entries.
    strip.cleanAppItem();
    for (int i = 1; i <= apps; ++i)
        ASSERT_TRUE(strip.doAddItem(app(i)));
}

struct StripState
{
    // Counted from 0, while buttons and entry numbers count from 1.
    int page;
    bool back, forward, mark;
    int markButton; // 0: not checked
};

void expectState(const QAppItemWidget &strip, const StripState &s)
{
    EXPECT_EQ(strip.m_iCurPage, s.page);
    // isVisibleTo asks whether the button would show if the strip did. The strip is never shown in
    // these tests, so isVisible would be false throughout.
    EXPECT_EQ(strip.preButton()->isVisibleTo(&strip), s.back);
    EXPECT_EQ(strip.nextButton()->isVisibleTo(&strip), s.forward);
    EXPECT_EQ(strip.selectLine()->isVisibleTo(&strip), s.mark);
    if (s.markButton) {
        // The mark sits one pixel to the left of its button. With markButton 0 there is no
        // position to compare.
        EXPECT_EQ(strip.selectLine()->x(), strip.button(s.markButton)->x() - 1);
    }
}

using AppStripTest = ProfilesTest;

TEST_F(AppStripTest, PagesArrowsAndMarkFollowTheEntries)
{
    QAppItemWidget strip;
    QSignalSpy chosen(&strip, &QAppItemWidget::onSelectAppItem);

    // Empty: the global entry alone.
    fill(strip, 0);
    EXPECT_EQ(strip.getAppCount(), 1);
    EXPECT_EQ(strip.getSelectAppPath(), QStringLiteral("Global Defaults Settings"));
    // The global entry is selected here, and removing it must change nothing.
    strip.removeSelectItem();
    expectState(strip, {0, false, false, true, 1});

    // An eleventh entry while page 0 is shown keeps page 0 and the mark.
    fill(strip, 9);
    // Nine applications and the global entry fill page 0 exactly, so this one opens page 1 and
    // brings up the forward arrow.
    ASSERT_TRUE(strip.doAddItem(app(10)));
    expectState(strip, {0, false, true, true, 1});
    EXPECT_TRUE(strip.button(10)->isVisibleTo(&strip));

    // Adding while page 2 is shown loads the new entry's page.
    fill(strip, 29);
    // Thirty entries fill pages 0 to 2; two steps reach the last of them.
    strip.onNextClick(false);
    strip.onNextClick(false);
    ASSERT_TRUE(strip.doAddItem(app(30)));
    // Entry 31 is the first on page 3. The mark is hidden because the selection is still the
    // global entry on page 0.
    expectState(strip, {3, true, false, false, 0});
    EXPECT_TRUE(strip.button(1)->isVisibleTo(&strip));
    EXPECT_EQ(strip.button(1)->toolTip(), app(30));
    EXPECT_FALSE(strip.button(2)->isVisibleTo(&strip));

    // 50 entries refuse; a path differing only in case is accepted.
    fill(strip, 48);
    // The strip holds 49 entries before this, so the path takes the last free place.
    EXPECT_TRUE(strip.doAddItem(QStringLiteral("/applications/app1.app")));
    EXPECT_FALSE(strip.doAddItem(app(99)));
    EXPECT_FALSE(strip.doAddItem(app(3)));
    EXPECT_FALSE(strip.doAddItem(QString()));
    EXPECT_EQ(strip.getAppCount(), 50);
    // Fifty entries end on page 4, so the last two of the six steps must have no effect.
    for (int i = 0; i < 6; ++i)
        strip.onNextClick(false);
    expectState(strip, {4, true, false, false, 0});

    // Removing entry 11 selects entry 10, shows page 0 and emits it.
    fill(strip, 10);
    // Eleven entries: page 1 holds only app(10), at button 1.
    strip.onNextClick(false);
    chosen.clear();
    QTest::mouseClick(strip.button(1), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1);
    // The signal carries the path and the entry number counted from 1.
    EXPECT_EQ(chosen.takeFirst(), (QVariantList{app(10), 11}));
    QTest::mouseClick(strip.button(1), Qt::LeftButton); // the same entry again
    EXPECT_TRUE(chosen.isEmpty());
    strip.removeSelectItem();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst(), (QVariantList{app(9), 10}));
    // The ten entries left fit on one page, so both arrows go, and the mark moves to the last
    // button.
    expectState(strip, {0, false, false, true, 10});
    EXPECT_EQ(strip.getSelectAppPath(), app(9));

    // Selecting by position shows the page without a signal.
    fill(strip, 45);
    // The position counts from 0 with the global entry at 0, so 45 is app(45), entry 46: page 4,
    // button 6.
    strip.reloadSetSelectAppItem(45);
    expectState(strip, {4, true, false, true, 6});
    EXPECT_EQ(strip.m_iSelectIndex, 46);
    EXPECT_EQ(strip.getSelectAppPath(), app(45));
    strip.onPreClick(false); // paging away hides the mark, back shows it
    expectState(strip, {3, true, true, false, 0});
    strip.onNextClick(false);
    expectState(strip, {4, true, false, true, 6});
    // The 46 entries have positions 0 to 45, so 46 is the first past the end.
    strip.reloadSetSelectAppItem(46); // past the end: nothing
    EXPECT_EQ(strip.m_iSelectIndex, 46);
    EXPECT_TRUE(chosen.isEmpty());

    // Removing the only application selects the global entry.
    fill(strip, 1);
    QTest::mouseClick(strip.button(2), Qt::LeftButton);
    // The click has just emitted its own selection; only the one from the removal is to be
    // counted.
    chosen.clear();
    strip.removeSelectItem();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst(), (QVariantList{QStringLiteral("Global Defaults Settings"), 1}));
    EXPECT_FALSE(strip.button(2)->isVisibleTo(&strip));
}

// The add dialog for the running applications of a test workspace.
class AddDialogTest : public ProfilesTest
{
protected:
    // Installed by pointer for the whole process, so TearDown must take it out before the fixture
    // is destroyed.
    platform::TestWorkspace workspace;
    void SetUp() override
    {
        platform::setWorkspace(&workspace);
    }
    void TearDown() override
    {
        // An answer may hold references to a test's local variables, so it must not outlive the
        // test, even one that stopped early.
        setFileDialogAnswer({});
        platform::setWorkspace(nullptr);
        ProfilesTest::TearDown();
    }
    void writeDefaults(const QString &name)
    {
        // QFile does not create missing directories, so the folder has to exist before the open.
        QDir().mkpath(env.home() + QStringLiteral("/.Quillmere/apps"));
        QFile f(env.home() + QStringLiteral("/.Quillmere/apps/") + name + QStringLiteral(".xml"));
        // Nothing is written: the empty file is enough, because the dialog's choice depends on its
        // presence and name.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

TEST_F(AddDialogTest, DefaultsFileDecidesTheFirstChoice)
{
    const QString draw = env.path() + QStringLiteral("/opt/Draw.app"), krita = env.path() + QStringLiteral("/opt/Krita.app");
    QDir().mkpath(draw);
    QDir().mkpath(krita);
    workspace.launched = {{QStringLiteral("Draw"), draw}, {QStringLiteral("Krita"), krita}};
    writeDefaults(QStringLiteral("Krita"));
    QDir().mkpath(env.root() + QStringLiteral("/Applications"));
    DialogEnumProcess dialog(nullptr);
    Ui::DialogEnumProcess *f = dialog.form();
    dialog.setAppList({QStringLiteral("Global Defaults Settings")});
    // The list has the global entry alone, so there is no application to copy from.
    EXPECT_FALSE(f->ApplicationCopyFromRadioBtn->isVisibleTo(&dialog));
    ASSERT_EQ(dialog.tiles().size(), 2);
    EXPECT_EQ(dialog.tiles().at(1)->text(), QStringLiteral("Krita.app"));
    EXPECT_FALSE(f->app_pushButton_ok->isEnabled());

    // Browse starts among the user's desktop entries, takes an entry's
    // program or an executable, and refuses a plain file.
    const QString entries = env.home() + QStringLiteral("/.local/share/applications");
    QDir().mkpath(entries);
    const QString program = env.path() + QStringLiteral("/opt/bin/Krita.app");
    QDir().mkpath(env.path() + QStringLiteral("/opt/bin"));
    {
        QFile exe(program);
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
        exe.write("#!/bin/sh\n");
        exe.close();
        // The execute permission is what lets Browse take this file directly, in contrast to
        // notes.txt below.
        exe.setPermissions(exe.permissions() | QFile::ExeOwner);
        QFile entry(entries + QStringLiteral("/krita.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        // The %F is a placeholder for files in the Exec line, not part of the program; the path
        // read back below must come without it. The text reaches the disk when the block ends and
        // the file closes, before Browse reads it.
        entry.write("[Desktop Entry]\nName=Krita\nExec=" + program.toUtf8() + " %F\n");
        QFile plain(entries + QStringLiteral("/notes.txt"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    QString startedIn;
    QStringList filters;
    QString answer = entries + QStringLiteral("/krita.desktop");
    // Notes how the file dialog was set up before answering. `answer` is captured by reference, so
    // later steps change the reply by assigning to it.
    setFileDialogAnswer([&](QFileDialog &d) {
        startedIn = d.directory().absolutePath();
        filters = d.nameFilters();
        return answer;
    });
    f->app_pushButton_scan->click();
    EXPECT_EQ(startedIn, QDir(entries).absolutePath());
    EXPECT_TRUE(filters.join(QLatin1Char(' ')).contains(QStringLiteral("*.desktop")));
    EXPECT_EQ(dialog.GetProcessPath(), program);
    answer = entries + QStringLiteral("/notes.txt"); // not an application: unchanged
    f->app_pushButton_scan->click();
    EXPECT_EQ(dialog.GetProcessPath(), program);
    answer = program;
    // The field already holds this program from the desktop entry; clearing it makes sure the next
    // check sees a fresh choice.
    f->app_label_path->clear();
    f->app_pushButton_scan->click();
    EXPECT_EQ(dialog.GetProcessPath(), program);
    setFileDialogAnswer([](QFileDialog &) { return QString(); }); // cancelled: unchanged
    f->app_pushButton_scan->click();
    EXPECT_EQ(dialog.GetProcessPath(), program);
    ASSERT_TRUE(f->app_pushButton_ok->isEnabled());
    f->app_pushButton_ok->click();
    // OK on the first page moves on to the choices and does not close the dialog.
    EXPECT_EQ(f->stackedWidget->currentIndex(), 1);
    EXPECT_TRUE(f->ApplicationDefaultradioBtn->isVisibleTo(&dialog));
    EXPECT_TRUE(f->ApplicationDefaultradioBtn->isChecked());
    // The name comes from the file name Krita.app without its extension, which matches the
    // Krita.xml written above.
    EXPECT_EQ(f->ApplicationDefaultradioBtn->text(), QStringLiteral("Krita Application Default"));
    QString from = QStringLiteral("unchanged");
    EXPECT_EQ(dialog.GetAppCopyOption(from), 1);
    // Only the copy option, 3, fills in a source path; 1 leaves the argument as it was.
    EXPECT_EQ(from, QStringLiteral("unchanged"));

    // A running application without a defaults file: the choice is hidden.
    f->app_pushButton_cancel_2->click();
    dialog.tiles().at(0)->click();
    dialog.tiles().at(0)->click(); // twice: still chosen
    EXPECT_EQ(dialog.GetProcessPath(), draw);
    f->app_pushButton_ok->click();
    // There is no Draw.xml, so the selection falls to the other choice, which gives option 2.
    EXPECT_FALSE(f->ApplicationDefaultradioBtn->isVisibleTo(&dialog));
    EXPECT_TRUE(f->ApplicationOtherRadioBtn->isChecked());
    EXPECT_EQ(dialog.GetAppCopyOption(from), 2);

    // A name without an extension cannot start from defaults.
    f->app_pushButton_cancel_2->click();
    f->app_label_path->setPlainText(QStringLiteral("/usr/bin/krita"));
    f->app_pushButton_ok->click();
    EXPECT_FALSE(f->ApplicationDefaultradioBtn->isEnabled());
    EXPECT_TRUE(f->ApplicationOtherRadioBtn->isChecked());
}

TEST_F(AddDialogTest, DuplicateOpensTheBoxAndCopyOptionFollowsTheCombo)
{
    const QString a = QStringLiteral("/opt/Apps/Alpha.app"), b = QStringLiteral("/opt/Apps/Beta.app");
    DialogEnumProcess dialog(nullptr);
    Ui::DialogEnumProcess *f = dialog.form();
    dialog.setAppList({QStringLiteral("Global Defaults Settings"), a, b});
    // Three entries go in and two are offered: the global entry is left out of the box.
    ASSERT_EQ(f->AppcomboBox->count(), 2);
    EXPECT_EQ(f->AppcomboBox->itemText(1), QStringLiteral("Beta"));
    EXPECT_EQ(f->AppcomboBox->itemData(1, Qt::ToolTipRole).toString(), b);
    f->ApplicationCopyFromRadioBtn->setChecked(true);
    QString from;
    EXPECT_EQ(dialog.GetAppCopyOption(from), 3);
    // The first application counts as the source before the user has touched the box.
    EXPECT_EQ(from, a);
    // Called by name because the box emits activated only for a user's choice, not for a change
    // made in code. The source follows the index passed here.
    QMetaObject::invokeMethod(&dialog, "on_AppcomboBox_activated", Q_ARG(int, 1));
    EXPECT_EQ(dialog.GetAppCopyOption(from), 3);
    EXPECT_EQ(from, b);

    // An exact duplicate opens "App Already Added"; Go Back stays, CANCEL
    // ends the dialog. Another letter case is not a duplicate.
    f->app_label_path->setPlainText(a);
    QStringList titles;
    int answer = 0;
    auto answerBox = [&] {
        // Must be queued before the click, which does not return until the box closes. Title and
        // `answer` are handled when the timer fires, 0 standing for Go Back and 1 for CANCEL.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            titles << box->findChild<QLabel *>(QStringLiteral("TitleMessageBoxTitle"))->text();
            box->done(answer);
        });
    };
    answerBox();
    f->app_pushButton_ok->click();
    EXPECT_EQ(titles, QStringList{QStringLiteral("App Already Added")});
    EXPECT_EQ(f->stackedWidget->currentIndex(), 0);
    EXPECT_EQ(dialog.result(), 0);
    // No answer is queued for this path: a box opening here would leave the click waiting.
    f->app_label_path->setPlainText(QStringLiteral("/opt/apps/alpha.app"));
    f->app_pushButton_ok->click();
    EXPECT_EQ(f->stackedWidget->currentIndex(), 1);
    f->app_pushButton_cancel_2->click();
    f->app_label_path->setPlainText(a);
    // Shown so that the check below can tell that CANCEL closed it.
    dialog.show();
    answer = 1;
    answerBox();
    f->app_pushButton_ok->click();
    EXPECT_EQ(titles.size(), 2);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(AppStripTest, EditDialogLimitsAndSignal)
{
    EditAppDialog dialog(nullptr);
    Ui::EditAppDialog *f = dialog.form();
    QSignalSpy edited(&dialog, &EditAppDialog::EditApplicationNameNotes);

    const QString name25(25, QLatin1Char('n'));
    // Thirty characters of name are cut to 25, and 200 of notes to 160.
    dialog.SetDisplayName(QStringLiteral("Draw"), name25 + QStringLiteral("xxxxx"), QString(200, QLatin1Char('z')));
    EXPECT_EQ(f->edit_app_lineEdit_display->text(), name25);
    EXPECT_EQ(f->edit_app_textEdit_notes->toPlainText(), QString(160, QLatin1Char('z')));
    f->edit_app_lineEdit_display->setFocus();
    // Puts the cursor at the end with nothing selected, so the key would append and not replace.
    f->edit_app_lineEdit_display->end(false);
    QTest::keyClick(f->edit_app_lineEdit_display, Qt::Key_A);
    EXPECT_EQ(f->edit_app_lineEdit_display->text(), name25);

    // 50 characters pasted into the middle of 150 keep the first 10.
    const QString head(75, QLatin1Char('a')), tail(75, QLatin1Char('b'));
    dialog.SetDisplayName(QStringLiteral("Draw"), QStringLiteral("D"), head + tail);
    QTextCursor at = f->edit_app_textEdit_notes->textCursor();
    at.setPosition(75);
    f->edit_app_textEdit_notes->setTextCursor(at);
    // With 150 of 160 characters used there is room for 10: the digits stay, the 40 letters go,
    // and the text after the cursor is untouched. The cursor ends at 75 + 10 = 85.
    f->edit_app_textEdit_notes->insertPlainText(QStringLiteral("0123456789") + QString(40, QLatin1Char('p')));
    EXPECT_EQ(f->edit_app_textEdit_notes->toPlainText(), head + QStringLiteral("0123456789") + tail);
    EXPECT_EQ(f->edit_app_textEdit_notes->textCursor().position(), 85);

    // Typing at the limit changes nothing, the cursor stays.
    QTest::keyClick(f->edit_app_textEdit_notes, Qt::Key_Q);
    EXPECT_EQ(f->edit_app_textEdit_notes->toPlainText().size(), 160);
    EXPECT_EQ(f->edit_app_textEdit_notes->textCursor().position(), 85);

    // Cancel emits nothing; OK emits once.
    dialog.show();
    f->edit_app_pushButton_cancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(edited.isEmpty());
    // An empty name is accepted, and the line break in the notes must come through the signal
    // unchanged.
    dialog.SetDisplayName(QStringLiteral("Draw"), QString(), QStringLiteral("line one\nline two"));
    // Cancel closed the dialog, so it is opened again for the OK case.
    dialog.show();
    f->edit_app_pushButton_ok->click();
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(edited.takeFirst(), (QVariantList{QString(), QStringLiteral("line one\nline two")}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(NotesLimit, CutsNeverSplitASurrogatePair)
{
    const QString pair = QString::fromUtf8("\xF0\x9F\x96\x8C"); // one character, two units
    struct Case
    {
        QString text;
        // Both count UTF-16 units, as QString does, so the pair above takes two of them.
        int limit, cursor;
        QString want;
        int wantCursor;
    };
    // The excess is taken from just before the cursor: abXYcd is 2 over, so XY goes and the cursor
    // moves from 4 to 2. With the cursor at 1 there is too little before it, so the end is cut and
    // the cursor stays. Where a cut would halve the pair, both units go and the result is 3 long,
    // under the limit of 4.
    const Case cases[] = {
        {QStringLiteral("abcdef"), 4, 6, QStringLiteral("abcd"), 4},
        {QStringLiteral("abXYcd"), 4, 4, QStringLiteral("abcd"), 2},
        {QStringLiteral("abcdef"), 4, 1, QStringLiteral("abcd"), 1},             // too little before the cursor
        {QStringLiteral("abc") + pair, 4, 5, QStringLiteral("abc"), 3},          // the pair goes whole
        {QStringLiteral("abc") + pair + QStringLiteral("d"), 4, 0, QStringLiteral("abc"), 0},
    };
    for (const Case &c : cases) {
        // A copy, because limitNotes changes the cursor it is given and the table is const.
        int cursor = c.cursor;
        EXPECT_EQ(limitNotes(c.text, c.limit, cursor), c.want) << c.text.toStdString();
        EXPECT_EQ(cursor, c.wantCursor) << c.text.toStdString();
    }
}

} // namespace
} // namespace quill::test
