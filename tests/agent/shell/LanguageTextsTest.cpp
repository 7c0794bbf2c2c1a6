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
#include <QListWidget>
#include <QTabWidget>
#include <QTextEdit>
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
    // The pointer in use is remembered before the body replaces it. The global then points into
    // this object, so a fixture has to be declared before any window that reads its texts; the
    // window is then destroyed first.
    explicit LanguageFixture(const QString &path) : m_texts(path, QSettings::IniFormat), m_kept(CGlobalData::Language_Config)
    {
        // The codec has to be set before the first read, because QSettings in Qt 5 otherwise takes
        // an INI file as Latin-1.
        m_texts.setIniCodec("UTF-8");
        // The group stays open for the life of the object, so a bare key such as "Common.Savebtn"
        // is written to and looked up in the [language] section.
        m_texts.beginGroup(QStringLiteral("language"));
        CGlobalData::Language_Config = &m_texts;
    }
    // The global is put back first; m_texts is destroyed after this body and then writes unsaved
    // values to its file.
    ~LanguageFixture() { CGlobalData::Language_Config = m_kept; }
    // Values set here end up in the file the fixture was opened on. Use it only with a path in the
    // temporary folder: on the shipped English.ini it would change the source tree.
    void set(const char *key, const QString &text) { m_texts.setValue(QLatin1String(key), text); }

private:
    QSettings m_texts;
    // Not owned, and possibly null; it is only handed back.
    QSettings *m_kept;
};

} // namespace

// Only the last pair of brackets becomes the link, so "[a]" in the fifth row stays as it is. A
// text that opens with its bracket gets no link, nor does one whose last "[" follows its last "]".
// The "&" of the address turns into "&amp;" because it sits inside an HTML attribute.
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
        // The flag starts as the opposite of what is expected, so a call that leaves it unwritten
        // fails the row.
        bool link = !c.link;
        EXPECT_EQ(linkedText(QString::fromUtf8(c.text), address, &link), QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(link, c.link) << c.text;
    }
}

// The key is "Custom." followed by the whole name, so "*#Save" is looked up as "Custom.*#Save". A
// name without an entry comes back unchanged, marks included.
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
    // Both setters take the address of a local object, and they run before the window is built.
    // The inner block destroys the window while the two are still installed; only then are the
    // pointers reset to null, before the objects themselves go.
    platform::setDisplays(&displays);
    platform::setNotificationCenter(&center);
    {
        LanguageFixture texts(env.path() + QStringLiteral("/texts.ini"));
        // The key is present with an empty value, which is a different case from a key that is
        // absent.
        texts.set("MainWindow.Title2", QString());
        texts.set("Common.Updatebtn", QStringLiteral("Aktualisierung"));
        MainWindow window;
        EXPECT_EQ(window.form()->Preferencesabel2->text(), QStringLiteral("My products"));
        EXPECT_EQ(window.form()->btn_update->text(), QStringLiteral("Aktualisierung"));
        // The text is set although the button is hidden. isHidden() reports an explicit hide,
        // whereas isVisible() would be false for every widget of a window that was never shown.
        EXPECT_TRUE(window.form()->btn_update->isHidden());
        EXPECT_EQ(window.form()->lab_version->text(), window.driverVersion());
    }
    platform::setDisplays(nullptr);
    platform::setNotificationCenter(nullptr);
}

// The third argument is the greatest width for the label, with 0 for no limit. With a natural
// width of 300, no limit puts the button at x = 30 + 300 + 4 = 334. A limit of 250 cuts the label
// to 250 and puts the button at 280, without the gap of 4. A limit of 350 has no effect and gives
// 334 again. The button keeps its own y of 44 and does not take the label's 40.
TEST(LanguageTexts, AHelpButtonFollowsItsLabel)
{
    // The page is declared before its children so that they are destroyed first and leave it. In
    // the other order the page would delete objects that live on the stack.
    QWidget page;
    QLabel label(QStringLiteral("A label whose text is rather long for its place"), &page);
    QPushButton button(&page);
    label.move(30, 40);
    button.setGeometry(0, 44, 20, 20);
    // The natural width depends on the font of the machine, so it is measured and not written as a
    // number.
    const int natural = label.sizeHint().width();

    MainWindow::PlaceButtonAfterLabel(&label, &button, 0);
    EXPECT_EQ(label.width(), natural);
    EXPECT_EQ(button.pos(), QPoint(30 + natural + 4, 44));

    MainWindow::PlaceButtonAfterLabel(&label, &button, natural - 50);
    EXPECT_EQ(label.width(), natural - 50);
    EXPECT_EQ(button.pos(), QPoint(30 + natural - 50, 44));

    // The call before left the label 50 narrower, so this also shows that the width is worked out
    // afresh from the text.
    MainWindow::PlaceButtonAfterLabel(&label, &button, natural + 50);
    EXPECT_EQ(button.pos(), QPoint(30 + natural + 4, 44));
}

TEST(LanguageTexts, EveryProductOfTheDeviceTableHasATitle)
{
    QSettings names(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/name_config.ini"), QSettings::IniFormat);
    size_t count = 0;
    const tagOketDevice *rows = oketDevices(&count);
    // With an empty table the loop would check nothing and the test would pass.
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i) {
        // The id is written as four hexadecimal digits, padded with zeros and in capitals: 0x5a
        // gives "Common/PID_005A". toUpper() applies to the digits alone, so "Common" keeps its
        // case.
        const QString key =
            QStringLiteral("Common/PID_") + QStringLiteral("%1").arg(rows[i].ProductId, 4, 16, QLatin1Char('0')).toUpper();
        EXPECT_FALSE(names.value(key).toString().isEmpty()) << qPrintable(key);
    }
}

namespace {

// Every text the window shows, in a fixed order, with where it is shown.
QStringList shownTexts(const MainWindow &window, const QStringList &skipped)
{
    QStringList texts;
    // findChildren walks the object tree in a fixed order, so two windows built alike give lists
    // that can be compared entry by entry.
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        QString path;
        bool skip = false;
        // Climbing from the widget to the window builds a path such as "page/label/". The skip
        // test runs on each ancestor too, so naming a container leaves out everything inside it.
        for (QObject *o = widget; o && o != &window; o = o->parent()) {
            path.prepend(o->objectName() + QLatin1Char('/'));
            skip = skip || skipped.contains(o->objectName());
        }
        if (skip)
            continue;
        // A widget of none of the kinds below still adds an entry with an empty text, so one that
        // exists in only one of the windows changes the length of the list.
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        else if (auto *box = qobject_cast<QTextEdit *>(widget))
            text = box->toPlainText();
        else if (auto *list = qobject_cast<QListWidget *>(widget))
            for (int i = 0; i < list->count(); ++i)
                text += list->item(i)->text() + QLatin1Char('|');
        else if (auto *tabs = qobject_cast<QTabWidget *>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                text += tabs->tabText(i) + QLatin1Char('|');
        else if (auto *menu = qobject_cast<MenuCombox *>(widget))
            text = menu->menuItems().join(QLatin1Char('|'));
        texts << path + QLatin1Char('=') + text;
    }
    return texts;
}

} // namespace

// The shipped English file holds every key of the window with the English
// text the program and the form already show, so it changes nothing; only
// the texts the program has none of are the file's own.
TEST(LanguageTexts, TheEnglishFileShowsWhatTheProgramShowsWithoutOne)
{
    TempEnvironment env;
    platform::TestDisplays displays;
    platform::LocalNotificationCenter center;
    platform::setDisplays(&displays);
    platform::setNotificationCenter(&center);
    // Object names, not keys: shownTexts leaves out these widgets and whatever they contain.
    const QStringList ownTexts = {QStringLiteral("DisplayAPPNameTipsLabel"), QStringLiteral("DisplayAPPNameTipsLabel_2"),
                                  QStringLiteral("TeskContrastSlider"), QStringLiteral("TeskBrightSlider"),
                                  // One text serves the three notices; two of the program's own lack a blank.
                                  QStringLiteral("PreferTipsButton5"), QStringLiteral("PreferTipsButton6")};
    QStringList without, with;
    {
        // No file of this name exists in the fresh temporary folder, so every lookup comes back
        // empty and the window shows its own texts.
        LanguageFixture texts(env.path() + QStringLiteral("/none.ini"));
        MainWindow window;
        without = shownTexts(window, ownTexts);
    }
    {
        LanguageFixture texts(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/language/English.ini"));
        MainWindow window;
        with = shownTexts(window, ownTexts);
        // This label is left out of the comparison, so it is checked here that the file does give
        // it a text.
        EXPECT_FALSE(window.form()->DisplayAPPNameTipsLabel->text().isEmpty());
    }
    // The loop indexes both lists by the size of one, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(with.size(), without.size());
    for (int i = 0; i < with.size(); ++i)
        EXPECT_EQ(with[i].toStdString(), without[i].toStdString());
    platform::setDisplays(nullptr);
    platform::setNotificationCenter(nullptr);
}

// The box of a refused settings link says what running on the defaults
// means to the user: until the agent starts again, and the changes made
// meanwhile are not kept. The English file says what the program says
// without one.
TEST(LanguageTexts, TheRefusedLinkBoxSaysThatChangesMadeMeanwhileAreNotKept)
{
    TempEnvironment env;
    QString without, with;
    {
        LanguageFixture texts(env.path() + QStringLiteral("/none.ini"));
        // The text comes from a static method, so this test needs no window and installs no
        // displays or notification center.
        without = MainWindow::SettingsSetAsideText(QStringLiteral("~/.Quillmere"));
    }
    {
        LanguageFixture texts(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/language/English.ini"));
        with = MainWindow::SettingsSetAsideText(QStringLiteral("~/.Quillmere"));
    }
    EXPECT_EQ(with.toStdString(), without.toStdString());
    // Searching one text is enough, as the other was just compared with it. The first phrase also
    // shows that the path passed in appears in the message.
    for (const char *said : {"~/.Quillmere is not followed", "until Quillmere starts again",
                             "does not keep your changes"})
        EXPECT_TRUE(with.contains(QLatin1String(said))) << said << " not in: " << with.toStdString();
}

// A translation replaces the English one; an empty one keeps it; the colour
// list and the orientations always have all their entries.
TEST(LanguageTexts, TheWindowsTextsFromATranslation)
{
    TempEnvironment env;
    platform::TestDisplays displays;
    platform::LocalNotificationCenter center;
    platform::setDisplays(&displays);
    platform::setNotificationCenter(&center);
    const QString registered = QStringLiteral("\u00AE");
    {
        LanguageFixture texts(env.path() + QStringLiteral("/texts.ini"));
        // The empty value must leave the English text on all four save buttons, which share this
        // key.
        texts.set("Common.Savebtn", QString());
        // The numbers in these keys do not follow the rows at a constant distance: 2 belongs to
        // row 1, but 12 to row 10.
        texts.set("Preference.ColorListView2", QString());
        texts.set("Preference.DisplaySwitch2", QStringLiteral("Hochformat"));
        texts.set("Preference.DisplaySwitchTips7", QStringLiteral("Read [this]"));
        texts.set("Preference.DisplaySwitchTips7_lnk", QStringLiteral("https://help.example/x"));
        // The opening bracket is the first character, so this is no link, and the text must appear
        // whole, with its brackets.
        texts.set("Preference.DisplaySwitchTips3", QStringLiteral("[Not] a link"));
        texts.set("Preference.L", QStringLiteral("Links"));
        MainWindow window;
        Ui::MainWindow *ui = window.form();
        for (QPushButton *save : {ui->LPENSaveBtn, ui->TPENSaveBtn, ui->RadialPicSaveBtn, ui->PreferencesSaveBtn})
            EXPECT_EQ(save->text(), QStringLiteral("SAVE CHANGES"));
        QListWidget *colours = ui->PreferColorListView;
        // item() returns null for a row that does not exist, so the count is settled before the
        // rows are read. Hidden rows are counted as well.
        ASSERT_EQ(colours->count(), 11);
        EXPECT_EQ(colours->item(1)->text(), QStringLiteral("sRGB"));
        EXPECT_EQ(ui->RgbLabel2->text(), QStringLiteral("sRGB"));
        EXPECT_EQ(colours->item(6)->text(), QStringLiteral("Pantone") + registered);
        // The label renders HTML and can take the entity, while a list item shows plain text and
        // needs the character itself.
        EXPECT_EQ(ui->RgbLabel7->text(), QStringLiteral("Pantone<font>&reg;</font>"));
        EXPECT_TRUE(ui->RgbLabel7_2->isHidden());
        EXPECT_EQ(colours->item(10)->text(), QStringLiteral("Calman") + registered + QStringLiteral(" Calibration"));
        EXPECT_EQ(ui->RgbLabel12->text(), colours->item(10)->text());
        // Row 7 stays visible but cannot be chosen. Rows 5 and 8 are hidden, not removed, so the
        // rows after them keep their numbers.
        EXPECT_FALSE(colours->item(7)->flags() & Qt::ItemIsEnabled);
        EXPECT_TRUE(colours->item(5)->isHidden());
        EXPECT_TRUE(colours->item(8)->isHidden());
        EXPECT_EQ(colours->currentRow(), 0);
        // The translation holds only the word; the program adds the angle. The three entries
        // without a translation stay English, so the order and the count do not change.
        EXPECT_EQ(ui->comboBox_DisplaySwitch->menuItems(),
                  QStringList({QStringLiteral("Landscape (0\u00B0)"), QStringLiteral("Hochformat (90\u00B0)"),
                               QStringLiteral("Landscape flipped (180\u00B0)"), QStringLiteral("Portrait flipped (270\u00B0)")}));
        // A tip with a link is shown in a QLabel and one without in a QTextEdit, under different
        // object names. Finding the right child therefore shows which way the text went.
        auto *linked = ui->DisplaySwitchTips7->findChild<QLabel *>(QStringLiteral("TipsWidgetTextEdit1"));
        ASSERT_NE(linked, nullptr);
        EXPECT_EQ(linked->text(),
                  QStringLiteral("Read <a style='color:darkblue;'  href=\"https://help.example/x\">this</a>"));
        auto *plain = ui->DisplaySwitchTips3->findChild<QTextEdit *>(QStringLiteral("TipsWidgetTextEdit"));
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->toPlainText(), QStringLiteral("[Not] a link"));
        // A translated left-hand mark moves the switch after it.
        EXPECT_EQ(ui->DisplayControlLabel1->text(), QStringLiteral("Links"));
        // The switch starts exactly where the label ends, so its place depends on the width of the
        // translated text.
        EXPECT_EQ(ui->PreferDisBtnVirtualControlgroupBox->x(),
                  ui->DisplayControlLabel1->x() + ui->DisplayControlLabel1->width());
        EXPECT_TRUE(ui->LargePenNameLabel->isHidden());
        EXPECT_TRUE(ui->PreferWakeWithPenLabelWidget->isHidden());
        EXPECT_TRUE(ui->PreferTipsButton4->isHidden());
    }
    {
        // A second file is used because the first fixture wrote its values to texts.ini when it
        // was destroyed, and they would be read again here.
        LanguageFixture texts(env.path() + QStringLiteral("/at.ini"));
        texts.set("Preference.ColorListView12", QStringLiteral("@Calman @"));
        texts.set("Preference.ColorListView9", QString());
        MainWindow window;
        // The "@" signs of a translation reach the list as written, at the start and at the end.
        EXPECT_EQ(window.form()->PreferColorListView->item(10)->text(), QStringLiteral("@Calman @"));
        EXPECT_EQ(window.form()->PreferColorListView->item(6)->text(), QStringLiteral("Pantone") + registered);
        EXPECT_EQ(window.form()->PreferColorListView->count(), 11);
        // This file has no orientation keys at all, and the menu still has its four entries.
        EXPECT_EQ(window.form()->comboBox_DisplaySwitch->menuItems().size(), 4);
    }
    platform::setDisplays(nullptr);
    platform::setNotificationCenter(nullptr);
}

// The English file reads as plain English where the program's own fallback
// texts were misspelt; the keys stay as every translation has them.
TEST(LanguageTexts, TheEnglishFileSpellsItsTexts)
{
    // The texts are read straight from the shipped file, without a window, so no fallback of the
    // program can stand in for a missing key. Nothing may be set on this fixture.
    LanguageFixture texts(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/language/English.ini"));
    const struct
    {
        const char *key, *text;
    } cases[] = {
        {"RenameDia.Title", "Rename Controller"},
        {"RenameDia.Title2", "Rename Controller"},
        {"PreferMapping.Screen3", "Screen Ratio"},
        {"PenPresDialog.Eraser", "Eraser"},
        {"PenPresDialog.PairTips", "Do you want to pair \"#1\" to connection slot \"#2\" ?"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CGlobalData::LanguageText(QLatin1String(c.key)).toStdString(), c.text) << c.key;
    // The guide joins these two into one paragraph about this system's window.
    const QString joined = CGlobalData::LanguageText(QStringLiteral("Guide.Tab1Tips1"))
                           + CGlobalData::LanguageText(QStringLiteral("Guide.Tab1Tips2"));
    EXPECT_EQ(joined.toStdString(), "Tablet buttons provide shortcuts to three important tablet functions. These may be "
                                    "customized in the Quillmere Settings Panel.");
}
