// Settings transfer: the names a file proposes and records, the remote
// application file written through the store, and the export and import
// dialogs.

#include "ProfilesFixture.h"

#include "../../store/RemoteFixture.h"

#include "agent/pages/profiles/ExportComAppList.h"
#include "agent/pages/profiles/ExportConfigWidget.h"
#include "agent/pages/profiles/ExportUserSettings.h"
#include "agent/pages/profiles/FileChooser.h"
#include "agent/pages/profiles/ImportUserSettings.h"
#include "agent/pages/profiles/SettingsTransfer.h"
#include "platform/Paths.h"
#include "support/Spin.h"

#include "quillmere_profilepages_autogen/include/ui_ExportConfigWidget.h"
#include "quillmere_profilepages_autogen/include/ui_ExportUserSettings.h"
#include "quillmere_profilepages_autogen/include/ui_ImportUserSettings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace quill::test {
namespace {

// Answers the next modal box with `result` and records its class.
void answerNextBox(int result, QStringList *seen = nullptr)
{
    // The timer has no parent and frees itself once it has answered. Call this before the action
    // that opens the box: a modal box holds its caller in a nested event loop, and only a timer
    // already running can fire inside that loop.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, result, seen] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // No dialog is open yet, so the timer keeps running and looks again 5 ms later.
        if (!box)
            return;
        // Stopped before the box is answered, so that one call answers one box and a second box is
        // left alone. Deletion is deferred because this code runs from the timer's own signal.
        poll->stop();
        poll->deleteLater();
        // The class name carries its namespace, so tests compare with strings such as
        // "quill::ExportSuccessMessageBox".
        if (seen)
            *seen << QString::fromLatin1(box->metaObject()->className());
        // Closes the box with `result` as its dialog code; the tests pass 1, which equals
        // QDialog::Accepted.
        box->done(result);
    });
    poll->start(5);
}

// A rename is expected only where the text has the form "name(file)". "Draw.app" with the
// application name "Draw" gives an empty rename, although the two differ. "Notes(x.y)(Draw.app)"
// shows that a display name may hold parentheses itself: the split belongs before the last group,
// not at the first "(".
TEST(FileNotesRules, CreatedInNameSplitsIntoRenameAndFileName)
{
    struct Case
    {
        // The first two are the inputs; `rename` and `tureName` are the expected outputs, with an
        // empty `rename` meaning that no separate display name was found.
        const char *createdIn, *appName, *rename, *tureName;
    };
    const Case cases[] = {
        {"Other", "Other", "", "Other"},
        {"Draw.app", "Draw", "", "Draw.app"},
        {"My Draw(Draw.app)", "My Draw", "My Draw", "Draw.app"},
        {"Notes(x.y)(Draw.app)", "Notes(x.y)", "Notes(x.y)", "Draw.app"},
    };
    for (const Case &c : cases) {
        QString rename, ture;
        SplitCreatedInName(QString::fromUtf8(c.createdIn), QString::fromUtf8(c.appName), rename, ture);
        EXPECT_EQ(rename, QString::fromUtf8(c.rename)) << c.createdIn;
        EXPECT_EQ(ture, QString::fromUtf8(c.tureName)) << c.createdIn;
    }
    // Each slash and each control character becomes one underscore, while dots and spaces would
    // not be joined or dropped: "b", 0x01, newline, "_Mac" turns into "b___Mac", two replacements
    // plus the underscore already there.
    EXPECT_EQ(SafeFileName(QStringLiteral("Quillmere-Settings_a/../b\x01\n_Mac")),
              QStringLiteral("Quillmere-Settings_a_.._b___Mac"));
}

// Adds reading and writing of files inside the test's temporary folder to the device and language
// setup of the base fixture.
class TransferFiles : public ProfilesTest
{
protected:
    QString file(const QString &name) const { return env.path() + QLatin1Char('/') + name; }
    void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // A failed assertion returns from this helper only; the calling test is marked as failed
        // but carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty, so a test that needs to tell a missing file
        // from an empty one has to check for it separately.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

using namespace remotexml;

// A remote in config.xml with application A's profile and B listed.
class RemoteExportFile : public RemoteFixture
{
protected:
    const char *key = "M112233445566";
    const QString appA = QStringLiteral("/opt/apps/Draw.app");
    // The order matters: the store needs the base fixture's folder, and the record has a remote to
    // take only after LoadConfig has filled it. `remote` is a plain pointer into `record`, which
    // keeps ownership, and the global pointer likewise only borrows `store`.
    void SetUp() override
    {
        RemoteFixture::SetUp();
        store = makeStore(configXml(remoteDeviceXml(QString::fromLatin1(key), QStringLiteral("R"), appXml(appA, QStringLiteral("2"))),
                                    radialXml(), QStringLiteral("<path>%1</path>").arg(appA)));
        ASSERT_TRUE(store->LoadConfig(&record, remoteDevice(key)));
        remote = record.RemoteDataList.first().get();
        CGlobalData::g_pxmlHelp = store.get();
    }
    void TearDown() override
    {
        // The fixture's own members outlive TearDown, so the global lets go of the store while it
        // still exists. The file dialog answer is dropped too, because the tests' lambdas capture
        // local variables that are gone by now.
        CGlobalData::g_pxmlHelp = nullptr;
        CGlobalData::EditAppMap.clear();
        setFileDialogAnswer({});
        RemoteFixture::TearDown();
    }
    std::unique_ptr<CountingStore> store;
    tagDevicesXMLData record;
    tagRemote_XMLData *remote = nullptr;
};

TEST_F(RemoteExportFile, ApplicationProfileWithEmptyPathAndEightNotes)
{
    // Gives the application at `appA` an edited display name, which the dialog should show in
    // place of the name taken from its path.
    CGlobalData::EditAppMap.insert(appA, tagEditAppNode{QStringLiteral("My Draw"), QString(), 1});
    ExportUserSettings dialog(nullptr);
    dialog.SetDriverVersion(QStringLiteral("1.3.5"));
    dialog.SetDriverLanguage(QStringLiteral("English"));
    dialog.SetRemoteRadioEnable(true, remote);
    // The text is empty, so the row number alone has to select the application.
    dialog.MenuSelectedAction(QString(), 1);
    Ui::ExportUserSettings *f = dialog.form();
    EXPECT_EQ(f->ExportSettingAPPCombox->currentText(), QStringLiteral("My Draw"));
    f->RemoteKeystoreDiaOKBtn->click(); // no choice: nothing
    EXPECT_EQ(f->stackedWidget->currentIndex(), 0);
    // Choosing what to export is what enables the group box and lets the same OK button, without
    // effect a moment ago, turn to the name page.
    f->ExportRemoteSettingRadio->setChecked(true);
    EXPECT_TRUE(f->ExportDialogGroupBox->isEnabled());
    f->RemoteKeystoreDiaOKBtn->click();
    ASSERT_EQ(f->stackedWidget->currentIndex(), 1);
    Ui::ExportConfigWidget *page = dialog.namePage()->form();
    // The dialog names this system; the file's platform field below stays.
    EXPECT_TRUE(page->ExportFileNameTextEdit->text().startsWith(QStringLiteral("Quillmere-Settings_My Draw_Linux_")));
    EXPECT_TRUE(page->NameExportLabel3->text().contains(QStringLiteral("Linux")));

    const QString target = dir.filePath(QStringLiteral("draw.rmcfg"));
    QString proposed;
    // Stands in for the user at the file dialog: it notes the name the dialog proposes, then
    // returns the path to save to. Both variables are captured by reference and must live until
    // the export is done.
    setFileDialogAnswer([&](QFileDialog &d) {
        proposed = d.selectedFiles().value(0);
        return target;
    });
    QStringList boxes;
    // Has to be set up before the click, which does not return until the success box is closed.
    answerNextBox(1, &boxes);
    f->KeyStrokeDialogOKBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("quill::ExportSuccessMessageBox")});
    EXPECT_TRUE(proposed.endsWith(QStringLiteral(".rmcfg")));
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QDir(platform::homePath()).absolutePath());

    const QDomElement root = parseXml(readFile(target)).documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("RemoteExportApp"));
    EXPECT_EQ(childTags(root), (QStringList{"App", "FileNotes"}));
    // The first child of App is its path. The element stays in the file but is empty, so the
    // exported profile does not carry this machine's "/opt/apps/Draw.app"; the application is
    // identified by the names in FileNotes instead.
    const QDomElement path = root.firstChildElement().firstChildElement();
    EXPECT_EQ(path.tagName(), QStringLiteral("path"));
    EXPECT_TRUE(path.text().isEmpty());
    const QDomElement notes = root.lastChildElement();
    // The list comparison covers order as well as presence, so adding, dropping or moving a note
    // fails here.
    EXPECT_EQ(childTags(notes), (QStringList{"DataCreated", "OS", "LanguageSource", "KeyboardSource", "DriverVersion",
                                             "AppRename", "AppTureName", "Notes"}));
    EXPECT_EQ(notes.firstChildElement(QStringLiteral("AppRename")).text(), QStringLiteral("My Draw"));
    // The last part of `appA`, kept beside the display name so that an import can match either
    // one.
    EXPECT_EQ(notes.firstChildElement(QStringLiteral("AppTureName")).text(), QStringLiteral("Draw.app"));
    EXPECT_EQ(notes.firstChildElement(QStringLiteral("OS")).text(), QStringLiteral("Mac"));
    // The store reads both names back, kept apart.
    EXPECT_EQ(store->GetSignalRemoteConfigPath(target), qMakePair(QStringLiteral("My Draw"), QStringLiteral("Draw.app")));
}

// On the name page, reached as the dialog runs, the keys go to the name:
// what is typed there and ended with Enter is exported under that name, as
// EXPORT does. The keys go to the dialog's window as a keyboard sends them.
TEST_F(RemoteExportFile, ANameTypedOnTheNamePageAndEndedWithEnterIsExported)
{
    ExportUserSettings dialog(nullptr);
    dialog.SetDriverVersion(QStringLiteral("1.3.5"));
    dialog.SetDriverLanguage(QStringLiteral("English"));
    dialog.SetRemoteRadioEnable(true, remote);
    Ui::ExportUserSettings *f = dialog.form();
    const QString target = dir.filePath(QStringLiteral("typed.rmcfg"));
    QString proposed;
    setFileDialogAnswer([&](QFileDialog &d) {
        proposed = d.selectedFiles().value(0);
        return target;
    });
    QStringList boxes;
    QString focused;
    // Queued before exec() and run by the dialog's own event loop, since exec() does not return
    // until the dialog closes. The results go into variables outside the lambda and are checked
    // afterwards.
    QTimer::singleShot(0, [&] {
        // Focus and key delivery depend on the dialog being the active window, which the window
        // system may grant only some time after it is shown.
        ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &dialog; }, 20000));
        QTest::mouseClick(f->ExportRemoteSettingRadio, Qt::LeftButton);
        QTest::mouseClick(f->RemoteKeystoreDiaOKBtn, Qt::LeftButton);
        ASSERT_EQ(f->stackedWidget->currentIndex(), 1);
        // Recorded before any key is sent, so that a wrong initial focus shows up by name; it
        // stays empty if no widget has the focus.
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // Fetched here because a native window exists only once the dialog has been shown. Keys
        // sent to it reach whichever widget has the focus; sent straight to the text field, they
        // would arrive even if the focus were elsewhere.
        QWindow *keyboard = dialog.windowHandle();
        // Selects the whole proposed name so that the typed letters replace it; otherwise the file
        // would not come out as exactly "typed.rmcfg".
        QTest::keyClick(keyboard, Qt::Key_A, Qt::ControlModifier);
        // A QByteArray yields just the five letters, whereas looping over the bare literal would
        // also send its terminating null.
        for (const char c : QByteArray("typed"))
            QTest::keyClick(keyboard, c);
        // Started only now because the export dialog is itself a modal QDialog: a poll begun
        // earlier would find and close that one instead of the success box.
        answerNextBox(1, &boxes);
        QTest::keyClick(keyboard, Qt::Key_Return);
        // Enter that left it open must not keep the test waiting.
        if (dialog.isVisible())
            dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted) << "Enter did not export";
    EXPECT_EQ(focused.toStdString(), "ExportFileNameTextEdit");
    EXPECT_EQ(QFileInfo(proposed).fileName().toStdString(), "typed.rmcfg");
    EXPECT_EQ(boxes.join(QLatin1Char(' ')).toStdString(), "quill::ExportSuccessMessageBox");
    EXPECT_TRUE(readFile(target).contains("<RemoteExportApp>")) << "no file at " << target.toStdString();
}

TEST_F(RemoteExportFile, MissingProfileWritesNothingAndReports)
{
    // Makes Paint.app a known application, while the remote set up by the fixture has a profile
    // for Draw.app alone.
    CGlobalData::g_Applist << QStringLiteral("/opt/apps/Paint.app");
    ExportConfigWidget page;
    page.SetRemoteDate(remote);
    page.SetCreateInAppName(QStringLiteral("Paint.app"));
    page.SetAppTureName(QStringLiteral("Paint"));
    page.InitUI(false);
    const QString target = dir.filePath(QStringLiteral("paint.rmcfg"));
    setFileDialogAnswer([&](QFileDialog &) { return target; });
    QStringList boxes;
    answerNextBox(1, &boxes);
    // A path was chosen, yet the missing profile must end the save with a false result and a
    // message, and leave no empty or partial file at the target.
    EXPECT_FALSE(page.SaveRemoteConfig(2));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("quill::ApplyToAllAPP")});
    EXPECT_FALSE(QFileInfo::exists(target));

    // Cancelled: no file, no box.
    setFileDialogAnswer([](QFileDialog &) { return QString(); });
    // No answer is prepared for a box here, so a modal one would hold up this call.
    EXPECT_FALSE(page.SaveRemoteConfig(0));
}

// Two applications may share a display name, so the row has to be found by the action and not by
// its text.
TEST(ExportPopUp, ChoosesTheRowEvenWhenTextsRepeat)
{
    ExportComAppList list;
    list.setContextString({QStringLiteral("Other"), QStringLiteral("Draw"), QStringLiteral("Draw")});
    QSignalSpy chosen(&list, &ExportComAppList::MenuSelected);
    const QList<QAction *> actions = list.menu()->actions();
    ASSERT_EQ(actions.size(), 3);
    // Triggers the second "Draw" without opening the menu. The signal's second argument must be 2;
    // a search by text would stop at the first "Draw" and give 1.
    emit list.menu()->triggered(actions.at(2));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().at(1).toInt(), 2);
    list.CheckSelected(2);
    EXPECT_TRUE(actions.at(2)->isChecked());

    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("row %1").arg(i);
    ExportComAppList full;
    // The menu is capped: of the 40 rows given, 30 become actions.
    full.setContextString(many);
    EXPECT_EQ(full.menu()->actions().size(), 30);
}

// Clears the process-wide application lists and the file dialog answer before the base fixture
// cleans up, so that nothing from one import test reaches the next.
class ImportDialogTest : public TransferFiles
{
protected:
    void TearDown() override
    {
        CGlobalData::g_Applist.clear();
        CGlobalData::EditAppMap.clear();
        setFileDialogAnswer({});
        TransferFiles::TearDown();
    }
};

TEST_F(ImportDialogTest, ShowsTheFileAndFollowsItsPages)
{
    CGlobalData::g_Applist = QStringList{QStringLiteral("/opt/A.app"), QStringLiteral("/opt/B.app")};
    // The markup in the name is deliberate: further down it must appear as literal characters and
    // not as bold text.
    CGlobalData::EditAppMap.insert(QStringLiteral("/opt/B.app"), tagEditAppNode{QStringLiteral("<b>Bee</b>"), QString(), 1});
    const QString path = file(QStringLiteral("Shared.rmcfg"));
    // The escaped tags decode to "<b>Bee</b>", the display name set above, and to "<i>n</i>". The
    // language is not a real choice and must be shown as it stands.
    write(path, "<RemoteExportApp><App/><FileNotes><DataCreated>2024-05-09</DataCreated><OS>Mac</OS>"
                "<LanguageSource>Klingon</LanguageSource><KeyboardSource>7</KeyboardSource>"
                "<DriverVersion>1.3.7</DriverVersion><AppRename>&lt;b&gt;Bee&lt;/b&gt;</AppRename>"
                "<AppTureName>B.app</AppTureName><Notes>&lt;i&gt;n&lt;/i&gt;</Notes></FileNotes></RemoteExportApp>");
    ImportUserSettings dialog(nullptr);
    Ui::ImportUserSettings *f = dialog.form();
    dialog.SetImportAllSettings(false);
    dialog.SetCurrentDriverVersion(QStringLiteral("1.3.5"), QStringLiteral("English"));
    dialog.SetApplicationSelectIndex(-1, QStringLiteral("<b>Bee</b>")); // the display name wins
    dialog.SetImportFilePath(path, QString());
    // The result is one more than the combo row, with 0 for no choice. The rows are "Other", A and
    // B, so B in row 2 gives 3.
    EXPECT_EQ(dialog.GetAppComboBoxCurrentIndex(), 3);
    EXPECT_TRUE(f->ImportUseDialogImportBtn->isEnabled());
    EXPECT_EQ(dialog.GetConfigKeyboardSource(), 7);
    EXPECT_EQ(dialog.GetCurOSPlaf(), QStringLiteral("Mac"));
    EXPECT_TRUE(f->ImportDateCrTitle->text().contains(QStringLiteral("2024/05/09")));
    EXPECT_TRUE(f->ImportLanguageTitle->text().contains(QStringLiteral("Klingon")));
    EXPECT_EQ(f->ImportNotesText->text(), QStringLiteral("<i>n</i>"));
    // The text reads the same whatever the format, so this check is what shows that the label does
    // not render the tags.
    EXPECT_EQ(f->ImportNotesText->textFormat(), Qt::PlainText);
    // Had the name been inserted as HTML, the plain text would hold only "Bee"; finding the tags
    // shows that it was escaped.
    EXPECT_TRUE(f->ImportTextEdit->toPlainText().contains(QStringLiteral("\"<b>Bee</b>\"")));

    // No target: IMPORT waits for a row; "Other" enables it.
    ImportUserSettings second(nullptr);
    second.SetApplicationSelectIndex(-1, QStringLiteral("A"));
    EXPECT_EQ(second.GetAppComboBoxCurrentIndex(), 0);
    EXPECT_FALSE(second.form()->ImportUseDialogImportBtn->isEnabled());
    second.form()->ImportSettingAPPCombox->setCurrentIndex(0);
    EXPECT_TRUE(second.form()->ImportUseDialogImportBtn->isEnabled());
    EXPECT_EQ(second.GetAppComboBoxCurrentIndex(), 1);

    // BACK asks for another file; CONTINUE with the box ticked accepts.
    dialog.show();
    f->ImportUserDiaCancelBtn->click();
    EXPECT_TRUE(dialog.GetImportUserBackStatus());
    dialog.show();
    // IMPORT does not accept yet but turns to the backup question. With its box ticked CONTINUE
    // accepts at once; the next test leaves it unticked and is led to the backup page.
    f->ImportUseDialogImportBtn->click();
    EXPECT_EQ(f->stackedWidget->currentIndex(), 1);
    EXPECT_EQ(dialog.height(), 335);
    f->ImportBackupCheckBox->setChecked(true);
    f->ImportBackupDialogContinueBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ImportDialogTest, CancelledBackupImportsNothing)
{
    const QString home = env.home() + QStringLiteral("/.Quillmere");
    QDir().mkpath(home);
    // The smallest settings file a backup can be made from; its Devices element is looked for in
    // the saved copy at the end.
    write(home + QStringLiteral("/config.xml"), "<Config><Devices version='1'/></Config>");
    ImportUserSettings dialog(nullptr);
    Ui::ImportUserSettings *f = dialog.form();
    dialog.SetImportAllSettings(true);
    dialog.SetApplicationSelectIndex(1, QString());
    // A file that does not exist leaves the details at their defaults, keyboard source 0 and an
    // empty platform, and the dialog stays usable.
    dialog.SetImportFilePath(file(QStringLiteral("missing.pcfg")), QString());
    EXPECT_EQ(dialog.GetConfigKeyboardSource(), 0);
    EXPECT_TRUE(dialog.GetCurOSPlaf().isEmpty());
    EXPECT_EQ(dialog.height(), 393);
    dialog.show();
    f->ImportUseDialogImportBtn->click();
    f->ImportBackupDialogContinueBtn->click();
    ASSERT_EQ(f->stackedWidget->currentIndex(), 2);
    EXPECT_TRUE(dialog.backupPage()->form()->ExportFileNameTextEdit->text().endsWith(QStringLiteral("_Backup")));

    // An empty path is how a cancelled file dialog answers. The dialog must then stay open on the
    // backup page, because accepting would let the import replace settings that were not saved.
    setFileDialogAnswer([](QFileDialog &) { return QString(); });
    f->ImportUseDialogBackupBtn->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(f->stackedWidget->currentIndex(), 2);

    const QString backup = file(QStringLiteral("backup.pcfg"));
    QString offered;
    setFileDialogAnswer([&](QFileDialog &d) {
        offered = d.selectedFiles().value(0);
        return backup;
    });
    f->ImportUseDialogBackupBtn->click(); // saved, no success box for a backup
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The backup holds the Devices element from config.xml with FileNotes added after it.
    EXPECT_EQ(childTags(parseXml(read(backup)).documentElement()), (QStringList{"Devices", "FileNotes"}));
    // The backup is offered in the user's home.
    EXPECT_EQ(QFileInfo(offered).absolutePath(), QDir(platform::homePath()).absolutePath());
}

} // namespace
} // namespace quill::test
