// The dial keystroke dialog with Qt key events in its two fields: chords of
// the four modifiers, the 20-stroke limit, the special list, CLEAR and DELETE
// kept in step with the codes, OK, loading and the string it gives back.

#include "agent/store/AssignmentData.h"
#include "DialFixture.h"

#include "agent/pages/remote/RemoteKeystoreDia.h"
#include "ui_RemoteKeystoreDia.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace quill::test {
namespace {

// The field shows the stored keys text in this system's key names.
QString shownKeys(const QString &stored)
{
    return assignment::shownKeysText(stored);
}

// The members are built in declaration order, so texts exists before dialog is constructed and
// outlives it. The field pointers belong to the dialog's form and hold no ownership. The
// constructor ends with the focus in the left field, because CLEAR, DELETE and the special list
// act according to the focused field.
class Keystroke : public ::testing::Test
{
protected:
    Keystroke() : dialog(nullptr)
    {
        // No layout look-up here: ordinary keys take the fixed table's codes.
        dialog.setKeyLookup([](const QByteArray &) { return -1; });
        left = dialog.form()->KL_textEdit;
        right = dialog.form()->KR_textEdit;
        name = dialog.form()->ShortcutNameLineEdit;
        special = dialog.form()->AddSpecialComboBox;
        giveFocus(left);
    }
    void press(int key, QLineEdit *field = nullptr)
    {
        // The event carries Qt::NoModifier even in the middle of a chord, so the dialog has to
        // build chords from the modifier keys' own presses and releases. sendEvent delivers
        // synchronously, so text and codes can be checked as soon as this returns.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(field ? field : left, &event);
    }
    void release(int key, QLineEdit *field = nullptr)
    {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(field ? field : left, &event);
    }
    void tap(int key, QLineEdit *field = nullptr)
    {
        press(key, field);
        release(key, field);
    }
    void pickSpecial(int index)
    {
        // Setting a combo box to the index it already has emits no change signal. Picking the same
        // entry repeatedly therefore works only because the dialog puts the list back to index 0
        // after each pick.
        special->setCurrentIndex(index);
        QApplication::processEvents(); // the entry arrives queued
    }
    void click(QPushButton *button) { button->click(); }

    DialTexts texts;
    RemoteKeystoreDia dialog;
    QLineEdit *left;
    QLineEdit *right;
    QLineEdit *name;
    QComboBox *special;
};

TEST_F(Keystroke, KeysAndChordsAsTheyAreRecorded)
{
    // In codes a key is written as Qt key number, colon, key code. A plus joins the keys of one
    // stroke and a comma separates strokes: "16777248:56+65:170" is Qt::Key_Shift with code 56
    // held for Qt::Key_A with code 170, counted as one stroke.
    struct Case
    {
        std::vector<std::pair<int, bool>> events; // key, pressed
        const char *text;
        const char *codes;
        int strokes;
    };
    const Case cases[] = {
        {{{Qt::Key_Shift, true}, {Qt::Key_A, true}, {Qt::Key_A, false}, {Qt::Key_Shift, false}},
         "Shift+A", "16777248:56+65:170", 1},
        // Qt's Control is the Command key, Qt's Meta the Control key.
        {{{Qt::Key_Control, true}, {Qt::Key_Control, false}}, "Command", "16777250:55", 1},
        {{{Qt::Key_Meta, true}, {Qt::Key_Meta, false}}, "Control", "16777249:59", 1},
        {{{Qt::Key_Alt, true}, {Qt::Key_Alt, false}}, "Option", "16777251:58", 1},
        {{{Qt::Key_Shift, true}, {Qt::Key_Control, true}, {Qt::Key_Shift, false}, {Qt::Key_Control, false}},
         "Shift+Command", "16777248:56+16777250:55", 1},
        {{{Qt::Key_Bar, true}}, "\\", "124:42", 1},
        {{{Qt::Key_CapsLock, true}, {Qt::Key_Z, true}}, "CapsLock,Z", "16777252:57,90:6", 2},
    };
    // One dialog serves all rows, so each starts by focusing the left field and clearing it; a
    // stroke left over from the previous row would shift text, codes and count alike. CapsLock in
    // the last row is no chord modifier: it stands as a stroke of its own, which makes two with Z.
    for (const Case &c : cases) {
        giveFocus(left);
        click(dialog.form()->clear_pushButton);
        for (const auto &[key, down] : c.events)
            down ? press(key) : release(key);
        EXPECT_EQ(left->text(), shownKeys(QString::fromLatin1(c.text))) << c.codes;
        EXPECT_EQ(dialog.leftCodes(), QString::fromLatin1(c.codes));
        EXPECT_EQ(dialog.leftCount(), c.strokes) << c.codes;
    }
}

// While a chord waits for its next key, its text ends in a plus. The first modifier released
// closes the chord and drops that plus; releasing the second one then finds nothing pending and
// must leave the text alone.
TEST_F(Keystroke, ReleasingThePendingModifierDropsItsPlus)
{
    press(Qt::Key_Shift);
    press(Qt::Key_Control);
    EXPECT_EQ(left->text(), shownKeys(QStringLiteral("Shift+Command+")));
    release(Qt::Key_Shift);
    EXPECT_EQ(left->text(), shownKeys(QStringLiteral("Shift+Command")));
    release(Qt::Key_Control);
    EXPECT_EQ(left->text(), shownKeys(QStringLiteral("Shift+Command")));
    EXPECT_FALSE(dialog.modifierPending());
}

TEST_F(Keystroke, EscapeIsAStrokeAndTheDialogStaysOpen)
{
    // A QDialog normally closes on Escape, so the dialog has to be visible here for the later
    // isVisible check to mean anything. The strokes go to the right field, and the left codes must
    // stay empty.
    dialog.show();
    giveFocus(right);
    tap(Qt::Key_F5, right);
    tap(Qt::Key_Escape, right);
    EXPECT_EQ(dialog.rightCount(), 2);
    EXPECT_EQ(dialog.rightCodes(), QStringLiteral("16777268:96,16777216:53"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.leftCodes().isEmpty());
}

// The limit counts strokes, not keys. Nineteen taps plus the open Shift make 20, and Y still joins
// because it completes the 20th stroke instead of starting a 21st. After that both a typed key and
// a special entry are turned away, leaving the codes as they were.
TEST_F(Keystroke, TwentyStrokesButAPendingChordStillCompletes)
{
    for (int i = 0; i < 19; ++i)
        tap(Qt::Key_X);
    press(Qt::Key_Shift); // the 20th stroke, still open
    press(Qt::Key_Y);
    EXPECT_EQ(dialog.leftCount(), 20);
    EXPECT_TRUE(dialog.leftCodes().endsWith(QStringLiteral(",16777248:56+89:16")));
    const QString codes = dialog.leftCodes();
    tap(Qt::Key_Z);
    pickSpecial(13);
    EXPECT_EQ(dialog.leftCount(), 20);
    EXPECT_EQ(dialog.leftCodes(), codes);
    EXPECT_TRUE(left->text().endsWith(QStringLiteral("Shift+Y")));
}

TEST_F(Keystroke, SpecialEntryJoinsTheHeldModifierAndGivesFocusBack)
{
    dialog.show();
    giveFocus(left);
    press(Qt::Key_Shift);
    pickSpecial(13); // F5
    EXPECT_EQ(left->text(), shownKeys(QStringLiteral("Shift+F5")));
    EXPECT_EQ(dialog.leftCodes(), QStringLiteral("16777248:56+16777268:96"));
    EXPECT_EQ(dialog.leftCount(), 1);
    EXPECT_FALSE(dialog.modifierPending());
    EXPECT_EQ(dialog.focusWidget(), left);
    // Index 0 is the resting position of the list; returning to it lets the same entry be chosen
    // twice in a row.
    EXPECT_EQ(special->currentIndex(), 0);
    EXPECT_EQ(special->count(), 32);
}

TEST_F(Keystroke, NameFieldTurnsTheSpecialListAndTheButtonsOff)
{
    tap(Qt::Key_A);
    giveFocus(name);
    EXPECT_FALSE(special->isEnabled());
    click(dialog.form()->delete_pushButton);
    click(dialog.form()->clear_pushButton);
    EXPECT_EQ(left->text(), shownKeys(QStringLiteral("A")));
    // Emitting the signal directly goes round the disabled combo box, so this checks that the
    // receiving side also ignores an entry while the name field has the focus. The signal is
    // handled queued, hence the processEvents call before the check.
    emit dialog.addPrintScreen(9);
    QApplication::processEvents();
    EXPECT_EQ(dialog.leftCodes(), QStringLiteral("65:170"));
    giveFocus(right);
    EXPECT_TRUE(special->isEnabled());
}

TEST_F(Keystroke, DeleteKeepsTextAndCodesInStep)
{
    press(Qt::Key_Shift);
    press(Qt::Key_Control);
    // Releasing one modifier is enough to close the chord, although Shift is never released here.
    // The A that follows therefore starts a second stroke and does not become part of
    // Shift+Command.
    release(Qt::Key_Control);
    tap(Qt::Key_A);
    ASSERT_EQ(left->text(), shownKeys(QStringLiteral("Shift+Command,A")));
    click(dialog.form()->delete_pushButton);
    EXPECT_EQ(left->text(), shownKeys(QStringLiteral("Shift+Command")));
    EXPECT_EQ(dialog.leftCodes(), QStringLiteral("16777248:56+16777250:55"));
    EXPECT_EQ(dialog.leftCount(), 1);

    // The comma key's own text is the separator.
    tap(Qt::Key_Comma);
    // The first comma separates the strokes and the second is the key itself. Cutting the text at
    // its last comma would leave a stray separator behind, so DELETE has to take both characters
    // together with one entry of the codes.
    EXPECT_EQ(left->text(), shownKeys(QStringLiteral("Shift+Command,,")));
    click(dialog.form()->delete_pushButton);
    EXPECT_EQ(left->text(), shownKeys(QStringLiteral("Shift+Command")));
    EXPECT_EQ(dialog.leftCodes(), QStringLiteral("16777248:56+16777250:55"));

    // A chord is deleted as a whole: this click removes Shift and Command together and leaves
    // text, codes and count empty.
    click(dialog.form()->delete_pushButton);
    EXPECT_TRUE(left->text().isEmpty());
    EXPECT_TRUE(dialog.leftCodes().isEmpty());
    EXPECT_EQ(dialog.leftCount(), 0);
}

TEST_F(Keystroke, DeleteBeyondTheShownTextTakesTheLastStroke)
{
    for (int i = 0; i < 20; ++i)
        pickSpecial(1); // "Capture Screen": 20 x 15 characters, more than the field shows
    // The field stops at 200 characters while the recorded strokes go on to 20, so the visible
    // text cannot tell DELETE what to remove. The remaining 19 strokes are joined by 18 commas, in
    // the codes and in the text that GetKLData returns.
    EXPECT_EQ(left->text().size(), 200);
    click(dialog.form()->delete_pushButton);
    EXPECT_EQ(dialog.leftCount(), 19);
    EXPECT_EQ(dialog.leftCodes().count(QLatin1Char(',')), 18);
    QString name;
    EXPECT_EQ(dialog.GetKLData(name).count(QLatin1Char(',')), 18);
}

TEST_F(Keystroke, OkNeedsBothSequences)
{
    dialog.show();
    giveFocus(right);
    tap(Qt::Key_Z, right);
    // With the left sequence still empty, OK must not finish the dialog: the result stays 0 and
    // the focus moves to the field that needs input.
    dialog.form()->RemoteKeystoreDiaOKBtn->click();
    EXPECT_EQ(dialog.focusWidget(), left);
    EXPECT_EQ(dialog.result(), 0);

    const int result = execWhile(dialog, [this] {
        giveFocus(left);
        for (int key : {Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_D, Qt::Key_E, Qt::Key_F, Qt::Key_G, Qt::Key_H, Qt::Key_I})
            tap(key);
        dialog.form()->RemoteKeystoreDiaOKBtn->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    QString shortName;
    EXPECT_EQ(dialog.GetKLData(shortName), QStringLiteral("A,B,C,D,E,F,G,H,I"));
    // The short name stops after eight strokes, so the ninth, I, is missing here while the
    // returned text keeps it.
    EXPECT_EQ(shortName, QStringLiteral("A,B,C,D,E,F,G,H"));
    dialog.GetKRData(shortName);
    EXPECT_EQ(shortName, QStringLiteral("Z"));
    // The string has six parts divided by "|": the number 4, the name, the left and right texts,
    // then the left and right codes. The name was left blank, which gives the two adjacent bars
    // after the 4.
    EXPECT_EQ(dialog.GetData(), QStringLiteral("4||A,B,C,D,E,F,G,H,I|Z|65:170,66:11,67:8,68:2,69:14,70:3,71:5,72:4,73:34|90:6"));
}

TEST_F(Keystroke, StoredStringsOfOtherLengthsOpenEmpty)
{
    // A valid string splits into six parts. These split into five, seven and one, and each is
    // refused as a whole, so not even the readable name "n" reaches the dialog.
    for (const char *data : {"4|n|A|B|65:170", "4|n|A|B|65:170|66:11|x", ""}) {
        RemoteKeystoreDia fresh(nullptr);
        fresh.LoadDataForDialog(QString::fromLatin1(data));
        EXPECT_TRUE(fresh.form()->KL_textEdit->text().isEmpty()) << data;
        EXPECT_TRUE(fresh.form()->ShortcutNameLineEdit->text().isEmpty()) << data;
        EXPECT_EQ(fresh.leftCount(), 0) << data;
        EXPECT_EQ(fresh.GetData(), QStringLiteral("4|||||")) << data;
    }
}

TEST_F(Keystroke, ABuiltInNameIsWrittenBackAsStored)
{
    const QString stored = QStringLiteral("4|*#Undo|Command+Z|Command+Shift+Z|16777250:55+90:6|16777250:55+16777248:56+90:6");
    dialog.LoadDataForDialog(stored);
    // The stored name is a token that the dialog shows as readable text. As long as the user
    // leaves it alone, GetData returns the token and not the shown text.
    EXPECT_EQ(name->text(), QStringLiteral("Undo step"));
    EXPECT_EQ(dialog.leftCount(), 1);
    EXPECT_EQ(dialog.GetData(), stored);

    // An edited name is the user's, and never holds a "|".
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("s|x"));
    EXPECT_EQ(name->text(), QStringLiteral("Undo stepsx"));
    EXPECT_TRUE(dialog.GetData().startsWith(QStringLiteral("4|Undo stepsx|Command+Z|")));
}

// The Keystroke fixture is not used because it replaces the key look-up with one that answers -1.
// Here the dialog keeps the look-up it was constructed with.
TEST(KeystrokeLookup, AKeyTheLayoutHasNotShownTakesTheFixedTable)
{
    // The driver link's own look-up, with no keyboard layout seen: it answers
    // at once and the fixed table gives the code.
    RemoteKeystoreDia dialog(nullptr);
    QLineEdit *left = dialog.form()->KL_textEdit;
    giveFocus(left);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier);
    QApplication::sendEvent(left, &press);
    EXPECT_EQ(dialog.leftCodes(), QStringLiteral("90:6"));
}

TEST_F(Keystroke, AStoredCommaStrokeIsShownFromItsCodes)
{
    // Splitting the text "A,,,B" at its commas would give four pieces, but the codes hold three
    // strokes: 65, 44 (the comma key) and 66. The count and the later DELETE have to follow the
    // codes.
    dialog.LoadDataForDialog(QStringLiteral("4|c|A,,,B|Z|65:170,44:43,66:11|90:6"));
    EXPECT_EQ(dialog.leftCount(), 3);
    EXPECT_EQ(left->text(), shownKeys(QStringLiteral("A,,,B")));
    giveFocus(left);
    click(dialog.form()->delete_pushButton);
    EXPECT_EQ(left->text(), shownKeys(QStringLiteral("A,,")));
    EXPECT_EQ(dialog.leftCodes(), QStringLiteral("65:170,44:43"));
}

} // namespace
} // namespace quill::test
