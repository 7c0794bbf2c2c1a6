// The main window's import of a whole-settings file offscreen: the version
// check, the dialog with "Continue without backup", and config.xml left
// byte-identical by a damaged file.

#include "ProfilesFixture.h"

#include "agent/pages/profiles/FileChooser.h"
#include "agent/pages/profiles/ImportUserSettings.h"
#include "agent/shell/MainWindow.h"
#include "agent/shell/SettingMenuList.h"
#include "platform/NotificationCenter.h"
#include "platform/TestDisplays.h"

#include "quillmere_profilepages_autogen/include/ui_ImportUserSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {

class ImportWindow : public ProfilesTest
{
protected:
    platform::TestDisplays displays;
    platform::LocalNotificationCenter center;
    std::unique_ptr<MainWindow> window;
    QStringList seen;
    QTimer poll;

    void SetUp() override
    {
        platform::setDisplays(&displays);
        platform::setNotificationCenter(&center);
        window = std::make_unique<MainWindow>();
        QDir().mkpath(env.home() + QStringLiteral("/.Quillmere"));
        write(config(), current);
        // Every modal window is answered: the import dialog goes on without
        // backup, every box is accepted.
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen << QString::fromLatin1(box->metaObject()->className());
            if (auto *dialog = qobject_cast<ImportUserSettings *>(box)) {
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
        poll.stop();
        setFileDialogAnswer({});
        window.reset();
        platform::setDisplays(nullptr);
        platform::setNotificationCenter(nullptr);
        ProfilesTest::TearDown();
    }
    QString config() const { return env.home() + QStringLiteral("/.Quillmere/config.xml"); }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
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
    EXPECT_EQ(read(config()), other);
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
    const Case cases[] = {
        {"newer version", "<Config><Devices version=\"1.4.0\"/></Config>", {"quill::DifferentKeyboard"}},
        {"other OS", "<Config><Devices version=\"1.3.5\"/><FileNotes><OS>mac</OS></FileNotes></Config>",
         {"quill::DifferentKeyboard"}},
        {"devices not first", "<Config><AppList/><Devices version=\"1.3.5\"/></Config>",
         {"quill::DifferentKeyboard"}},
        {"too large", valid + QByteArray(65 * 1024 * 1024, ' '),
         {"quill::ImportUserSettings", "quill::ApplyToAllAPP"}},
    };
    for (const Case &c : cases) {
        seen.clear();
        importFile(c.bytes);
        EXPECT_EQ(read(config()), current) << c.name;
        EXPECT_EQ(seen, c.boxes) << c.name;
    }
}

} // namespace

namespace {

TEST_F(ImportWindow, KeyboardFamiliesPassSilentlyOthersWarn)
{
    struct Case
    {
        int current;
        const char *source; // null: no KeyboardSource
        bool warns;
    };
    const Case cases[] = {{1, "7", false}, {4, "3", true}, {0, nullptr, false}, {3, nullptr, true}, {2, "x", false}};
    const int before = CGlobalData::g_key_select;
    for (const Case &c : cases) {
        CGlobalData::g_key_select = c.current;
        write(config(), current);
        seen.clear();
        QByteArray notes = c.source ? QByteArray("<KeyboardSource>") + c.source + "</KeyboardSource>" : QByteArray();
        importFile("<Config><Devices version=\"1.3.5\"/><FileNotes>" + notes + "</FileNotes></Config>");
        QStringList want{"quill::ImportUserSettings", "quill::ExportSuccessMessageBox"};
        if (c.warns)
            want.prepend(QStringLiteral("quill::DifferentKeyboard"));
        EXPECT_EQ(seen, want) << c.current << " " << (c.source ? c.source : "none");
    }
    CGlobalData::g_key_select = before;
}

} // namespace
