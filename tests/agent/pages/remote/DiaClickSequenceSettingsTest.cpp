// The click-sequence dialog on a working copy of a profile: what a tab
// shows, the orders it carries through, the function menu's choices, the
// keystroke and reset flows, the ring preview's alpha, and its close by the
// page while the keystroke dialog is open.

#include "DialFixture.h"

#include "agent/pages/remote/DiaClickSequenceSettings.h"
#include "agent/pages/remote/RemoteKeystoreDia.h"
#include "ui_DiaClickSequenceSettings.h"
#include "ui_RemoteKeystoreDia.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>

namespace quill::test {
namespace {

// Drives the click-sequence dialog through its methods and its form's widgets, then compares the
// working copy with what the widgets show. The fixture owns a profile of four distinct modes; a
// test changes it before the dialog is given it, and later edits are read back through edited().
// Modes count from 1, while Rings and tabs count from 0. Calls that open a second dialog or a menu
// block until it closes, so the handler has to be queued before the call.
class ClickSequence : public ::testing::Test
{
protected:
    ClickSequence() : profile(sampleProfile()), dialog(nullptr) {}
    void open(int mode, const tagRingNode *defaults = nullptr)
    {
        dialog.InitUIForCurrenAPP(profile.get(), defaults, mode);
    }
    const tagRingNode &edited(int mode) const { return dialog.workingCopy()->Rings[mode - 1]; }
    Ui::DiaClickSequenceSettings *ui() const { return dialog.form(); }

    DialTexts texts;
    std::unique_ptr<tagRemoteAppConfigNode> profile;
    DiaClickSequenceSettings dialog;
};

TEST_F(ClickSequence, OpensOnTheClickedModesValues)
{
    open(3);
    EXPECT_EQ(dialog.currentTab(), 2);
    // Mode 3 is Rings[2], which the sample fills with colour 2 + 1 = 3, level 2 % 4 = 2 and speed
    // 2 + 2 = 4. Colour buttons are numbered from 1 and colours from 0, so colour 3 is button 4.
    EXPECT_TRUE(ui()->ClickSeqSetDialCLRB4->isChecked()); // colour 3
    EXPECT_EQ(ui()->PenTabletHorizontalSlider->value(), 2);
    EXPECT_EQ(ui()->DialSensitivitySlider->value(), 4);
    EXPECT_EQ(ui()->ZoomComboBox->currentText(), QStringLiteral("Rotate"));
    EXPECT_EQ(ui()->ZoomInlabel->text(), QStringLiteral("Rotate Left"));
    EXPECT_EQ(ui()->ZoomInlabel2->text(), QStringLiteral("Alt+F14"));
    EXPECT_EQ(ui()->ZoomOutlabel->text(), QStringLiteral("Rotate Right"));
    EXPECT_EQ(ui()->ZoomOutlabel2->text(), QStringLiteral("Alt+F13"));
    EXPECT_EQ(ui()->ClickSeqSetDialMode3Btn->text(), QStringLiteral("Mode 3"));
    EXPECT_EQ(ui()->ClickSeqSetDialRingWidget->ringColour(), QColor(0x02, 0xBC, 0xD6, 112));

    // An unnamed Keystroke mode names its keys.
    ui()->ClickSeqSetDialMode4Btn->click();
    // The sample's stored text begins 4||Command+Z, and the empty field between the bars is the
    // name. Without a name the label falls back to the keys, with Command shown as Ctrl.
    EXPECT_EQ(ui()->ZoomInlabel->text(), QStringLiteral("Ctrl+Z"));
    EXPECT_EQ(ui()->ZoomOutlabel2->text(), QStringLiteral("Ctrl+Shift+Z"));
    EXPECT_EQ(ui()->ZoomComboBox->currentText(), QStringLiteral("Keystroke..."));
}

TEST_F(ClickSequence, OrdersPassThroughOrBecomeTheDefaultSequence)
{
    struct Case
    {
        int16_t in[4];
        int16_t out[4];
    };
    // The first order uses each place from 1 to 4 once and is kept. The second repeats 1 and the
    // third has 0, which is no place; either one replaces the whole order by 1, 2, 3, 4, including
    // the entries that were in range.
    const Case cases[] = {{{2, 1, 4, 3}, {2, 1, 4, 3}}, {{1, 1, 2, 3}, {1, 2, 3, 4}}, {{0, 2, 3, 4}, {1, 2, 3, 4}}};
    for (const Case &c : cases) {
        DiaClickSequenceSettings fresh(nullptr);
        for (int i = 0; i < 4; ++i)
            profile->Rings[i].orderid = c.in[i];
        fresh.InitUIForCurrenAPP(profile.get(), nullptr, 1);
        EXPECT_EQ(execClicking(fresh, QStringLiteral("ClickSeqSetDialOKBtn")), QDialog::Accepted);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(fresh.workingCopy()->Rings[i].orderid, c.out[i]) << c.in[0] << c.in[1] << c.in[2] << c.in[3];
    }
}

// The function list drops from its box: its top-left corner is the box's
// bottom-left corner on the screen, whatever size the dialog has.
TEST_F(ClickSequence, TheFunctionListOpensUnderItsBox)
{
    open(1);
    dialog.move(20, 20); // the list fits the offscreen screen there, so Qt leaves it in place
    dialog.show();
    QPoint at, expected;
    int width = 0;
    // The checks right after the press need these results, so this is queued first and runs in the
    // event loop that the open list keeps while the press is still being handled.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Without a popup, expected stays at (0, 0), the one point for which QPoint::isNull() is
        // true, and the check below reports that.
        if (!menu)
            return;
        at = menu->pos();
        width = menu->width();
        // In the box's own coordinates y = height() is the row just below it: a box 30 high covers
        // rows 0 to 29, so the list starts on row 30.
        expected = ui()->ZoomComboBox->mapToGlobal(QPoint(0, ui()->ZoomComboBox->height()));
        menu->close();
    });
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(ui()->ZoomComboBox, &enter);
    QTest::mousePress(ui()->ZoomComboBox, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(expected.isNull()) << "no list opened";
    EXPECT_EQ(at, expected);
    EXPECT_GE(width, ui()->ZoomComboBox->width());
    dialog.hide();
}

TEST_F(ClickSequence, ZoomShowsItsDirectionsAndClearsTheData)
{
    open(4);
    dialog.MenuSelectedAction(QStringLiteral("Zoom"), 2);
    EXPECT_EQ(edited(4).id, 2);
    // Mode 4 is the one sample mode with keystroke data, so an empty string here means that
    // choosing Zoom erased it.
    EXPECT_EQ(edited(4).data[0], '\0');
    // The In label takes the text numbered function * 100 + 2 and the Out label the one with + 1.
    // For Zoom, function 2, the In label therefore shows text 202, Zoom Out.
    EXPECT_EQ(ui()->ZoomInlabel->text(), QStringLiteral("Zoom Out"));
    EXPECT_EQ(ui()->ZoomInlabel2->text(), QStringLiteral("Ctrl -"));
    EXPECT_EQ(ui()->ZoomOutlabel->text(), QStringLiteral("Zoom In"));
    EXPECT_EQ(ui()->ZoomOutlabel2->text(), QStringLiteral("Ctrl +"));
    EXPECT_EQ(ui()->ZoomComboBox->count(), 1);
    EXPECT_EQ(ui()->ZoomComboBox->currentText(), QStringLiteral("Zoom"));
}

TEST_F(ClickSequence, KeystrokeCancelledChangesNothing)
{
    // The mode starts disabled so that enabling it before the keystroke dialog is accepted would
    // show.
    profile->Rings[1].enable = false;
    open(2);
    whenModalOpens([](QWidget *window) { static_cast<QDialog *>(window)->reject(); });
    dialog.MenuSelectedAction(QStringLiteral("Keystroke..."), 4);
    EXPECT_EQ(edited(2).id, 1);
    EXPECT_FALSE(edited(2).enable);
    EXPECT_EQ(edited(2).data[0], '\0');
    EXPECT_FALSE(dialog.tabEnabled(1));
}

TEST_F(ClickSequence, KeystrokeAcceptedEnablesTheMode)
{
    profile->Rings[1].enable = false;
    open(2);
    whenModalOpens([](QWidget *window) {
        auto *keys = static_cast<RemoteKeystoreDia *>(window);
        // This lookup finds no key, so the codes 27 and 24 expected below do not come from it. It
        // has to be in place before the presses are sent.
        keys->setKeyLookup([](const QByteArray &) { return -1; });
        for (auto [field, key] : {std::pair{keys->form()->KL_textEdit, int(Qt::Key_Minus)},
                                  std::pair{keys->form()->KR_textEdit, int(Qt::Key_Equal)}}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(field, &press);
        }
        QTest::keyClicks(keys->form()->ShortcutNameLineEdit, QStringLiteral("Size"));
        keys->form()->RemoteKeystoreDiaOKBtn->click();
    });
    dialog.MenuSelectedAction(QStringLiteral("Keystroke..."), 4);
    EXPECT_EQ(edited(2).id, 4);
    EXPECT_TRUE(edited(2).enable);
    EXPECT_TRUE(dialog.tabEnabled(1));
    // The fields are the function number, the name, the left and right keys as shown, then a key
    // and code pair for each side. In the pairs 45 is Qt::Key_Minus and 61 is Qt::Key_Equal.
    EXPECT_EQ(dialmodes::dataOf(edited(2)), QStringLiteral("4|Size|-|=|45:27|61:24"));
    EXPECT_EQ(ui()->ZoomInlabel->text(), QStringLiteral("Size"));
    EXPECT_EQ(ui()->ZoomInlabel2->text(), QStringLiteral("-"));
    EXPECT_EQ(ui()->ZoomOutlabel2->text(), QStringLiteral("="));
    EXPECT_EQ(ui()->ZoomComboBox->currentText(), QStringLiteral("Keystroke..."));
}

TEST_F(ClickSequence, ResetToDefaultCopiesDataOnlyForAKeystrokeDefault)
{
    auto defaults = sampleProfile();
    defaults->Rings[0].id = 1;  // Scroll
    // Keystroke data is planted on a Scroll default, and another text in the profile, so that a
    // copy made regardless of the function would replace "old".
    dialmodes::putData(defaults->Rings[0], QStringLiteral("4|d|A|B|65:170|66:11"));
    dialmodes::putData(profile->Rings[0], QStringLiteral("old"));
    open(1, defaults->Rings);
    dialog.MenuSelectedAction(QStringLiteral("Reset to Default"), 6);
    EXPECT_EQ(edited(1).id, 1);
    EXPECT_EQ(dialmodes::dataOf(edited(1)), QStringLiteral("old"));
    EXPECT_EQ(ui()->ZoomComboBox->currentText(), QStringLiteral("Scroll"));

    ui()->ClickSeqSetDialMode4Btn->click();
    // Choosing Zoom first sets the id to 2 and empties the data, so the reset has both to bring
    // back.
    dialog.MenuSelectedAction(QStringLiteral("Zoom"), 2);
    dialog.MenuSelectedAction(QStringLiteral("Reset to Default"), 6);
    EXPECT_EQ(edited(4).id, 4);
    EXPECT_EQ(dialmodes::dataOf(edited(4)), dialmodes::dataOf(defaults->Rings[3]));

    // Without defaults Reset to Default is Scroll.
    DiaClickSequenceSettings bare(nullptr);
    bare.InitUIForCurrenAPP(profile.get(), nullptr, 3);
    bare.MenuSelectedAction(QStringLiteral("Reset to Default"), 6);
    EXPECT_EQ(bare.workingCopy()->Rings[2].id, 1);
}

TEST_F(ClickSequence, LevelSetsTheRingsAlpha)
{
    open(1);
    ui()->PenTabletHorizontalSlider->setValue(0);
    EXPECT_EQ(ui()->ClickSeqSetDialRingWidget->ringColour().alpha(), 0);
    EXPECT_EQ(edited(1).colorbright, 0);
    ui()->PenTabletHorizontalSlider->setValue(3);
    // The alpha grows by 56 a level: level 2 gave 112 in the first test, and level 3 gives 3 * 56
    // = 168. A new colour keeps that alpha.
    EXPECT_EQ(ui()->ClickSeqSetDialRingWidget->ringColour(), QColor(0xFF, 0x00, 0xAA, 168));
    ui()->ClickSeqSetDialCLRB6->click();
    EXPECT_EQ(edited(1).color, 5);
    EXPECT_EQ(ui()->ClickSeqSetDialRingWidget->ringColour(), QColor(0xFF, 0xC2, 0x00, 168));
    ui()->DialSensitivitySlider->setValue(5);
    EXPECT_EQ(edited(1).speed, 5);
    EXPECT_EQ(profile->Rings[0].speed, 2); // the caller's profile waits for OK
}

TEST_F(ClickSequence, AllFourModesDisabledAreAccepted)
{
    open(1);
    const int result = execWhile(dialog, [this] {
        for (int tab = 0; tab < 4; ++tab) {
            // OptionMenuSelectedAction takes no mode and works on the open tab, so the click on
            // the tab has to come first.
            dialog.findChild<QPushButton *>(QStringLiteral("ClickSeqSetDialMode%1Btn").arg(tab + 1))->click();
            dialog.OptionMenuSelectedAction(QStringLiteral("Disable"), 3);
        }
        ui()->ClickSeqSetDialOKBtn->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    for (int mode = 1; mode <= 4; ++mode) {
        EXPECT_FALSE(edited(mode).enable);
        EXPECT_FALSE(dialog.tabEnabled(mode - 1));
        EXPECT_TRUE(dialog.findChild<QPushButton *>(QStringLiteral("ClickSeqSetDialMode%1Btn").arg(mode))
                        ->styleSheet()
                        .contains(QStringLiteral("rgba(160,160,160,160)")));
    }
}

TEST_F(ClickSequence, RenameAndResetAll)
{
    auto defaults = sampleProfile();
    open(2, defaults->Rings);
    whenModalOpens([](QWidget *window) {
        window->findChild<QLineEdit *>(QStringLiteral("RenameControllerlineEdit"))->setText(QStringLiteral("Brush"));
        window->findChild<QPushButton *>(QStringLiteral("RenameControllerOKBtn"))->click();
    });
    // The number picks the action, as the empty text shows: 11 opens the rename dialog and 10
    // resets the names.
    dialog.OptionMenuSelectedAction(QString(), 11);
    EXPECT_EQ(ui()->ClickSeqSetDialMode2Btn->text(), QStringLiteral("Brush"));
    EXPECT_EQ(dialmodes::nameOf(edited(2)), QStringLiteral("Brush"));

    dialog.OptionMenuSelectedAction(QString(), 10);
    EXPECT_EQ(ui()->ClickSeqSetDialMode2Btn->text(), QStringLiteral("Mode 2"));
    EXPECT_TRUE(dialmodes::nameOf(edited(2)).isEmpty());
}

TEST_F(ClickSequence, ThePagesCloseEndsTheKeystrokeDialogToo)
{
    open(4);
    const QByteArray before(reinterpret_cast<const char *>(dialog.workingCopy()->Rings), sizeof profile->Rings);
    QPointer<QDialog> keystroke;
    const int result = execWhile(dialog, [&] {
        // Two loops are nested here: the dialog's, and inside it the keystroke dialog's, which
        // keeps MenuSelectedAction from returning. The inner one has to end before the outer run
        // can return Rejected.
        whenModalOpens([&](QWidget *window) {
            keystroke = static_cast<QDialog *>(window);
            dialog.on_RemoteWidgetDelete();
        });
        dialog.MenuSelectedAction(QStringLiteral("Keystroke..."), 4);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(keystroke.isNull()); // closed and deleted with its run
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(dialog.workingCopy()->Rings), sizeof profile->Rings), before);
}

TEST_F(ClickSequence, DialPictureByRemoteType)
{
    dialog.SetClickSeqSetDialWheelWidgetImage(33);
    EXPECT_TRUE(ui()->ClickSeqSetDialWheelWidget->styleSheet().contains(QStringLiteral("RotaryTable21.png")));
    dialog.SetClickSeqSetDialWheelWidgetImage(7);
    EXPECT_TRUE(ui()->ClickSeqSetDialWheelWidget->styleSheet().contains(QStringLiteral("RotaryTable21.png")));
    dialog.SetClickSeqSetDialWheelWidgetImage(32);
    // RotaryTable.png is not contained in RotaryTable21.png, so this check tells the two pictures
    // apart.
    EXPECT_TRUE(ui()->ClickSeqSetDialWheelWidget->styleSheet().contains(QStringLiteral("RotaryTable.png")));
    // isHidden() is false for a child that merely waits for its window to be shown, so this needs
    // an explicit hide even though the dialog is not on screen.
    EXPECT_TRUE(ui()->ModeDragWidget->isHidden());
}

} // namespace
} // namespace quill::test
