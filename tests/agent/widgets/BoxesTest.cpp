// The confirmation and notice boxes: what each mode or kind shows, which
// buttons it offers and what its buttons return, with and without a
// language file.

#include "agent/widgets/ApplyToAllAPP.h"
#include "agent/widgets/DifferentKeyboard.h"
#include "agent/widgets/ExportSuccessMessageBox.h"
#include "agent/widgets/MissAppDialog.h"
#include "agent/widgets/RenameControllerDialog.h"
#include "agent/widgets/SaveRemoteSettingDialog.h"
#include "agent/widgets/TitleMessageBox.h"
#include "agent/widgets/TurningOffKeyvaneScreen.h"
#include "agent/widgets/WireHPMessage.h"

#include "WidgetFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <map>

using namespace quill;
using quill::test::execClicking;
using quill::test::execWhile;

namespace {

const QString kCancelForm = QStringLiteral("Cancel|CANCEL"); // the form's text | English.ini's

// The text a user reads in a label, button or text area.
QString shownText(QWidget *w)
{
    // Check boxes are buttons too, so the text beside a tick is read here.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *t = qobject_cast<QTextEdit *>(w))
        return t->toPlainText();
    if (auto *l = qobject_cast<QLabel *>(w)) {
        // Rich text is rendered first, so that tags disappear and entities are decoded as on
        // screen. Plain text is returned untouched, because reading it as HTML would change its
        // white space.
        if (!Qt::mightBeRichText(l->text()))
            return l->text();
        QTextDocument doc;
        doc.setHtml(l->text());
        return doc.toPlainText();
    }
    // Any other kind of widget yields an empty text, which shows up as a mismatch in the caller's
    // comparison.
    return QString();
}

// Clicks `button` of the confirmation box once it is the modal window (its
// own event loop runs the click), after `whileAsked`. Waiting for the box,
// not for a time, keeps the order on a slow machine.
void answerConfirmation(QWidget *owner, const char *button, std::function<void()> whileAsked = nullptr)
{
    auto *poll = new QTimer(owner);
    // The captures are copies because the lambda runs after answerConfirmation has returned. The
    // timer is a child of the owner and is also the connection's context, so nothing fires once
    // either is gone.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, button, whileAsked] {
        // No modal window, a modal window of another type, or one not yet visible just means
        // waiting for the next tick.
        auto *confirm = qobject_cast<TitleMessageBox *>(QApplication::activeModalWidget());
        if (!confirm || !confirm->isVisible())
            return;
        // Stopped before anything else runs, so that no further tick can click a second time while
        // whileAsked or the click is at work. The timer is deleted later because this code runs
        // inside its own signal.
        poll->stop();
        poll->deleteLater();
        if (whileAsked)
            whileAsked();
        QTest::mouseClick(confirm->findChild<QAbstractButton *>(button), Qt::LeftButton);
    });
    poll->start(5);
}

// One row of the table: how to make a box, what it must show and which buttons end it.
struct BoxCase
{
    const char *name;
    // Returns a new box on each call; the caller owns it.
    std::function<PentabletDialog *()> make;
    // Object name -> text; "without|with" when English.ini gives another text.
    std::map<QString, QString> texts;
    // Object names of widgets that must exist in the box but stay invisible once it is shown.
    QStringList hidden;
    // An empty rejectButton means that the box has no button to refuse with, and that step is
    // skipped.
    QString acceptButton, rejectButton;
};

// Picks the text for the current run: "Cancel|CANCEL" gives "Cancel" without a language file and
// "CANCEL" with one. A text without a bar is expected in both runs.
QString expected(const QString &text, bool withLanguageFile)
{
    const int bar = text.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return text;
    return withLanguageFile ? text.mid(bar + 1) : text.left(bar);
}

// Wraps construction in a function, so that the widget is made only when its row is reached.
// Without a setUp the box is tested just as its constructor leaves it.
template <typename Box>
std::function<PentabletDialog *()> box(std::function<void(Box &)> setUp = nullptr)
{
    return [setUp] {
        auto *b = new Box(nullptr);
        if (setUp)
            setUp(*b);
        return b;
    };
}

// A row lists only the texts that matter for its mode or kind, so a widget that is not named is
// not checked. Rows without a bar in a text also prove that the form and English.ini agree on it.
std::vector<BoxCase> boxCases()
{
    return {
        {"ApplyToAllAPP mode 1 with a name",
         box<ApplyToAllAPP>([](ApplyToAllAPP &b) { b.InitLanguageUI(1, QStringLiteral("Pen")); }),
         {{"ApplyTextEdit", "\nAre you sure to reset Pen's settings in this page?"},
          {"ApplyAPP_ok", "RESET"},
          {"ApplyAPP_cancel", kCancelForm}},
         {},
         "ApplyAPP_ok",
         "ApplyAPP_cancel"},
        {"ApplyToAllAPP mode 1 without a name keeps ###",
         box<ApplyToAllAPP>([](ApplyToAllAPP &b) { b.InitLanguageUI(1, QString()); }),
         {{"ApplyTextEdit", "\nAre you sure to reset ###'s settings in this page?"}},
         {},
         "ApplyAPP_ok",
         "ApplyAPP_cancel"},
        {"ApplyToAllAPP mode 0 keeps Overwrite",
         box<ApplyToAllAPP>([](ApplyToAllAPP &b) { b.InitLanguageUI(0, QString()); }),
         {{"ApplyTextEdit", "Are you sure you want to overwrite the current pressure settings for all applications?"},
          {"ApplyAPP_ok", "Overwrite"}},
         {},
         "ApplyAPP_ok",
         "ApplyAPP_cancel"},
        {"ApplyToAllAPP mode 5",
         box<ApplyToAllAPP>([](ApplyToAllAPP &b) { b.InitLanguageUI(5, QString()); }),
         {{"ApplyTextEdit", "Are you sure you want to remove the selected application?"}, {"ApplyAPP_ok", "Remove"}},
         {},
         "ApplyAPP_ok",
         "ApplyAPP_cancel"},
        {"ApplyToAllAPP mode 4 is a notice",
         box<ApplyToAllAPP>([](ApplyToAllAPP &b) {
             b.InitLanguageUI(4, QString());
             // Set after the mode, so that nothing InitLanguageUI writes can replace it.
             b.SetEditText(QStringLiteral("Export successfully."));
         }),
         {{"ApplyTextEdit", "Export successfully."}, {"ApplyAPP_ok", "OK"}},
         {"ApplyAPP_cancel"},
         "ApplyAPP_ok",
         QString()},
        {"TitleMessageBox mode 1",
         box<TitleMessageBox>([](TitleMessageBox &b) { b.InitLanguageUI(1); }),
         {{"TitleMessageBoxTitle", "App Already Added"},
          {"TitleMessageBoxText", "This application has already been added to your app bar."},
          {"TitleMessageBox_ok", "CANCEL"},
          {"TitleMessageBox_cancel", "Go Back"}},
         {},
         "TitleMessageBox_ok",
         "TitleMessageBox_cancel"},
        {"TitleMessageBox mode 2",
         box<TitleMessageBox>([](TitleMessageBox &b) { b.InitLanguageUI(2); }),
         {{"TitleMessageBoxTitle", "Overwrite Settings"}, {"TitleMessageBox_ok", "IMPORT"}},
         {},
         "TitleMessageBox_ok",
         "TitleMessageBox_cancel"},
        {"TitleMessageBox another mode keeps its form",
         box<TitleMessageBox>([](TitleMessageBox &b) { b.InitLanguageUI(3); }),
         {{"TitleMessageBox_ok", "Overwrite"}, {"TitleMessageBox_cancel", "Cancel"}},
         {},
         "TitleMessageBox_ok",
         "TitleMessageBox_cancel"},
        {"SaveRemoteSettingDialog",
         box<SaveRemoteSettingDialog>(),
         {{"TitleMessageBoxTitle", "Save Your Settings!"},
          {"TitleMessageBox_cancel", "CANCEL"},
          {"SaveRemoteSettingImport", "IMPORT"},
          {"TitleMessageBox_ok", "BACKUP"}},
         {},
         "TitleMessageBox_ok",
         "TitleMessageBox_cancel"},
        {"TurningOffKeyvaneScreen",
         box<TurningOffKeyvaneScreen>(),
         {{"TurningOffKeyvaneScreenTitle", "Turning Off Keyvane Screen"},
          {"WiredConnectionTips1", QString::fromUtf8("Don\u2019t show this again")},
          {"MissAppContinuePushButton", "OK"},
          {"TitleMessageBox_cancel", kCancelForm}},
         {},
         "MissAppContinuePushButton",
         "TitleMessageBox_cancel"},
        {"RenameControllerDialog",
         [] {
             // Made by hand because box() passes a parent only, and this constructor is given a
             // second argument.
             auto *b = new RenameControllerDialog(nullptr, false);
             // A name is needed for the accept step, since OK does not close this box while the
             // name is empty.
             b->LoadName(QStringLiteral("My Keyvane"));
             return b;
         },
         {{"RenameDiaTitlelabel", "Remame Controller|Rename Controller"}, // the English file spells it
          {"RenameControllerLabelName", "Name"},
          {"RenameControllerCancelBtn", "CANCEL"}},
         {},
         "RenameControllerOKBtn",
         "RenameControllerCancelBtn"},
        {"ExportSuccessMessageBox",
         box<ExportSuccessMessageBox>(),
         {{"ExportSuccMessageBoxTitle", "Success!"}, {"ApplyAPP_ok", "OK"}},
         {},
         "ApplyAPP_ok",
         QString()},
        {"DifferentKeyboard kind 0",
         box<DifferentKeyboard>([](DifferentKeyboard &b) { b.InitLanguageUI(0); }),
         {{"KeyboardTitle", "Different Keyboard"}, {"ApplyAPP_cancel", "CANCEL"}, {"ApplyAPP_ok", "OK"}},
         {},
         "ApplyAPP_ok",
         "ApplyAPP_cancel"},
        {"DifferentKeyboard kind 1",
         box<DifferentKeyboard>([](DifferentKeyboard &b) { b.InitLanguageUI(1); }),
         {{"KeyboardTitle", "Driver Version Incompatibility"}},
         {"ApplyAPP_cancel"},
         "ApplyAPP_ok",
         QString()},
        {"DifferentKeyboard kind 2",
         box<DifferentKeyboard>([](DifferentKeyboard &b) { b.InitLanguageUI(2); }),
         {{"KeyboardTitle", "Operating System Incompatibility"},
          {"KeyboardTextEdit",
           "This file cannot be imported because it was created using a different operating system."}},
         {"ApplyAPP_cancel"},
         "ApplyAPP_ok",
         QString()},
        {"MissAppDialog",
         box<MissAppDialog>([](MissAppDialog &b) { b.SetApplicationName(QStringLiteral("Photoshop.app")); }),
         {{"MissAppTitleLabel", "Missing Application"},
          {"MissAppTextEdit",
           "This file was created in \"*Photoshop\". You don't have this application in the driver."},
          {"MissAppTipsLabel", "We recommended adding and importing to *Photoshop."},
          {"MissAppCancelPushButton", "CANCEL"},
          {"MissAppContinuePushButton", "CONTINUE"}},
         {},
         "MissAppContinuePushButton",
         "MissAppCancelPushButton"},
        {"WireHPMessage",
         box<WireHPMessage>(),
         {{"WiredConnectionTitle", "Action Needed"},
          {"WiredConnectionTips3",
           "Remove wireless dongle and switch to wired connection via the USB cable that came with your device. "
           "This is necessary for certain remote working environments.Learn more"},
          {"WiredConnectionTips1", QString::fromUtf8("Don\u2019t show this again")},
          {"MissAppContinuePushButton", "OK"}},
         {},
         "MissAppContinuePushButton",
         QString()},
    };
}

// The parameter tells whether English.ini is in place during the run.
class Boxes : public ::testing::TestWithParam<bool>
{
};

} // namespace

TEST_P(Boxes, ShowTheirTextsAndButtonsAndReturnByTheButton)
{
    const bool withFile = GetParam();
    // In place before the first box is made, and declared outside the loop so that it outlives
    // each of them. An empty path stands for the run without a translation.
    quill::test::LanguageFile language(withFile ? quill::test::englishIni() : QString());
    quill::test::UserSettings settings;
    for (const BoxCase &c : boxCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PentabletDialog> dialog(c.make());
        // The box has to be on screen before the checks, because isVisible() is false for a child
        // of a hidden window, and the hidden list would then pass for nothing.
        dialog->show();
        for (const auto &[name, text] : c.texts) {
            auto *w = dialog->findChild<QWidget *>(name);
            ASSERT_TRUE(w) << qPrintable(name);
            EXPECT_EQ(shownText(w), expected(text, withFile)) << qPrintable(name);
            EXPECT_TRUE(w->isVisible()) << qPrintable(name);
        }
        for (const QString &name : c.hidden)
            EXPECT_FALSE(dialog->findChild<QWidget *>(name)->isVisible()) << qPrintable(name);

        // One box is run several times in a row, by accepting, refusing and closing, so a box must
        // also work when it is opened again after an answer.
        EXPECT_EQ(execClicking(*dialog, c.acceptButton), QDialog::Accepted);
        if (!c.rejectButton.isEmpty()) {
            EXPECT_EQ(execClicking(*dialog, c.rejectButton), QDialog::Rejected);
        }
        dialog->show();
        // Closing the window without a button counts as a refusal, even for notices whose only
        // button accepts.
        EXPECT_EQ(execWhile(*dialog, [&] { dialog->close(); }), QDialog::Rejected);
    }
}

// These runs are listed under LanguageFile/Boxes, which is why the plain tests below can use the
// name Boxes without sharing the fixture class.
INSTANTIATE_TEST_SUITE_P(LanguageFile, Boxes, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "EnglishIni" : "NoFile"; });

// Neither box is shown here, so the button must be in its place as soon as InitLanguageUI returns.
// In the first box OK spans x from 137 to 289; in the second only its corner is fixed, not its
// size.
TEST(Boxes, TheNoticeModesStandAloneNearTheMiddle)
{
    ApplyToAllAPP notice(nullptr);
    notice.InitLanguageUI(4, QString());
    EXPECT_EQ(notice.findChild<QWidget *>("ApplyAPP_ok")->geometry(), QRect(137, 185, 152, 40));

    DifferentKeyboard keyboard(nullptr);
    keyboard.InitLanguageUI(1);
    EXPECT_EQ(keyboard.findChild<QWidget *>("ApplyAPP_ok")->pos(), QPoint(209, 190));
}

TEST(Boxes, ANameFromAFileIsShownAsWritten)
{
    quill::test::LanguageFile language(quill::test::englishIni());
    const QString name = QStringLiteral("<b>x</b>");

    ApplyToAllAPP reset(nullptr);
    reset.InitLanguageUI(1, name);
    // shownText renders rich text, so a name inserted without escaping would come back as "x" and
    // the full "<b>x</b>" would not be found.
    EXPECT_TRUE(shownText(reset.findChild<QWidget *>("ApplyTextEdit")).contains(name));

    MissAppDialog missing(nullptr);
    missing.SetApplicationName(name);
    EXPECT_TRUE(shownText(missing.findChild<QWidget *>("MissAppTextEdit")).contains(QStringLiteral("*<b>x</b>")));
    EXPECT_TRUE(shownText(missing.findChild<QWidget *>("MissAppTipsLabel")).contains(QStringLiteral("*<b>x</b>")));
}

TEST(Boxes, TheMissingApplicationLosesOnlyItsExtension)
{
    const struct
    {
        // The cut is made at the last dot, so "a.b.c" becomes "a.b". A leading dot is no
        // extension: cutting ".hidden" there would leave no name at all.
        const char *file, *shown;
    } cases[] = {{"Photoshop.app", "Photoshop"}, {".hidden", ".hidden"}, {"a.b.c", "a.b"}, {"Krita", "Krita"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        MissAppDialog box(nullptr);
        box.SetApplicationName(QString::fromUtf8(c.file));
        EXPECT_EQ(shownText(box.findChild<QWidget *>("MissAppTipsLabel")),
                  QStringLiteral("We recommended adding and importing to *%1.").arg(QString::fromUtf8(c.shown)));
    }
}

// Two event loops are nested here: exec() runs the backup box, and a click on IMPORT runs the
// confirmation inside it. The scenario must therefore be queued before exec(), and each answer
// before the click that opens the confirmation.
TEST(Boxes, ImportAsksAgainAndGoBackRestoresTheBox)
{
    SaveRemoteSettingDialog backup(nullptr);
    backup.show();
    const QSize size = backup.size();
    QSignalSpy imported(&backup, &SaveRemoteSettingDialog::clickImportRemoteConfig);
    auto *import = backup.findChild<QAbstractButton *>("SaveRemoteSettingImport");

    // A default QSize is (-1, -1), so the (0, 0) checked at the end can only have been stored
    // while the confirmation was open.
    QSize sizeWhileAsked;
    QTimer::singleShot(0, [&] {
        // IMPORT, then Go Back in the confirmation: the box is whole again
        // and open once the click has returned.
        answerConfirmation(&backup, "TitleMessageBox_cancel", [&] { sizeWhileAsked = backup.size(); });
        // Returns only after the confirmation has been answered, so the checks that follow see the
        // box as Go Back left it.
        QTest::mouseClick(import, Qt::LeftButton);
        EXPECT_TRUE(backup.isVisible());
        EXPECT_EQ(backup.size(), size);
        // IMPORT, then IMPORT: the import is asked for once and the box ends.
        answerConfirmation(&backup, "TitleMessageBox_ok");
        QTest::mouseClick(import, Qt::LeftButton);
    });
    // A way out if the box never ends: 99 is neither Accepted nor Rejected, so after ten seconds
    // the test fails instead of hanging.
    QTimer::singleShot(10000, &backup, [&] { backup.done(99); });
    // The box ends as refused although the import was confirmed. The signal, not the result, tells
    // the caller to import.
    EXPECT_EQ(backup.exec(), QDialog::Rejected);
    // While the question is open the backup box is shrunk to nothing, yet it is not hidden.
    EXPECT_EQ(sizeWhileAsked, QSize(0, 0));
    EXPECT_EQ(imported.count(), 1);
}

// The tick itself writes the setting, so refusing the box does not take the choice back.
TEST(Boxes, TheScreenOffChoiceIsStoredAtOnceWhateverTheAnswer)
{
    quill::test::UserSettings settings;
    TurningOffKeyvaneScreen box(nullptr);
    box.show();
    auto *tick = box.findChild<QCheckBox *>("WiredConnectionTips1");

    EXPECT_EQ(execWhile(box, [&] {
                  QTest::mouseClick(tick, Qt::LeftButton);
                  QTest::mouseClick(box.findChild<QAbstractButton *>("TitleMessageBox_cancel"), Qt::LeftButton);
              }),
              QDialog::Rejected);
    // Ticked is stored as 2 and unticked as 1. Both are nonzero, so code reading this setting must
    // compare the number and not treat it as true or false.
    EXPECT_EQ(settings.value(QStringLiteral("ShowOffKeyvaneScreen")).toInt(), 2);

    // The box has already been closed at this point, and the change is still written at once.
    QTest::mouseClick(tick, Qt::LeftButton);
    EXPECT_EQ(settings.value(QStringLiteral("ShowOffKeyvaneScreen")).toInt(), 1);
}

TEST(Boxes, ANameIsCutToItsLimitAndCannotBeEmpty)
{
    const QString pasted = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");
    // The sample must be longer than both limits, 12 and 20, or the cuts below would prove
    // nothing.
    ASSERT_EQ(pasted.size(), 25);
    for (const bool setName : {true, false}) {
        SCOPED_TRACE(setName);
        // The constructor's second argument selects the limit: 12 characters when it is true, 20
        // when it is false.
        const int limit = setName ? 12 : 20;
        RenameControllerDialog box(nullptr, setName);
        box.LoadName(pasted);
        EXPECT_EQ(box.GetControllerName(), pasted.left(limit));

        auto *edit = box.findChild<QLineEdit *>("RenameControllerlineEdit");
        edit->clear();
        QApplication::clipboard()->setText(pasted);
        // Pasting reaches the field without going through LoadName, so the limit has to hold in
        // the field as well.
        edit->paste();
        EXPECT_EQ(box.GetControllerName(), pasted.left(limit));

        // OK with an empty name keeps the box open; a name then accepts it.
        edit->clear();
        box.show();
        // The whole exchange happens within one exec(): the first OK must leave the box open, and
        // only the second, after "Set B" has been typed, may end it.
        EXPECT_EQ(execWhile(box, [&] {
                      QTest::mouseClick(box.findChild<QAbstractButton *>("RenameControllerOKBtn"), Qt::LeftButton);
                      EXPECT_TRUE(box.isVisible());
                      QTest::keyClicks(edit, QStringLiteral("Set B"));
                      QTest::mouseClick(box.findChild<QAbstractButton *>("RenameControllerOKBtn"), Qt::LeftButton);
                  }),
                  QDialog::Accepted);
        EXPECT_EQ(box.GetControllerName(), QStringLiteral("Set B"));
    }
}

TEST(Boxes, TheWiredNoticeLinksToTheSupportPageAndRemembersTheTick)
{
    quill::test::UserSettings settings;
    {
        WireHPMessage notice(nullptr);
        auto *label = notice.findChild<QLabel *>("WiredConnectionTips3");
        EXPECT_TRUE(label->openExternalLinks());
        EXPECT_TRUE(label->text().contains(
            QStringLiteral("<a style='color:darkblue;'  href=\"%1\">Learn more</a>").arg(kWiredSupportAddressDefault)));
        // Shown without taking the focus, but modal, so able to take the
        // focus Qt hands it from the windows it blocks.
        EXPECT_TRUE(notice.testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_FALSE(notice.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

        notice.show();
        auto *tick = notice.findChild<QCheckBox *>("WiredConnectionTips1");
        QTest::mouseClick(tick, Qt::LeftButton);
        // The member follows the tick in both directions, so it can be read whenever the box ends.
        EXPECT_TRUE(notice.bDonotShowAgain);
        QTest::mouseClick(tick, Qt::LeftButton);
        EXPECT_FALSE(notice.bDonotShowAgain);
    }
    // The address is a setting; one that tries to leave the attribute stays inside it.
    QSettings().setValue(kWiredSupportAddressKey, QStringLiteral("https://help.example/a\"><b>x"));
    WireHPMessage notice(nullptr);
    const QString text = notice.findChild<QLabel *>("WiredConnectionTips3")->text();
    // The quote and the angle brackets arrive as entities: a"><b>x becomes a&quot;&gt;&lt;b&gt;x,
    // so the quote cannot end the href attribute.
    EXPECT_TRUE(text.contains(QStringLiteral("href=\"https://help.example/a&quot;&gt;&lt;b&gt;x\"")));
}

TEST(Boxes, AWiredTextWithoutBracketsIsPlainWithoutALink)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Other.ini");
    {
        // The inner scope matters: destroying the QSettings writes the file to disk, and this must
        // happen before LanguageFile is given the path.
        QSettings file(path, QSettings::IniFormat);
        file.setValue(QStringLiteral("language/WiredConnection.Tips3"), QStringLiteral("Use the cable."));
    }
    quill::test::LanguageFile language(path);
    WireHPMessage notice(nullptr);
    auto *label = notice.findChild<QLabel *>("WiredConnectionTips3");
    // The translation decides whether there is a link. A text without brackets is taken over
    // unchanged, and the label then opens no addresses.
    EXPECT_EQ(label->text(), QStringLiteral("Use the cable."));
    EXPECT_FALSE(label->openExternalLinks());
}

TEST(Boxes, TheWideNoticeHasOneLayoutWhateverItsArgument)
{
    for (const int arg : {0, 7, -1}) {
        // A new box for each argument, so that a layout left by an earlier call cannot hide a
        // difference.
        ExportSuccessMessageBox notice(nullptr);
        notice.SetResizeMessageFrameSize(arg);
        EXPECT_EQ(notice.size(), QSize(590, 270));
        EXPECT_EQ(notice.findChild<QWidget *>("ExportSuccMessageBoxTextEdit")->geometry(), QRect(53, 80, 440, 76));
        EXPECT_EQ(notice.findChild<QWidget *>("ApplyAPP_ok")->pos(), QPoint(209, 185));
    }
}

TEST(Boxes, TheStyleSheetGivesThePanelAndButtonsTheirLook)
{
    quill::test::useAgentLook();
    ApplyToAllAPP box(nullptr);
    box.InitLanguageUI(5, QString());
    box.show();
    const QImage image = box.grab().toImage();
    // The style sheet belongs to the whole application, so it is removed as soon as the picture is
    // taken; otherwise later tests would run with it. The checks below need only the image and the
    // widgets' positions.
    qApp->setStyleSheet(QString());

    const auto colourAt = [&](const char *name) {
        auto *w = box.findChild<QWidget *>(QLatin1String(name));
        // Samples six pixels in from the left edge at half height. The point is mapped to the box
        // because the image covers the whole box, not the single widget.
        return QColor(image.pixel(w->mapTo(&box, QPoint(6, w->height() / 2))));
    };
    EXPECT_EQ(colourAt("ApplyAPP_ok"), QColor(255, 203, 5));
    EXPECT_EQ(colourAt("ApplyAPP_cancel"), QColor(238, 238, 238));
    EXPECT_EQ(QColor(image.pixel(200, 160)), QColor(Qt::white)) << "the panel";
    // Alpha is read from the raw pixel, since a QColor made from it would count as opaque and a
    // transparent corner would look black.
    EXPECT_EQ(qAlpha(image.pixel(3, 3)), 0) << "the window around the panel";
    EXPECT_EQ(QColor(image.pixel(12 + 150, 12 + 20)), QColor(59, 59, 60)) << "the title bar";
}
