// The main window's import of a whole-settings file offscreen: the version
// check, the dialog with "Continue without backup", and config.xml left
// byte-identical by a damaged file.

#include "ProfilesFixture.h"

#include "agent/pages/profiles/FileChooser.h"
#include "agent/pages/profiles/ImportUserSettings.h"
#include "agent/store/SettingsXml.h"
#include "agent/store/XMLValues.h"
#include "agent/widgets/ExportSuccessMessageBox.h"
#include "agent/shell/MainWindow.h"
#include "agent/shell/SettingMenuList.h"
#include "platform/NotificationCenter.h"
#include "platform/TestDisplays.h"

#include "quillmere_profilepages_autogen/include/ui_ImportUserSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>

#include <sys/stat.h>
#include <QPushButton>
#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {

// Runs the main window's import from menu action to written config.xml, with a timer playing the
// user. importFile writes the chosen file, prepares the file chooser's answer and triggers the
// menu entry. While modal windows hold up that call, the timer fires inside their event loops,
// notes the class of the window on top, saves its texts and closes it. When the action returns,
// tests compare config.xml and the list of windows seen. That list grows across imports, so tests
// with several cases clear it before each one.
class ImportWindow : public ProfilesTest
{
protected:
    platform::TestDisplays displays;
    platform::LocalNotificationCenter center;
    std::unique_ptr<MainWindow> window;
    QStringList seen;
    QStringList shown;
    QString successText;
    QTimer poll;

    void SetUp() override
    {
        platform::setDisplays(&displays);
        platform::setNotificationCenter(&center);
        // The window is created after the displays and the notification center are registered, and
        // TearDown destroys it before they are withdrawn.
        window = std::make_unique<MainWindow>();
        QDir().mkpath(env.home() + QStringLiteral("/.Quillmere"));
        // Every test starts from this known file, so an import that must be refused can be checked
        // byte by byte.
        write(config(), current);
        // Every modal window is answered: the import dialog goes on without
        // backup, every box is accepted.
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // A dialog can already be the active modal one before it is on screen. It is then left
            // for the next tick, 5 ms later.
            if (!box || !box->isVisible())
                return;
            // The class name includes the namespace, which is why the expected lists say
            // "quill::". The order of the entries is the order in which the windows came up.
            seen << QString::fromLatin1(box->metaObject()->className());
            // The text is copied before the box is accepted, because the box may be gone once the
            // import returns.
            if (auto *done = qobject_cast<ExportSuccessMessageBox *>(box))
                if (auto *edit = done->findChild<QTextEdit *>(QStringLiteral("ExportSuccMessageBoxTextEdit")))
                    successText = edit->toPlainText();
            if (auto *dialog = qobject_cast<ImportUserSettings *>(box)) {
                // What the user reads, as the labels render it.
                shown.clear();
                for (QLabel *label : dialog->findChildren<QLabel *>()) {
                    QTextDocument rendered;
                    // Only labels fixed to plain text are taken literally. The rest, automatic
                    // format included, are rendered as HTML, so markup from the file would turn
                    // into formatting and no longer match the literal text.
                    if (label->textFormat() == Qt::PlainText)
                        rendered.setPlainText(label->text());
                    else
                        rendered.setHtml(label->text());
                    shown << rendered.toPlainText();
                }
                dialog->form()->ImportUseDialogImportBtn->click();
                dialog->form()->ImportBackupCheckBox->setChecked(true);
                dialog->form()->ImportBackupDialogContinueBtn->click();
            } else {
                box->accept();
            }
        });
        poll.start(5);
    }
    void TearDown() override
    {
        // The timer stops first, as its handler writes to members of this fixture and would answer
        // windows during the teardown.
        poll.stop();
        setFileDialogAnswer({});
        window.reset();
        platform::setDisplays(nullptr);
        platform::setNotificationCenter(nullptr);
        ProfilesTest::TearDown();
    }
    QString config() const { return env.home() + QStringLiteral("/.Quillmere/config.xml"); }
    // The assertion ends this function alone, so the caller carries on after a failed open. The
    // file is flushed and closed when f goes out of scope.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty, which then fails the comparison with the
    // expected contents.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void importFile(const QByteArray &bytes)
    {
        const QString path = env.path() + QStringLiteral("/chosen.pcfg");
        write(path, bytes);
        int asked = 0;
        // The first opening of the chooser gets the file and later ones an empty path. The answer
        // refers to the local counter, so it is meant for the duration of this one call.
        setFileDialogAnswer([&asked, path, this](QFileDialog &d) {
            // The chooser opens in the user's home.
            startedIn = d.directory().absolutePath();
            return asked++ == 0 ? path : QString();
        });
        window->SettingMenuSelectedAction(QString(), SettingMenuList::Import);
    }

    QString startedIn;
    const QByteArray current = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Devices version=\"1.3.5\"/><AppList/></Config>\n";
};

TEST_F(ImportWindow, WholeSettingsReplaceConfigAfterTheChecks)
{
    const QByteArray other =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Devices version=\"1.3.7\"/><AppList><path>/opt/Draw.app</path></AppList>"
        "<FileNotes><DataCreated>2026-12-01</DataCreated><OS>Mac</OS><KeyboardSource>7</KeyboardSource></FileNotes></Config>\n";
    importFile(other);
    // Put in place as the store's reader loaded it, in the store's text.
    QDomDocument loaded;
    // The expected text is made by the store's own reader and writer, since formatting may differ
    // from the bytes of the file. Comparing with the raw input would test the layout of the XML
    // instead of its content.
    ASSERT_TRUE(ParseSettingsXml(other, loaded));
    EXPECT_EQ(read(config()), xmlvalue::documentText(loaded));
    EXPECT_EQ(seen, (QStringList{"quill::ImportUserSettings", "quill::ExportSuccessMessageBox"}));
    EXPECT_EQ(startedIn, QDir(env.home()).absolutePath());
}

TEST_F(ImportWindow, VersionOsAndDamageLeaveConfigUnchanged)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QStringList boxes;
    };
    const QByteArray valid = "<Config><Devices version=\"1.3.7\"><M1/></Devices><AppList/></Config>";
    // Each file is refused with one box and no import dialog. Version 1.4.0 is too new, while the
    // test above accepts 1.3.7 over 1.3.5. The OS name is compared with its case: "mac" is
    // refused, "Mac" passes. The oversized file is valid XML followed by 65 MiB of spaces. For the
    // nested one, 300,000 letters become 100,000 opening tags. The bytes 0xFF and 0xFE do not
    // occur in UTF-8.
    const Case cases[] = {
        {"newer version", "<Config><Devices version=\"1.4.0\"/></Config>", {"quill::DifferentKeyboard"}},
        {"other OS", "<Config><Devices version=\"1.3.5\"/><FileNotes><OS>mac</OS></FileNotes></Config>",
         {"quill::DifferentKeyboard"}},
        {"devices not first", "<Config><AppList/><Devices version=\"1.3.5\"/></Config>",
         {"quill::DifferentKeyboard"}},
        {"too large", valid + QByteArray(65 * 1024 * 1024, ' '), {"quill::DifferentKeyboard"}},
        {"nested 100,000 levels",
         "<Config><Devices version=\"1.3.5\"/><AppList>" + QByteArray(100000 * 3, 'x').replace("xxx", "<a>")
             + "</AppList></Config>",
         {"quill::DifferentKeyboard"}},
        {"invalid UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Config><Devices version=\"1.3.5\"/>"
                          "<AppList><path>/opt/\xff\xfe.app</path></AppList></Config>",
         {"quill::DifferentKeyboard"}},
    };
    // The config is not written anew between the cases, so damage done by one would also show in
    // those after it.
    for (const Case &c : cases) {
        seen.clear();
        importFile(c.bytes);
        EXPECT_EQ(read(config()), current) << c.name;
        EXPECT_EQ(seen, c.boxes) << c.name;
    }
}

TEST_F(ImportWindow, TextsOfTheFileAreShownAsWrittenAndApplicationsBounded)
{
    // An image naming a pipe: rendered as markup, the dialog would block on
    // it; shown as text, it is only read.
    const QString pipe = env.path() + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The brackets are escaped so that the XML parser hands over the tag as text. Unescaped, it
    // would be an element of the document.
    const QByteArray image = "&lt;img src=\"" + QFile::encodeName(pipe) + "\"&gt;";
    QByteArray notes = "<FileNotes>";
    for (const char *tag : {"DataCreated", "LanguageSource", "DriverVersion", "AppTureName", "Notes"})
        notes += QByteArray("<") + tag + ">" + image + "</" + tag + ">";
    notes += "<OS>Mac</OS></FileNotes>";
    QByteArray apps = "<AppList>";
    for (int i = 0; i < 10000; ++i)
        apps += "<path>/opt/app" + QByteArray::number(i) + ".app</path>";
    apps += "</AppList>";
    importFile("<Config><Devices version=\"1.3.5\"/>" + apps + notes + "</Config>");

    EXPECT_EQ(seen, (QStringList{"quill::ImportUserSettings", "quill::ExportSuccessMessageBox"}));
    const QString literal = QStringLiteral("<img src=\"%1\">").arg(pipe);
    // Date (with "/" for "-"), language, driver version, created-in and notes.
    EXPECT_GE(shown.filter(literal).size(), 4) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(window->isEnabled());
    // At most the store's bound of applications came in, and the user is
    // told how many were left.
    EXPECT_EQ(read(config()).count("<path>"), 1000);
    EXPECT_TRUE(successText.contains(QStringLiteral("9000"))) << successText.toStdString();
}

} // namespace

namespace {

// Imports the same small file with different keyboard sources. A warning comes before the import
// dialog and does not stop it: once accepted, the import goes through.
TEST_F(ImportWindow, KeyboardFamiliesPassSilentlyOthersWarn)
{
    struct Case
    {
        int current;
        const char *source; // null: no KeyboardSource
        bool warns;
    };
    // The check is not plain equality: layout 1 accepts source 7, while 4 warns about its
    // neighbour 3. A missing source passes for layout 0 and warns for layout 3, and a source that
    // is no number passes for layout 2.
    const Case cases[] = {{1, "7", false}, {4, "3", true}, {0, nullptr, false}, {3, nullptr, true}, {2, "x", false}};
    const int before = CGlobalData::g_key_select;
    for (const Case &c : cases) {
        CGlobalData::g_key_select = c.current;
        // The previous case replaced the config, so it is put back to give every case the same
        // start.
        write(config(), current);
        seen.clear();
        QByteArray notes = c.source ? QByteArray("<KeyboardSource>") + c.source + "</KeyboardSource>" : QByteArray();
        importFile("<Config><Devices version=\"1.3.5\"/><FileNotes>" + notes + "</FileNotes></Config>");
        QStringList want{"quill::ImportUserSettings", "quill::ExportSuccessMessageBox"};
        if (c.warns)
            want.prepend(QStringLiteral("quill::DifferentKeyboard"));
        EXPECT_EQ(seen, want) << c.current << " " << (c.source ? c.source : "none");
    }
    // The layout number is static, so the value found at the start is restored for other tests.
    CGlobalData::g_key_select = before;
}

} // namespace
