// The pairing questions and the change-pairing box: the English fallbacks,
// a translation whose markers come in another order, and the order of
// closing and signalling.

#include "ProfilesFixture.h"

#include "agent/pages/profiles/PairDeviceComfirDialog.h"
#include "agent/pages/profiles/RemovePairDevice.h"

#include "quillmere_profilepages_autogen/include/ui_PairDeviceComfirDialog.h"
#include "quillmere_profilepages_autogen/include/ui_RemovePairDevice.h"

#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {

// Checks the wording and the closing order of the pairing dialogs. InitLanguageUI picks the mode
// of the question dialog, 0 for pairing, 1 for removal and 2 for the notice without a dongle, and
// the setters then fill names and slot into a template. Templates come from the translation, with
// English as the fallback, so tests that need the English texts build their dialogs before calling
// translate. The change-pairing box reports the choice through signals, not through its result
// code.
class PairingDialogs : public ProfilesTest
{
};

TEST_F(PairingDialogs, TheFourQuestionsWithTheEnglishFallbacks)
{
    struct Case
    {
        std::function<QString()> shown;
        const char *text;
    };
    // An empty second name selects the question for a free slot, while a given one selects the
    // replacement question, which names the old device first. Every case builds its own dialog, so
    // no text carries over, and the comparison covers each letter and space of the fallback.
    const Case cases[] = {
        {[] {
             PairDeviceComfirDialog d(nullptr);
             d.InitLanguageUI(0);
             d.SetPairDeviceName(QStringLiteral("Keyvane#a1b2c3d4e5f6"), QString(), 2);
             return d.form()->PairTextEdit->toPlainText();
         },
         "Do you want to pair \"Keyvane#a1b2c3d4e5f6\" to connetion slot 2 ?"},
        {[] {
             PairDeviceComfirDialog d(nullptr);
             d.InitLanguageUI(0);
             d.SetPairDeviceName(QStringLiteral("Keyvane#a1b2c3d4e5f6"), QStringLiteral("Pen Tablet"), 2);
             return d.form()->PairTextEdit->toPlainText();
         },
         "Do you want to replace \"Pen Tablet\" with \"Keyvane#a1b2c3d4e5f6\" int Slot 2?"},
        {[] {
             PairDeviceComfirDialog d(nullptr);
             d.InitLanguageUI(1);
             d.SetPairTextEdit(QStringLiteral("Keyvane"), 2);
             return d.form()->PairTextEdit->toPlainText();
         },
         "Are you sure you want to remove \"Keyvane\" form connection slot 2?"},
        {[] {
             RemovePairDevice d(nullptr);
             d.SetChangePairDeviceTextEdit(QStringLiteral("Keyvane"), 2);
             return d.form()->PairTextEdit->toPlainText();
         },
         "Do you want to replace or remove \"Keyvane\" form connection slot 2 ?"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.shown(), QString::fromUtf8(c.text));
}

TEST_F(PairingDialogs, TheModesTitlesAndButtons)
{
    PairDeviceComfirDialog pair(nullptr);
    pair.InitLanguageUI(0);
    EXPECT_EQ(pair.form()->PairDeviceTitlelabel->text(), QStringLiteral("Pair Device"));
    EXPECT_EQ(pair.form()->ApplyAPP_ok->text(), QStringLiteral("Overwrite"));

    PairDeviceComfirDialog removal(nullptr);
    removal.InitLanguageUI(1);
    EXPECT_EQ(removal.form()->PairDeviceTitlelabel->text(), QStringLiteral("Remove Device"));

    PairDeviceComfirDialog notice(nullptr);
    notice.InitLanguageUI(2);
    // The buttons' visibility can be checked only in a shown dialog. The notice has nothing to
    // decide, so Cancel must be hidden.
    notice.show();
    EXPECT_EQ(notice.form()->PairDeviceTitlelabel->text(), QStringLiteral("Connect Dongle"));
    EXPECT_EQ(notice.form()->ApplyAPP_ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(notice.form()->ApplyAPP_ok->isVisible());
    EXPECT_FALSE(notice.form()->ApplyAPP_cancel->isVisible());
    EXPECT_EQ(notice.form()->PairTextEdit->toPlainText(),
              QStringLiteral("Connect the dongle to your computer to manage wireless pairing."));

    // Three texts are translated and the rest are left out, so "Cancel" and "REMOVE" below show
    // that the fallback works text by text. "Yes" takes the place of "Overwrite" on the OK button.
    translate({{QStringLiteral("Common.yes"), QStringLiteral("Yes")},
               {QStringLiteral("RemoveDevice.title"), QStringLiteral("Unpair")},
               {QStringLiteral("ChangePair.replace"), QStringLiteral("SWAP")}});
    PairDeviceComfirDialog translated(nullptr);
    translated.InitLanguageUI(0);
    EXPECT_EQ(translated.form()->ApplyAPP_ok->text(), QStringLiteral("Yes"));
    EXPECT_EQ(translated.form()->ApplyAPP_cancel->text(), QStringLiteral("Cancel"));
    PairDeviceComfirDialog translatedRemoval(nullptr);
    translatedRemoval.InitLanguageUI(1);
    EXPECT_EQ(translatedRemoval.form()->PairDeviceTitlelabel->text(), QStringLiteral("Unpair"));
    RemovePairDevice change(nullptr);
    EXPECT_EQ(change.form()->button_replace->text(), QStringLiteral("SWAP"));
    EXPECT_EQ(change.form()->button_remove->text(), QStringLiteral("REMOVE"));
}

TEST_F(PairingDialogs, MarkersAreFoundInTheTemplateNotInTheTextPutIn)
{
    // A translation that names the new device first: its address starts
    // with "2", so the filled-in text holds "#2" before the template's own.
    translate({{QStringLiteral("PenPresDialog.PairTips2"), QStringLiteral("Put \"#1\" in place of \"#2\" in Slot")},
               {QStringLiteral("PenPresDialog.PairTips"), QStringLiteral("Slot \"#2\" takes \"#1\" ?")}});
    PairDeviceComfirDialog d(nullptr);
    d.InitLanguageUI(0);
    d.SetPairDeviceName(QStringLiteral("Keyvane#2fa1b2c3d4e5"), QStringLiteral("Pen Tablet"), 1);
    // This template has no marker for the slot, so the number and the question mark are added at
    // the end: "in Slot" becomes "in Slot 1?".
    EXPECT_EQ(d.form()->PairTextEdit->toPlainText(),
              QStringLiteral("Put \"Keyvane#2fa1b2c3d4e5\" in place of \"Pen Tablet\" in Slot 1?"));
    d.SetPairDeviceName(QStringLiteral("Keyvane#2fa1b2c3d4e5"), QString(), 2);
    // The slot number replaces its marker together with the quotes, while the device name keeps
    // them: "#2" in quotes becomes a bare 2.
    EXPECT_EQ(d.form()->PairTextEdit->toPlainText(), QStringLiteral("Slot 2 takes \"Keyvane#2fa1b2c3d4e5\" ?"));

    // A template without a marker leaves it out; a name is shown as written.
    translate({{QStringLiteral("RemoveDevice.Tips"), QStringLiteral("Remove <b>\"#1\"</b> now")}});
    // The dialog is still in pairing mode, yet the removal template is used, so the text follows
    // the setter that is called and not the mode. The tags stay visible as characters because the
    // text is set as plain text.
    d.SetPairTextEdit(QStringLiteral("Keyvane"), 2);
    EXPECT_EQ(d.form()->PairTextEdit->toPlainText(), QStringLiteral("Remove <b>\"Keyvane\"</b> now?"));
}

TEST_F(PairingDialogs, ChangePairingClosesBeforeItSaysWhatWasChosen)
{
    for (const char *button : {"button_remove", "button_replace", "button_cancel"}) {
        RemovePairDevice d(nullptr);
        QStringList heard;
        // The handlers record visibility as 0 or 1 at the moment of the signal. "remove 0"
        // therefore proves that the box was already closed, so a receiver can open its next dialog
        // without this one in the way.
        QObject::connect(&d, &RemovePairDevice::on_remove_device,
                         [&] { heard << QStringLiteral("remove %1").arg(d.isVisible()); });
        QObject::connect(&d, &RemovePairDevice::on_replace_device,
                         [&] { heard << QStringLiteral("replace %1").arg(d.isVisible()); });
        // Queued before exec, the click arrives once the box's event loop is running. Clicking
        // earlier would close a box that is not open yet.
        QTimer::singleShot(0, &d, [&] { d.findChild<QPushButton *>(QLatin1String(button))->click(); });
        // The result is Rejected for all three buttons, so a caller cannot learn the choice from
        // it and has to listen to the signals.
        EXPECT_EQ(d.exec(), QDialog::Rejected) << button;
        // Cancel has no signal of its own, so its expected text is empty and nothing may have been
        // heard.
        const QString expected = QLatin1String(button) == QLatin1String("button_remove")    ? QStringLiteral("remove 0")
                                 : QLatin1String(button) == QLatin1String("button_replace") ? QStringLiteral("replace 0")
                                                                                            : QString();
        EXPECT_EQ(heard, expected.isEmpty() ? QStringList() : QStringList{expected}) << button;
    }
}

} // namespace
