// The rules every window's texts follow: the help link, custom names, the
// form's English texts kept on an empty translation, a help button after its
// label.

#include "agent/shell/MainWindow.h"
#include "agent/store/GlobalData.h"
#include "agent/widgets/LanguageText.h"
#include "common/DeviceTable.h"
#include "platform/NotificationCenter.h"
#include "platform/TestDisplays.h"
#include "support/TempEnvironment.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::test;

namespace {

// A language file of the test's own in place of the process's for its life.
class LanguageFixture
{
public:
    explicit LanguageFixture(const QString &path) : m_texts(path, QSettings::IniFormat), m_kept(CGlobalData::Language_Config)
    {
        m_texts.beginGroup(QStringLiteral("language"));
        CGlobalData::Language_Config = &m_texts;
    }
    ~LanguageFixture() { CGlobalData::Language_Config = m_kept; }
    void set(const char *key, const QString &text) { m_texts.setValue(QLatin1String(key), text); }

private:
    QSettings m_texts;
    QSettings *m_kept;
};

} // namespace

TEST(LanguageTexts, TheLinkBetweenTheLastBrackets)
{
    const QString address = QStringLiteral("https://help.example/a?b=1&c=2");
    const struct
    {
        const char *text, *shown;
        bool link;
    } cases[] = {
        {"Read [this]", "Read <a style='color:darkblue;'  href=\"https://help.example/a?b=1&amp;c=2\">this</a>", true},
        {"[this] first", "[this] first", false},
        {"No link", "No link", false},
        {"Closed] before [open", "Closed] before [open", false},
        {"Two [a] and [b].", "Two [a] and <a style='color:darkblue;'  href=\"https://help.example/a?b=1&amp;c=2\">b</a>.",
         true},
    };
    for (const auto &c : cases) {
        bool link = !c.link;
        EXPECT_EQ(linkedText(QString::fromUtf8(c.text), address, &link), QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(link, c.link) << c.text;
    }
}

TEST(LanguageTexts, CustomNamesThroughTheirKey)
{
    TempEnvironment env;
    LanguageFixture texts(env.path() + QStringLiteral("/texts.ini"));
    texts.set("Custom.*#Save", QStringLiteral("Sichern"));
    EXPECT_EQ(CGlobalData::CustomNameText(QStringLiteral("*#Save")), QStringLiteral("Sichern"));
    EXPECT_EQ(CGlobalData::CustomNameText(QStringLiteral("*#Open")), QStringLiteral("*#Open"));
    EXPECT_EQ(CGlobalData::CustomNameText(QStringLiteral("Save")), QStringLiteral("Save"));
}

TEST(LanguageTexts, TheFormsEnglishStaysOnAnEmptyTranslation)
{
    TempEnvironment env;
    platform::TestDisplays displays;
    platform::LocalNotificationCenter center;
    platform::setDisplays(&displays);
    platform::setNotificationCenter(&center);
    {
        LanguageFixture texts(env.path() + QStringLiteral("/texts.ini"));
        texts.set("MainWindow.Title2", QString());
        texts.set("Common.Updatebtn", QStringLiteral("Aktualisierung"));
        MainWindow window;
        EXPECT_EQ(window.ui->Preferencesabel2->text(), QStringLiteral("My products"));
        EXPECT_EQ(window.ui->btn_update->text(), QStringLiteral("Aktualisierung"));
        EXPECT_TRUE(window.ui->btn_update->isHidden());
        EXPECT_EQ(window.ui->lab_version->text(), window.driverVersion());
    }
    platform::setDisplays(nullptr);
    platform::setNotificationCenter(nullptr);
}

TEST(LanguageTexts, AHelpButtonFollowsItsLabel)
{
    QWidget page;
    QLabel label(QStringLiteral("A label whose text is rather long for its place"), &page);
    QPushButton button(&page);
    label.move(30, 40);
    button.setGeometry(0, 44, 20, 20);
    const int natural = label.sizeHint().width();

    MainWindow::EditPushBtnPositionForQLabel(&label, &button, 0);
    EXPECT_EQ(label.width(), natural);
    EXPECT_EQ(button.pos(), QPoint(30 + natural + 4, 44));

    MainWindow::EditPushBtnPositionForQLabel(&label, &button, natural - 50);
    EXPECT_EQ(label.width(), natural - 50);
    EXPECT_EQ(button.pos(), QPoint(30 + natural - 50, 44));

    MainWindow::EditPushBtnPositionForQLabel(&label, &button, natural + 50);
    EXPECT_EQ(button.pos(), QPoint(30 + natural + 4, 44));
}

TEST(LanguageTexts, EveryProductOfTheDeviceTableHasATitle)
{
    QSettings names(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/name_config.ini"), QSettings::IniFormat);
    size_t count = 0;
    const tagOketDevice *rows = oketDevices(&count);
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i) {
        const QString key =
            QStringLiteral("Common/PID_") + QStringLiteral("%1").arg(rows[i].ProductId, 4, 16, QLatin1Char('0')).toUpper();
        EXPECT_FALSE(names.value(key).toString().isEmpty()) << qPrintable(key);
    }
}
