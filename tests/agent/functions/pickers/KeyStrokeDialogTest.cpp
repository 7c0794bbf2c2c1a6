// The key-stroke dialog with key events as the keyboard sends them: chords,
// modifiers, the special list, DELETE and CLEAR, loading and OK, and the
// string that never outgrows a key slot's data field.

#include "agent/store/AssignmentData.h"
#include "AssignmentFixture.h"

#include "agent/functions/pickers/KeyStrokeDialog.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/functions/QtKeyCode2MacKeyCode.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quill::test {
namespace {

// The field shows the stored keys text in this system's key names.
QString shownKeys(const QString &stored)
{
    // Expected texts pass through the same conversion as the product code, so the cases below can
    // be written in the stored words, such as "Command+c", whatever names the system running the
    // tests gives its keys.
    return assignment::shownKeysText(stored);
}

// Events are handed straight to the widgets with sendEvent, so most tests here need neither a
// visible window nor real keyboard focus. The dialog's state is then read back through the key
// field, codes(), chordCount() and GetKeyStrokeData().
class KeyStroke : public ::testing::Test
{
protected:
    KeyStroke() : dialog(nullptr)
    {
        // The widgets are looked up by object name and the results are not checked, so renaming
        // one in the dialog makes these tests crash instead of failing with a message.
        keys = dialog.findChild<QLineEdit *>(QStringLiteral("KeyStroke_textEdit"));
        name = dialog.findChild<QLineEdit *>(QStringLiteral("ShortcutNameLineEdit2"));
        special = dialog.findChild<QComboBox *>(QStringLiteral("AddSpecialComboBox"));
        ok = dialog.findChild<QPushButton *>(QStringLiteral("KeyStrokeDialogOKBtn"));
        focus(keys);
    }
    void focus(QWidget *field)
    {
        // A made-up FocusIn tells the dialog which field is in use without the window having to be
        // active. The constructor uses it to start every test in the key field.
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(field, &in);
    }
    void press(int key, bool repeat = false)
    {
        // The modifier flags stay empty even while Shift or Control is held, so a chord can come
        // only from the order of the presses and releases, not from what a single event says about
        // modifiers.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(keys, &event);
    }
    void release(int key)
    {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(keys, &event);
    }
    void tap(int key)
    {
        press(key);
        release(key);
    }
    void pickSpecial(int index)
    {
        // The combo box reports a change only when the index differs from the current one, so this
        // works for an entry because the dialog puts the index back to 0 after each choice.
        special->setCurrentIndex(index);
        QApplication::processEvents(); // the entry arrives queued
    }
    void click(const char *button)
    {
        dialog.findChild<QPushButton *>(QString::fromLatin1(button))->click();
    }
    QString data()
    {
        QString data, text;
        // The call has three results: the full stored string in the first argument, the keys text
        // in the second, and the name as the return value. Here just the stored string is wanted.
        dialog.GetKeyStrokeData(data, text);
        return data;
    }

    // The texts come before the dialog, since members are built in order and destroyed in reverse:
    // the language is in place when the dialog is constructed and outlasts it.
    FunctionTexts texts;
    KeyStrokeDialog dialog;
    QLineEdit *keys;
    QLineEdit *name;
    QComboBox *special;
    QPushButton *ok;
};

TEST_F(KeyStroke, ChordsFromModifiersAndKeys)
{
    struct Case
    {
        std::vector<std::pair<int, bool>> events; // key, pressed
        const char *text;
        const char *codes;
        int chords;
    };
    // Each key is written as its Qt value, a colon and its Mac code; "+" joins the keys of a chord
    // and "," parts the chords. Qt's Control is 16777249 but is recorded as 16777250, and Meta the
    // other way round. Caps Lock ends its chord by itself, so Escape starts a second one even with
    // no release in between.
    const Case cases[] = {
        // Linux's Ctrl is recorded as Command.
        {{{Qt::Key_Control, true}, {Qt::Key_C, true}, {Qt::Key_C, false}, {Qt::Key_Control, false}},
         "Command+c", "16777250:55+67:8", 1},
        {{{Qt::Key_A, true}, {Qt::Key_A, false}, {Qt::Key_B, true}, {Qt::Key_B, false}}, "a,b", "65:170,66:11", 2},
        {{{Qt::Key_Shift, true}, {Qt::Key_Shift, false}}, "Shift", "16777248:56", 1},
        // The release of a modifier closes the chord.
        {{{Qt::Key_Shift, true}, {Qt::Key_Meta, true}, {Qt::Key_Meta, false}, {Qt::Key_B, true}},
         "Shift+Control,b", "16777248:56+16777249:59,66:11", 2},
        {{{Qt::Key_Bar, true}}, "\\", "124:42", 1},
        {{{Qt::Key_Space, true}}, "space", "32:49", 1},
        {{{Qt::Key_Alt, true}, {Qt::Key_F5, true}}, "Option+f5", "16777251:58+16777268:96", 1},
        {{{Qt::Key_CapsLock, true}, {Qt::Key_Escape, true}}, "capslock,esc", "16777252:57,16777216:53", 2},
    };
    for (const Case &c : cases) {
        // Cases may end with keys still held, as the one that never releases Shift does. Clearing
        // has to forget those too, or the next case would begin inside an open chord.
        click("clear_pushButton");
        for (const auto &[key, down] : c.events)
            down ? press(key) : release(key);
        EXPECT_EQ(keys->text(), shownKeys(QString::fromLatin1(c.text))) << c.codes;
        // What is stored keeps the recorded words.
        QString stored, keysText;
        dialog.GetKeyStrokeData(stored, keysText);
        EXPECT_EQ(keysText, QString::fromLatin1(c.text)) << c.codes;
        EXPECT_EQ(dialog.codes(), QString::fromLatin1(c.codes));
        EXPECT_EQ(dialog.chordCount(), c.chords) << c.codes;
    }
}

TEST_F(KeyStroke, TheKeyboardLayoutsOwnCodeComesFirst)
{
    devicelink::MacDriverHandleClass().InitKeyEvent();
    // The key monitor has seen this layout type "q" and "w" with the keys at
    // the US A and S positions (codes 0 and 1).
    QObject typed;
    // The fifth argument is the native key value, which carries the position, while the key and
    // the text say what was typed. The events go to a bare QObject, so the dialog itself receives
    // nothing and can know these codes only from what the monitor noted.
    QKeyEvent q(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, 0, 'a', 0, QStringLiteral("q"));
    QApplication::sendEvent(&typed, &q);
    QKeyEvent w(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, 0, 's', 0, QStringLiteral("w"));
    QApplication::sendEvent(&typed, &w);
    tap(Qt::Key_Q); // the code 0 is written as 170
    tap(Qt::Key_W);
    tap(Qt::Key_E); // not seen: the table's code
    EXPECT_EQ(dialog.codes(), QStringLiteral("81:170,87:1,69:14"));
}

TEST_F(KeyStroke, DeleteTakesExactlyTheLastChord)
{
    tap(Qt::Key_A);
    tap(Qt::Key_B);
    click("delete_pushButton");
    EXPECT_EQ(keys->text(), shownKeys(QStringLiteral("a")));
    EXPECT_EQ(dialog.codes(), QStringLiteral("65:170"));

    // The comma key's own text holds the separator.
    tap(Qt::Key_Comma);
    // The text is now "a", the separator and the comma key's own ",". Cutting at the last comma
    // would leave "a,", so deleting has to know where each chord starts rather than search the
    // text.
    EXPECT_EQ(keys->text(), shownKeys(QStringLiteral("a,,")));
    EXPECT_EQ(dialog.codes(), QStringLiteral("65:170,44:43"));
    click("delete_pushButton");
    EXPECT_EQ(keys->text(), shownKeys(QStringLiteral("a")));
    EXPECT_EQ(dialog.codes(), QStringLiteral("65:170"));
    EXPECT_EQ(dialog.chordCount(), 1);

    click("delete_pushButton");
    EXPECT_TRUE(keys->text().isEmpty());
    EXPECT_TRUE(dialog.codes().isEmpty());
    EXPECT_FALSE(ok->isEnabled());
}

TEST_F(KeyStroke, AHeldLetterAddsAChordForEachRepeat)
{
    press(Qt::Key_A);
    // An auto-repeat press arrives without a release before it, yet it must count as a new chord
    // and not join the one before.
    press(Qt::Key_A, true);
    press(Qt::Key_A, true);
    release(Qt::Key_A);
    EXPECT_EQ(keys->text(), shownKeys(QStringLiteral("a,a,a")));
    EXPECT_EQ(dialog.chordCount(), 3);
}

TEST_F(KeyStroke, SpecialEntriesAddChordsOnlyBelowTwenty)
{
    pickSpecial(1);
    EXPECT_EQ(keys->text(), shownKeys(QStringLiteral("Capture Screen")));
    // One entry can stand for several keys: the text shows a single name while the codes hold
    // three keys joined in one chord.
    EXPECT_EQ(dialog.codes(), QStringLiteral("16777250:55+16777248:56+53:23"));
    EXPECT_EQ(special->currentIndex(), 0);

    // Nineteen taps and the entry above make twenty chords. At that count a special entry is
    // refused, while the keyboard may still add the twenty-first.
    for (int i = 1; i < 20; ++i)
        tap(Qt::Key_X);
    ASSERT_EQ(dialog.chordCount(), 20);
    pickSpecial(12); // F5
    EXPECT_EQ(dialog.chordCount(), 20);
    EXPECT_FALSE(keys->text().endsWith(QStringLiteral("F5")));
    tap(Qt::Key_F5);
    EXPECT_EQ(dialog.chordCount(), 21);
    EXPECT_TRUE(dialog.codes().endsWith(QStringLiteral(",16777268:96")));
}

TEST_F(KeyStroke, SpecialEntryJoinsAnOpenChord)
{
    press(Qt::Key_Shift);
    // Shift has not been released, so its chord is still open and the entry is appended with "+"
    // instead of starting a chord of its own.
    pickSpecial(5); // mouse wheel up
    EXPECT_EQ(dialog.codes(), QStringLiteral("16777248:56+4368:4368"));
    EXPECT_EQ(keys->text(), shownKeys(QStringLiteral("Shift+MouseWheelUp")));
    EXPECT_EQ(dialog.chordCount(), 1);
}

TEST_F(KeyStroke, SpecialEntryAfterTheNameFieldDoesNothing)
{
    focus(name);
    EXPECT_FALSE(special->isEnabled());
    // The combo box is disabled by now, so the signal is sent by hand to show that its receiver
    // refuses the entry as well. It is delivered queued, hence the processEvents before checking.
    emit dialog.addPrintScreen(7);
    QApplication::processEvents();
    EXPECT_TRUE(keys->text().isEmpty());
    EXPECT_TRUE(dialog.codes().isEmpty());
}

TEST_F(KeyStroke, LoadingABuiltInNameWritesItsText)
{
    // The four parts are the kind, the name, the keys text and the codes. "*#Save" is a key into
    // the language file, which gives "Save file"; after OK the stored string holds that text in
    // place of the marker.
    dialog.LoadDataForDialog(QStringLiteral("2|*#Save|Command+s|16777250:55+83:1"));
    EXPECT_EQ(name->text(), QStringLiteral("Save file"));
    EXPECT_EQ(keys->text(), shownKeys(QStringLiteral("Command+s")));
    EXPECT_EQ(dialog.chordCount(), 1);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(execClicking(dialog, QStringLiteral("KeyStrokeDialogOKBtn")), QDialog::Accepted);
    QString text;
    QString stored;
    EXPECT_EQ(dialog.GetKeyStrokeData(stored, text), QStringLiteral("Save file"));
    EXPECT_EQ(stored, QStringLiteral("2|Save file|Command+s|16777250:55+83:1"));
}

TEST_F(KeyStroke, StringsOfTheWrongShapeLeaveTheDialogEmpty)
{
    // In turn: too few parts, a kind other than 2, too many parts, and nothing at all. Each gets a
    // dialog of its own, so that nothing loaded earlier can hide or cause a result.
    for (const char *bad : {"2|a|b", "3|Save|Command+s|16777250:55+83:1", "2|a|b|c|d", ""}) {
        KeyStrokeDialog fresh(nullptr);
        fresh.LoadDataForDialog(QString::fromLatin1(bad));
        EXPECT_TRUE(fresh.codes().isEmpty()) << bad;
        EXPECT_TRUE(fresh.findChild<QLineEdit *>(QStringLiteral("ShortcutNameLineEdit2"))->text().isEmpty()) << bad;
    }
}

TEST_F(KeyStroke, LoadedCommaChordDeletesWhole)
{
    // The text has two commas but the codes have one, so loading must work out that ",," is a
    // separator followed by the comma key.
    dialog.LoadDataForDialog(QStringLiteral("2|Two|a,,|65:170,44:43"));
    click("delete_pushButton");
    EXPECT_EQ(keys->text(), shownKeys(QStringLiteral("a")));
    EXPECT_EQ(dialog.codes(), QStringLiteral("65:170"));
}

TEST_F(KeyStroke, OkNeedsKeysAndAName)
{
    EXPECT_FALSE(ok->isEnabled());
    tap(Qt::Key_A);
    EXPECT_FALSE(ok->isEnabled());
    name->setText(QStringLiteral("A"));
    EXPECT_TRUE(ok->isEnabled());
    name->clear();
    EXPECT_FALSE(ok->isEnabled());
    QString text;
    QString stored;
    // The name field is empty at this point, yet the name returned is "A" and not an empty string.
    EXPECT_EQ(dialog.GetKeyStrokeData(stored, text), QStringLiteral("A"));
    EXPECT_EQ(text, QStringLiteral("a"));
}

TEST_F(KeyStroke, TheStringNeverOutgrowsItsField)
{
    // The name is within the 24 characters allowed but takes 72 bytes in UTF-8, so a limit counted
    // in characters would let the string grow too long.
    name->setText(QString(24, QChar(0x20AC))); // 24 three-byte characters
    // Each round offers one chord of three keys, which costs about 55 bytes of text and codes
    // together. The rounds go on after the dialog is full, so refused chords are covered too.
    for (int i = 0; i < 300; ++i) {
        press(Qt::Key_Control);
        press(Qt::Key_Shift);
        tap(Qt::Key_F12);
        release(Qt::Key_Shift);
        release(Qt::Key_Control);
    }
    EXPECT_TRUE(dialog.isFull());
    EXPECT_FALSE(dialog.findChild<QLabel *>(QStringLiteral("KeyStrokeFullLabel"))->text().isEmpty());
    EXPECT_LE(data().toUtf8().size(), KeyStrokeDialog::kMaxDataBytes);
    // The lower bound makes sure the dialog does not stop far too early; 200 bytes leave room for
    // a few chords of this size.
    EXPECT_GT(data().toUtf8().size(), KeyStrokeDialog::kMaxDataBytes - 200);
    // Every chord shown has its codes: the text and the codes stay in step.
    EXPECT_EQ(keys->text().count(QLatin1Char(',')), dialog.codes().count(QLatin1Char(',')));
    click("delete_pushButton");
    EXPECT_FALSE(dialog.isFull());
}

TEST_F(KeyStroke, LimitLabelAndBreakLabel)
{
    auto *limit = dialog.findChild<QLabel *>(QStringLiteral("MaxCharacterslabel"));
    EXPECT_EQ(limit->text(), QStringLiteral("(24 Maximum characters)"));
    auto *brk = dialog.findChild<QLabel *>(QStringLiteral("BreakCharacterslabel"));
    // The dialog is never shown here, so isVisible() would be false in both states; isHidden()
    // tells whether the label itself was hidden.
    EXPECT_TRUE(brk->isHidden());
    dialog.SetBreakLabelVisable(true);
    EXPECT_FALSE(brk->isHidden());
}

TEST(KeyCodeTable, KnownAndUnknownKeys)
{
    // Unknown values such as 12345 and 0 give 53, which is also the code of Escape (16777216), so
    // a result of 53 does not prove that a key is in the table.
    const std::pair<unsigned long, uint16_t> cases[] = {
        {65, 170}, {90, 6}, {32, 49}, {124, 42}, {16777264, 122}, {16777282, 80},
        {16777216, 53}, {16777234, 123}, {16777330, 72}, {12345, 53}, {0, 53},
    };
    for (const auto &[qt, vk] : cases)
        EXPECT_EQ(QtKeyCode2MacKeyCode(qt), vk) << qt;
}

TEST(CustomKeySequence, KeepsTheFirstChordAndEndsTheRecording)
{
    QWidget window;
    auto *edit = new CustomKeySequenceEdit(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    QSignalSpy changed(edit, &QKeySequenceEdit::keySequenceChanged);
    // Typed in a row, the second chord reaches the focused widget, not the edit.
    for (int key : {int(Qt::Key_A), int(Qt::Key_B)}) {
        // The target is looked up again for each chord, because the edit gives up the focus after
        // the first one. If nothing has the focus, the window takes the key.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);
    }
    EXPECT_EQ(edit->keySequence().toString(), QStringLiteral("Ctrl+A"));
    EXPECT_FALSE(edit->hasFocus());
    ASSERT_FALSE(changed.isEmpty());
    // The last signal is the one checked: if Ctrl+B had been recorded as well, it would show up
    // here.
    EXPECT_EQ(changed.last()[0].value<QKeySequence>().toString(), QStringLiteral("Ctrl+A"));
}

} // namespace
} // namespace quill::test
