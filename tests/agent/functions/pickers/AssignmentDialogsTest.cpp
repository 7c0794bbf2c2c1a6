// The modifier and run-application dialogs: ticks to string and back, the
// file dialog under the install root, the name taken from the file, and the
// paths that cannot be stored.

#include "AssignmentFixture.h"

#include "agent/functions/pickers/DefineModifiersDialog.h"
#include "agent/functions/pickers/KeyStrokeDialog.h"
#include "agent/functions/pickers/RunApplicationDialog.h"
#include "tests/support/TempEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace quill::test {
namespace {

// Returns null when the dialog has no check box of that name, and the callers use the result
// unchecked, so a renamed box crashes these tests rather than failing them.
QCheckBox *box(QDialog &dialog, const char *name)
{
    return dialog.findChild<QCheckBox *>(QString::fromLatin1(name));
}

// The order of the ticks must not matter: each row lists its boxes in another order than the one
// expected. Command leads although its code, 10, is the highest; the other codes follow in rising
// order.
TEST(Modifiers, TickedBoxesGiveCommandFirst)
{
    struct Case
    {
        std::vector<const char *> ticks;
        const char *data;
    };
    // A stored assignment has three fields split by "|": the form 3, the words joined by "+", and
    // the codes joined by "+" in the same order as the words. Control with the left button gives
    // "3|Control+Left button|3+5".
    const Case cases[] = {
        {{"shiftcheckBox", "cmdcheckBox"}, "3|Command|Shift key|10+1"},
        {{"LeftClickcheckBox", "ctrlcheckBox"}, "3|Control+Left button|3+5"},
        {{"WheelcheckBox", "altcheckBox", "SpacecheckBox", "RightClickcheckBox", "MidClickcheckBox"},
         "3|Option+Space bar+Right button+Middle button+Wheel button|2+4+6+7+8"},
    };
    FunctionTexts texts;
    for (const Case &c : cases) {
        DefineModifiersDialog dialog(nullptr);
        for (const char *tick : c.ticks)
            box(dialog, tick)->setChecked(true);
        ASSERT_EQ(execClicking(dialog, QStringLiteral("ModifiersDiaOKBtn")), QDialog::Accepted) << c.data;
        QString data;
        const QString shown = dialog.GetKeyStrokeData(data);
        QString expected = QString::fromLatin1(c.data);
        // The first row has a bar between its two words. It becomes "+" here, giving
        // "3|Command+Shift key|10+1"; otherwise section() below would yield "Command" alone. The
        // other rows are unaffected.
        expected.replace(QStringLiteral("Command|Shift key"), QStringLiteral("Command+Shift key"));
        EXPECT_EQ(data, expected);
        EXPECT_EQ(shown, expected.section(QLatin1Char('|'), 1, 1));
    }
    // The boxes name the keys as this system does; the words above are stored.
    DefineModifiersDialog dialog(nullptr);
    // Label and stored word differ: the box showing "Ctrl" stores Command with code 10, while the
    // one showing "Super" stores Control with code 3.
    EXPECT_EQ(box(dialog, "cmdcheckBox")->text(), QStringLiteral("Ctrl"));
    EXPECT_EQ(box(dialog, "altcheckBox")->text(), QStringLiteral("Alt"));
    EXPECT_EQ(box(dialog, "ctrlcheckBox")->text(), QStringLiteral("Super"));
}

// Compared with the table above, the shift word changes from "Shift key" to "shift", but the codes
// stay 10+1: they do not depend on the language.
TEST(Modifiers, WithoutALanguageFileTheEnglishWordsAreWritten)
{
    LanguageFile none;
    DefineModifiersDialog dialog(nullptr);
    box(dialog, "shiftcheckBox")->setChecked(true);
    box(dialog, "cmdcheckBox")->setChecked(true);
    ASSERT_EQ(execClicking(dialog, QStringLiteral("ModifiersDiaOKBtn")), QDialog::Accepted);
    QString data;
    dialog.GetKeyStrokeData(data);
    EXPECT_EQ(data, QStringLiteral("3|Command+shift|10+1"));
}

TEST(Modifiers, NothingTickedKeepsTheDialogOpen)
{
    DefineModifiersDialog dialog(nullptr);
    // Shown rather than run with exec(), which would not return while the dialog stays open.
    dialog.show();
    dialog.findChild<QPushButton *>(QStringLiteral("ModifiersDiaOKBtn"))->click();
    EXPECT_TRUE(dialog.isVisible());
    // 0 is also QDialog::Rejected, so this alone would not tell an open dialog from a cancelled
    // one; the visibility check above does.
    EXPECT_EQ(dialog.result(), 0);
    QString data;
    dialog.GetKeyStrokeData(data);
    EXPECT_TRUE(data.isEmpty());
}

TEST(Modifiers, LoadingTicksTheBoxesOfKnownCodes)
{
    struct Case
    {
        const char *data;
        std::vector<const char *> ticked;
    };
    // Codes 1 to 8 and 10 have boxes; 9 and 0 have none. An unusable code is skipped without
    // losing its neighbours: "1+abc+8" still ticks shift and wheel. A wrong form or field count
    // ticks nothing.
    const Case cases[] = {
        {"3|x|10+7", {"cmdcheckBox", "MidClickcheckBox"}},
        {"3|x|9", {}},
        {"3|x|0", {}},
        {"3|x|1+abc+8", {"shiftcheckBox", "WheelcheckBox"}},
        {"3|10+7", {}},        // two fields
        {"2|x|10+7", {}},      // another form
        {"3|x|", {}},
    };
    for (const Case &c : cases) {
        // A new dialog for each row, so that no tick is carried over from the row before.
        DefineModifiersDialog dialog(nullptr);
        dialog.LoadDataForDialog(QString::fromLatin1(c.data));
        QStringList ticked;
        for (int i = 0; i < 9; ++i)
            if (dialog.box(i)->isChecked())
                ticked << dialog.box(i)->objectName();
        QStringList expected;
        for (const char *name : c.ticked)
            expected << QString::fromLatin1(name);
        // Sorted on both sides, because the dialog's box order need not be the order in which a
        // row names them.
        std::sort(ticked.begin(), ticked.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ticked, expected) << c.data;
    }
}

// The texts are declared before the dialog, so they are built first and outlive it. The two field
// pointers belong to the dialog and are looked up once it is built.
class RunApplication : public ::testing::Test
{
protected:
    RunApplication() : dialog(nullptr)
    {
        name = dialog.findChild<QLineEdit *>(QStringLiteral("RunApplineEdit"));
        path = dialog.findChild<QTextEdit *>(QStringLiteral("RunApptextEdit"));
    }
    QString data()
    {
        QString d;
        dialog.GetAppRunData(d);
        return d;
    }
    FunctionTexts texts;
    RunApplicationDialog dialog;
    QLineEdit *name;
    QTextEdit *path;
};

TEST_F(RunApplication, TheNameComesFromThePickedFile)
{
    // The name is the file name without its last suffix, cut to 24 characters: "report.final.pdf"
    // keeps "report.final", and the long name ends in the space that is its 24th character.
    const std::pair<const char *, const char *> cases[] = {
        {"/Applications/Calculator.app", "Calculator"},
        {"/home/me/report.final.pdf", "report.final"},
        {"/home/me/Makefile", "Makefile"},
        {"/Applications/A very long application name.app", "A very long application "},
    };
    for (const auto &[file, expected] : cases) {
        // One dialog takes all the picks in turn, so each must replace the name left by the one
        // before.
        ASSERT_TRUE(dialog.TakePickedFile(QString::fromUtf8(file)));
        EXPECT_EQ(path->toPlainText(), QString::fromUtf8(file));
        EXPECT_EQ(name->text(), QString::fromUtf8(expected));
    }
    // Only the name is cut; the path is stored whole, and the name's trailing space is kept.
    EXPECT_EQ(data(), QStringLiteral("6|1|A very long application |/Applications/A very long application name.app"));
}

// The bar separates the stored fields, so one inside a path would add a fifth field. It is refused
// in the file name and in a folder name alike.
TEST_F(RunApplication, APathWithABarIsRefused)
{
    dialog.LoadDataForDialog(QStringLiteral("6|1|Notes|/Applications/Notes.app"));
    EXPECT_FALSE(dialog.TakePickedFile(QStringLiteral("/home/me/a|b.txt")));
    EXPECT_FALSE(dialog.TakePickedFile(QStringLiteral("/home/x|y/plain.txt")));
    EXPECT_FALSE(dialog.findChild<QLabel *>(QStringLiteral("RunAppNoticeLabel"))->text().isEmpty());
    // Both refusals leave the loaded name and path as they were.
    EXPECT_EQ(data(), QStringLiteral("6|1|Notes|/Applications/Notes.app"));
    // The name field takes no "|" either.
    name->clear();
    // Typed as key events rather than put in with setText(), which bypasses a validator.
    QTest::keyClicks(name, QStringLiteral("a|b"));
    EXPECT_FALSE(name->text().contains(QLatin1Char('|')));
}

TEST_F(RunApplication, ANameWithoutAFileIsAccepted)
{
    name->setText(QStringLiteral("Only a name"));
    EXPECT_EQ(execClicking(dialog, QStringLiteral("RunAppDiaOKBtn")), QDialog::Accepted);
    // The last bar stays even with an empty path, so the string still has the four fields that
    // loading requires.
    EXPECT_EQ(data(), QStringLiteral("6|1|Only a name|"));
}

TEST_F(RunApplication, WithoutANameOkDoesNothing)
{
    dialog.show();
    dialog.findChild<QPushButton *>(QStringLiteral("RunAppDiaOKBtn"))->click();
    EXPECT_TRUE(dialog.isVisible());
}

// A string of three fields is ignored whole, even its name. A loaded name is cut to 24 characters,
// just as a picked one is.
TEST_F(RunApplication, LoadingTakesOnlyTheFourFieldForm)
{
    dialog.LoadDataForDialog(QStringLiteral("6|1|Notes"));
    EXPECT_TRUE(name->text().isEmpty());
    dialog.LoadDataForDialog(QStringLiteral("6|1|A name that is much longer than allowed|/x"));
    EXPECT_EQ(name->text(), QStringLiteral("A name that is much long"));
    EXPECT_EQ(path->toPlainText(), QStringLiteral("/x"));
}

TEST_F(RunApplication, PreviewOpensInTheDesktopEntriesAndTakesTheFile)
{
    TempEnvironment env;
    const QString entries = env.home() + QStringLiteral("/.local/share/applications");
    ASSERT_TRUE(QDir().mkpath(entries));
    QFile entry(entries + QStringLiteral("/org.kde.krita.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nName=Krita\nExec=krita %F\n");
    entry.close();

    dialog.show();
    QString directory;
    QStringList filters;
    // Set up before the click, which opens a modal dialog and comes back only after it has closed.
    whenModalOpens([&](QWidget *window) {
        auto *files = qobject_cast<QFileDialog *>(window);
        if (!files)
            return;
        directory = files->directory().absolutePath();
        filters = files->nameFilters();
        files->selectFile(entry.fileName());
        // QFileDialog's accept() is protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(files, "accept");
    });
    dialog.findChild<QPushButton *>(QStringLiteral("RunAppPreviewBtn"))->click();
    EXPECT_EQ(directory, QDir(entries).absolutePath());
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].contains(QStringLiteral("(*.desktop)")));
    EXPECT_TRUE(filters[1].contains(QStringLiteral("(*)")));
    // The name comes from the file name, not from the entry's "Name=Krita" line, and only the last
    // suffix is removed.
    EXPECT_EQ(name->text(), QStringLiteral("org.kde.krita"));
    EXPECT_EQ(path->toPlainText(), entry.fileName());
}

} // namespace
} // namespace quill::test

namespace quill::test {
namespace {

TEST(AssignmentDialogTexts, TheLanguageFileNamesEveryText)
{
    LanguageFile language(englishIni());
    KeyStrokeDialog keys(nullptr);
    EXPECT_EQ(keys.findChild<QLabel *>(QStringLiteral("BreakCharacterslabel"))->text(),
              QStringLiteral("Line Break Character-\"$\""));
    EXPECT_EQ(keys.findChild<QComboBox *>(QStringLiteral("AddSpecialComboBox"))->itemText(27),
              QStringLiteral("Increase Brightness"));
    // Together with the text at index 27, the last but one, the count reveals an item added or
    // lost in the list.
    EXPECT_EQ(keys.findChild<QComboBox *>(QStringLiteral("AddSpecialComboBox"))->count(), 29);
    RunApplicationDialog run(nullptr);
    // The refused pick is what puts the notice into the label read next.
    EXPECT_FALSE(run.TakePickedFile(QStringLiteral("/a|b")));
    EXPECT_EQ(run.findChild<QLabel *>(QStringLiteral("RunAppNoticeLabel"))->text(),
              QStringLiteral("This file's path holds \"|\" and cannot be used."));
    DefineModifiersDialog modifiers(nullptr);
    EXPECT_EQ(modifiers.findChild<QLabel *>(QStringLiteral("KeyboardKeyLabel2"))->text(), QStringLiteral("Mouse Clicks"));
}

} // namespace
} // namespace quill::test
