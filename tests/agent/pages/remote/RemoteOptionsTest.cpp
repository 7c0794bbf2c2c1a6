// The remote page's key-set options, its customize menu and actions, the
// all-sets and copy dialogs, the reset and the import of a profile file, on
// a remote of the factory settings reached through a device object in
// slot 0.

#include "RemotePageFixture.h"

#include "agent/functions/pickers/NumberCombox.h"
#include "agent/pages/profiles/EditAppDialog.h"
#include "agent/pages/remote/CopyDeviceSettings.h"
#include "agent/pages/remote/RemoteKeyAllSetsView.h"
#include "agent/pages/remote/RemotePageMenus.h"
#include "agent/widgets/TextWidgets.h"
#include "tests/agent/functions/pickers/AssignmentFixture.h"
#include "ui_CopyDeviceSettings.h"
#include "ui_RemoteKeyAllSetsView.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextEdit>

using namespace quill;
using namespace quill::test;

namespace {

QString hexOf(const QByteArray &bytes)
{
    // Bytes become upper-case pairs with a space between them, so a report can be compared by its
    // leading bytes, such as "02 B4 08".
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

// The entries a menu shows, submenus by their titles, without separators.
QStringList entries(const QMenu *menu)
{
    QStringList out;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            out << action->text();
    return out;
}

QAction *entry(const QMenu *menu, const QString &text, int nth = 0)
{
    // nth is decremented only when the text matches, because the comparison comes first. With nth
    // 1 and two entries "Pens", the first match lowers it to 0 and the second is returned. Too few
    // matches give nullptr.
    for (QAction *action : menu->actions())
        if (action->text() == text && nth-- == 0)
            return action;
    return nullptr;
}

// Clicks the button of that name in the next modal dialog.
void answerWith(const char *button)
{
    // Call this before the action that opens the dialog, since a modal dialog holds up the caller
    // until it is closed. If no button has the given name, nothing is clicked.
    whenModalOpens([button](QWidget *window) {
        if (auto *b = window->findChild<QPushButton *>(QLatin1String(button)))
            b->click();
    });
}

class RemoteOptions : public RemotePageTest
{
protected:
    void SetUp() override
    {
        RemotePageTest::SetUp();
        // This setting suppresses the question asked before the screen is turned off. A value left
        // in the settings from elsewhere would make the dialog that the Off test answers never
        // appear.
        QSettings().remove(QStringLiteral("ShowOffKeyvaneScreen"));
    }

    // Krita: an application profile without a maker default.
    tagRemoteAppConfigNode &krita()
    {
        // The returned reference is the remote's own record, so a test sees at once what the page
        // changes in it, and what the test writes is what the page works on.
        remote->defaultgroup = 0;
        page->OnSelectAppItem(kKrita, 2, false);
        return *remote->AppConfigs.value(kKrita);
    }
    void expectDefaultKeys(const tagRemoteKeySet &set)
    {
        // Only the first eight keys are compared. They are the ones the resets of a single set and
        // of all sets restore; later entries may keep other values.
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(set.Keys[k].Actid, remote->DefaultKeys[k].Actid) << k;
            EXPECT_STREQ(set.Keys[k].data, remote->DefaultKeys[k].data) << k;
        }
    }
    QString tabText(int set) const
    {
        static const char *const names[] = {"CustomTabButtonA", "CustomTabButtonB", "CustomTabButtonC",
                                            "CustomTabButtonD", "CustomTabButtonE"};
        return child<FixLengTextButton>(names[set])->text();
    }
    // The remote's record as a store loaded afresh from config.xml has it.
    std::unique_ptr<tagDevicesXMLData> reloaded()
    {
        // A second XMLHelp reads the same config file into an empty record, so a check on the
        // result covers what was written to disk and not what the page merely holds in memory. The
        // caller owns the result.
        auto data = std::make_unique<tagDevicesXMLData>();
        tagDeviceInfo info = deviceInfo(kRemoteKey, 0x20);
        std::memcpy(info.mac, kRemoteMac, 6);
        XMLHelp fresh(configPath, templatePath, folder + QStringLiteral("/apps/"));
        EXPECT_TRUE(fresh.LoadConfig(data.get(), info));
        return data;
    }
    tagRemoteAppConfigNode &storedKrita(const std::unique_ptr<tagDevicesXMLData> &data)
    {
        // The reference points into data, so data must outlive it. Calling this on a temporary is
        // fine within one expression; a test that makes several checks keeps the loaded record in
        // a variable.
        return *data->RemoteDataList.first()->AppConfigs.value(kKrita);
    }
    void makeLive(tagRemoteAppConfigNode &profile, int set)
    {
        // Being live takes two things: the device points at this profile, and the profile has this
        // set as its current one. Several tests below expect display reports only when the set
        // they change is live in this sense.
        tablet->m_pRemoteAppConfig = &profile;
        remotestate::SetKeySet(profile, set);
    }
    void select(int set) { page->OnSelectTabButton(set); }
};

} // namespace

// ------------------------------------------------------------ options menu

TEST_F(RemoteOptions, TheOptionsMenuOffersTheEntriesOfTheShownSet)
{
    const QString names[5] = {"Set A", "Set B", "Set C", "Set D", "Set E"};
    // The first argument is the index of the shown set, so 2 puts the name "Set C" into the copy,
    // disable, rename and reset entries. The names themselves fill the replace submenu in order.
    RemoteOptionMenuList enabled(2, names);
    enabled.SetMutMenuShow(true);
    EXPECT_EQ(enabled.menu()->objectName(), QStringLiteral("RemoteOptionMenu"));
    EXPECT_EQ(enabled.menu()->minimumWidth(), 290);
    EXPECT_EQ(enabled.actionStructNum(), 12);
    EXPECT_EQ(entries(enabled.menu()),
              (QStringList{"Copy \"Set C\"", "Paste configuration", "Disable \"Set C\"", "Rename \"Set C\"",
                           "Reset \"Set C\"", "Replace ALL Sets with Configuration From", "Reset All Sets to Defaults",
                           "View All Sets"}));
    EXPECT_EQ(entries(enabled.replaceMenu()), QStringList(names, names + 5));

    // The two states share one position in the menu: with the set disabled, the entry with id 4
    // stands third, where Disable stands otherwise, and Disable is not listed.
    RemoteOptionMenuList disabled(2, names);
    disabled.SetMutMenuShow(false);
    const QStringList shown = entries(disabled.menu());
    EXPECT_FALSE(shown.contains(QStringLiteral("Disable \"Set C\"")));
    EXPECT_EQ(shown.at(2), disabled.actionFor(4)->text()) << "Re-enable takes Disable's place";
}

TEST_F(RemoteOptions, AChoiceIsTheEntryPickedNotTheFirstOfItsText)
{
    // An id in the replace submenu is 81 plus the index of the set. "Set D" has index 3 and gives
    // 84. The second "Pens" also gives 84, where a look-up by text would stop at the first one and
    // report 82. Set names may equally match a fixed entry: as the fifth name, "Paste
    // configuration" must give 85 and not the paste command.
    const struct
    {
        QString names[5];
        QString picked;
        int nth;
        int id;
    } cases[] = {
        {{"Set A", "Set B", "Set C", "Set D", "Set E"}, "Set D", 0, 84},
        {{"Set A", "Pens", "Set C", "Pens", "Set E"}, "Pens", 1, 84},
        {{"Set A", "Set B", "Set C", "Set D", "Paste configuration"}, "Paste configuration", 0, 85},
        {{"Set A", "Set B", "Set C", "Set D", "View All Sets"}, "View All Sets", 0, 85},
    };
    for (const auto &c : cases) {
        RemoteOptionMenuList menu(0, c.names);
        QSignalSpy chosen(&menu, &RemoteOptionMenuList::MenuSelected);
        // Triggered in the submenu, as the pointer would; it reaches the menu.
        entry(menu.replaceMenu(), c.picked, c.nth)->trigger();
        ASSERT_EQ(chosen.size(), 1) << c.picked.toStdString();
        EXPECT_EQ(chosen[0][0].toString(), c.picked);
        EXPECT_EQ(chosen[0][1].toInt(), c.id) << c.picked.toStdString();
    }
    // The fixed entry of the same text still runs its own command.
    const QString names[5] = {"Set A", "Set B", "Set C", "Set D", "View All Sets"};
    RemoteOptionMenuList menu(0, names);
    QSignalSpy chosen(&menu, &RemoteOptionMenuList::MenuSelected);
    entry(menu.menu(), QStringLiteral("View All Sets"))->trigger();
    ASSERT_EQ(chosen.size(), 1);
    // The submenu entry with this text reported 85 above; the main menu's own entry reports 6.
    // Identical texts therefore have to be told apart by the action that was triggered.
    EXPECT_EQ(chosen[0][1].toInt(), 6);
}

TEST_F(RemoteOptions, TheOptionsButtonOpensTheMenuAtItsPlaceAndClosingDoesNothing)
{
    page->show();
    const QByteArray before = config();
    QPoint at;
    QStringList shown;
    // The handler is installed before the click because the click does not return while the menu
    // is open. Position and entries are copied out inside it, as the menu may no longer be there
    // afterwards.
    whenModalOpens([&](QWidget *window) {
        at = window->pos();
        shown = entries(qobject_cast<QMenu *>(window));
        window->close();
    });
    child<QPushButton>("CustomTabButtonOption")->click();
    // The screen may push the menu left; it opens at the button's height.
    EXPECT_EQ(at.y(), page->mapToGlobal(QPoint(0, 0)).y() + 345);
    EXPECT_TRUE(shown.contains(QStringLiteral("Disable \"Set A\"")));
    EXPECT_EQ(config(), before);
    EXPECT_TRUE(sent().isEmpty());
}

// ------------------------------------------------------------ options' actions

TEST_F(RemoteOptions, DisableAndReEnableChangeTheTabAndSendNothing)
{
    tagRemoteAppConfigNode &profile = krita();
    // The commands act on the selected tab and go by their number, which is why the text argument
    // can stay empty throughout these tests.
    select(1);
    page->OptionMenuSelectedAction(QString(), 3);
    EXPECT_FALSE(profile.Sets[1].enable);
    // A disabled set is recognised by the icon on its tab; enabling the set again has to take the
    // icon away.
    EXPECT_FALSE(child<FixLengTextButton>("CustomTabButtonB")->icon().isNull());
    page->OptionMenuSelectedAction(QString(), 4);
    EXPECT_TRUE(profile.Sets[1].enable);
    EXPECT_TRUE(child<FixLengTextButton>("CustomTabButtonB")->icon().isNull());
    EXPECT_TRUE(sent().isEmpty());
    page->OptionMenuSelectedAction(QString(), 3);
    // The set is disabled once more so that the file has something to prove: the reloaded record
    // must show the disabled state, not just the profile in memory.
    EXPECT_FALSE(storedKrita(reloaded()).Sets[1].enable);
}

TEST_F(RemoteOptions, ResetOfASetWithoutMakerDefaultTakesTheRecordsKeys)
{
    tagRemoteAppConfigNode &profile = krita();
    putText(profile.Sets[2].name, sizeof profile.Sets[2].name, "Inks");
    setKey(profile.Sets[2].Keys[0], 2, 2, "2||Command+Z|55:6");
    // Index 9 is the tenth key, outside the eight that a reset restores, so this value has to
    // survive.
    profile.Sets[2].Keys[9].Actid = 77;
    select(2);
    page->OptionMenuSelectedAction(QString(), 5);
    expectDefaultKeys(profile.Sets[2]);
    EXPECT_EQ(profile.Sets[2].Keys[9].Actid, 77) << "only keys 1..8";
    EXPECT_EQ(tabText(2), QStringLiteral("Set C"));
    EXPECT_TRUE(sent().isEmpty()) << "set C is not live";

    // The same reset runs again with the set now live, and this time the remote's display must
    // follow. The eleven reports are one for the colour, two for the profile and set names, and
    // eight for the keys. The set name sent is the default "Set C" with a dash in front, since the
    // reset removed "Inks".
    makeLive(profile, 2);
    page->OptionMenuSelectedAction(QString(), 5);
    const QStringList s = sent();
    ASSERT_EQ(s.size(), 11);
    EXPECT_EQ(s[2], QStringLiteral("text 6 1 '-Set C'"));
}

TEST_F(RemoteOptions, ReplaceAllRefreshesOnlyWhenTheLiveSetWasOverwritten)
{
    tagRemoteAppConfigNode &profile = krita();
    makeLive(profile, 0);
    setKey(profile.Sets[0].Keys[3], 2, 2, "2||Command+Z|55:6");
    putText(profile.Sets[3].name, sizeof profile.Sets[3].name, "Keep");
    // Id 81 copies set A over the other four. Keys are copied but names are not, so set D keeps
    // its own. The live set is the source and its content does not change, which is why nothing
    // needs to be sent.
    page->OptionMenuSelectedAction(QString(), 81);
    for (int s = 1; s < 5; ++s)
        EXPECT_STREQ(profile.Sets[s].Keys[3].data, "2||Command+Z|55:6") << s;
    EXPECT_STREQ(profile.Sets[3].name, "Keep");
    EXPECT_TRUE(sent().isEmpty()) << "the live set A was the source";

    // Id 82 takes set B as the source, so the live set A is among those overwritten. The display
    // is refreshed in a fixed order: colour, profile name, set name, then keys 1 to 8 at positions
    // 3 to 10 of the list.
    page->OptionMenuSelectedAction(QString(), 82);
    const QStringList s = sent();
    ASSERT_EQ(s.size(), 11);
    EXPECT_TRUE(s[0].startsWith(QStringLiteral("colour")));
    EXPECT_TRUE(s[1].startsWith(QStringLiteral("text 5 1")));
    EXPECT_TRUE(s[2].startsWith(QStringLiteral("text 6 1")));
    for (int k = 1; k <= 8; ++k)
        EXPECT_TRUE(s[2 + k].startsWith(QStringLiteral("text 0 %1 ").arg(k)));
}

TEST_F(RemoteOptions, ResetAllSetsAsksThenLeavesOnlySetALive)
{
    tagRemoteAppConfigNode &profile = krita();
    // Set D is both live and selected, so the checks after the reset can show that the live set
    // and the shown tab each move back to A.
    makeLive(profile, 3);
    for (int s = 0; s < 5; ++s)
        profile.Sets[s].enable = true;
    putText(profile.Sets[3].name, sizeof profile.Sets[3].name, "Keep");
    select(3);
    page->show();

    answerWith("ApplyAPP_cancel");
    page->OptionMenuSelectedAction(QString(), 9);
    EXPECT_TRUE(profile.Sets[4].enable) << "refused: nothing changes";

    answerWith("ApplyAPP_ok");
    page->OptionMenuSelectedAction(QString(), 9);
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(profile.Sets[s].enable, s == 0) << s;
        expectDefaultKeys(profile.Sets[s]);
    }
    // Resetting all sets restores keys and flags but leaves the names, unlike the reset of the
    // whole profile further down, which clears them.
    EXPECT_STREQ(profile.Sets[3].name, "Keep");
    EXPECT_EQ(profile.CurSet, 0);
    EXPECT_EQ(page->GetCurTab(), 0);
    EXPECT_EQ(sent().size(), 11);
}

TEST_F(RemoteOptions, RenameTakesTwelveCharactersIntoTabAndRecord)
{
    tagRemoteAppConfigNode &profile = krita();
    select(1);
    page->show();
    whenModalOpens([](QWidget *window) {
        auto *edit = window->findChild<QLineEdit *>();
        edit->setText(QStringLiteral("Brushes and more"));
        window->findChild<QPushButton *>(QStringLiteral("RenameControllerOKBtn"))->click();
    });
    page->OptionMenuSelectedAction(QString(), 7);
    // The twelfth character is the space after "and". It is kept, not trimmed, in the tab, in the
    // record and in the file.
    EXPECT_EQ(tabText(1), QStringLiteral("Brushes and "));
    EXPECT_STREQ(profile.Sets[1].name, "Brushes and ");
    EXPECT_TRUE(config().contains("name=\"Brushes and \""));
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(RemoteOptions, CopyAndPasteAskTheWindow)
{
    select(3);
    QSignalSpy asked(page.get(), &RemoteWidget::CopyAndPasteFun);
    page->OptionMenuSelectedAction(QString(), 1);
    page->OptionMenuSelectedAction(QString(), 2);
    // Command 8 asks the window for nothing, so just two signals are counted: true for copy and
    // false for paste, both with the index of the selected set.
    page->OptionMenuSelectedAction(QString(), 8);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], (QList<QVariant>{true, 3}));
    EXPECT_EQ(asked[1], (QList<QVariant>{false, 3}));
}

// ------------------------------------------------------------ all-sets dialog

TEST_F(RemoteOptions, TheAllSetsDialogEditsACopyAndMarksTheLiveSet)
{
    RemoteKeyAllSetsView *view = page->AllSetsView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->size(), QSize(1171, 654));
    // The array form of make_unique value-initialises the five sets. Only key 5 of set D is then
    // given a default, which the later reset of that key must find.
    auto defaults = std::make_unique<tagRemoteKeySet[]>(5);
    setKey(defaults[3].Keys[4], 2, 2, "2||Command+S|55:1");
    auto profile = std::make_unique<tagRemoteAppConfigNode>();
    putText(profile->path, sizeof profile->path, "/Applications/Photoshop.app");
    // Set C is made the live one. The view's ReflashOled depends on this: it tells whether an edit
    // touched the live set.
    profile->CurSet = 2;
    profile->Sets[1].enable = true;
    view->LoadAppConfigForUI(profile.get(), defaults.get());
    EXPECT_EQ(view->form()->RemoteAllSetTitleLabel->text(), QStringLiteral("Photoshop-ALL SETS"));
    EXPECT_TRUE(view->form()->CustomTabButtonB->isEnabled());
    EXPECT_FALSE(view->form()->CustomTabButtonD->isEnabled());
    EXPECT_FALSE(view->form()->CustomTabButtonD->icon().isNull());

    // Picker takes a set index counted from 0 and a key number counted from 1, so Picker(0, 1)
    // edits Sets[0].Keys[0]. Set A is not live, so no refresh is called for, and the change lands
    // in the view's working copy.
    emit view->Picker(0, 1)->NumberComboxChange(1, 2, 2, QStringLiteral("2||Command+Z|55:6"));
    EXPECT_FALSE(view->ReflashOled());
    EXPECT_STREQ(view->m_pWorkConfig->Sets[0].Keys[0].data, "2||Command+Z|55:6");
    EXPECT_EQ(profile->Sets[0].Keys[0].Actid, 0) << "the profile itself is untouched";
    emit view->Picker(2, 8)->NumberComboxChange(8, 2, 2, QStringLiteral("2||Command+Y|55:7"));
    EXPECT_TRUE(view->ReflashOled());
    // A disabled set's pickers still edit; entry 10 brings the default back.
    emit view->Picker(3, 5)->NumberComboxChange(5, 1, 10, QString());
    // The result comes from the defaults handed over when loading: the key takes their data and
    // their Actid 2, not the numbers 1 and 10 carried by the signal.
    EXPECT_STREQ(view->m_pWorkConfig->Sets[3].Keys[4].data, "2||Command+S|55:1");
    EXPECT_EQ(view->m_pWorkConfig->Sets[3].Keys[4].Actid, 2);

    // Loading another profile starts afresh: the refresh mark left by the edit of set C is
    // cleared. The common profile has its own title, while other profiles take theirs from the
    // application path.
    view->LoadAppConfigForUI(&common(), defaults.get());
    EXPECT_EQ(view->form()->RemoteAllSetTitleLabel->text(), QStringLiteral("OTHER-ALL SETS"));
    EXPECT_FALSE(view->ReflashOled());
}

TEST_F(RemoteOptions, ViewAllSetsTakesBackTheSetsOnlyAfterOk)
{
    tagRemoteAppConfigNode &profile = krita();
    makeLive(profile, 1);
    remotestate::SetDialMode(profile, 2);
    page->show();
    RemoteKeyAllSetsView *view = page->AllSetsView();

    whenModalOpens([view](QWidget *) {
        // The edit is made and then cancelled; it must reach neither the profile nor the working
        // copy shown at the next opening.
        emit view->Picker(4, 2)->NumberComboxChange(2, 2, 2, QStringLiteral("2||Command+Q|55:12"));
        view->form()->RemoteAllSetCancelBtn->click();
    });
    page->OptionMenuSelectedAction(QString(), 6);
    EXPECT_STRNE(profile.Sets[4].Keys[1].data, "2||Command+Q|55:12");

    QString pickerData;
    whenModalOpens([&](QWidget *) {
        // The picker is read before anything is edited, so the value shows whether the cancelled
        // edit survived in the view, which is the same object at both openings.
        pickerData = view->Picker(4, 2)->data();
        // The remote moves on while the dialog is open.
        remotestate::SetKeySet(profile, 3);
        remotestate::SetDialMode(profile, 4);
        emit view->Picker(1, 2)->NumberComboxChange(2, 2, 2, QStringLiteral("2||Command+Q|55:12"));
        // This button accepts the edits, while the Cancel button drops them. The working copy was
        // taken with set index 1 and dial mode 2, so copying it back whole would undo the move to
        // 3 and 4 made meanwhile. Just the sets may be taken back, as the checks on CurSet and wid
        // require.
        view->form()->RemoteAllSetCloseBtn->click();
    });
    page->OptionMenuSelectedAction(QString(), 6);
    EXPECT_NE(pickerData, QStringLiteral("2||Command+Q|55:12")) << "a new opening shows the stored profile";
    EXPECT_STREQ(profile.Sets[1].Keys[1].data, "2||Command+Q|55:12");
    EXPECT_EQ(profile.CurSet, 3);
    EXPECT_EQ(profile.wid, 4);
    EXPECT_TRUE(config().contains("Command+Q"));
}

// ------------------------------------------------------------ customize

TEST_F(RemoteOptions, TheCustomizeMenuReportsItsEntriesAndMarksTheState)
{
    RemoteCustomizeMenuList menu;
    EXPECT_EQ(menu.menu()->objectName(), QStringLiteral("RemoteCustomizeMenu"));
    EXPECT_EQ(menu.rotateMenu()->minimumWidth(), 160);
    EXPECT_EQ(menu.sleepMenu()->minimumWidth(), 168);
    QSignalSpy chosen(&menu, &RemoteCustomizeMenuList::MenuSelected);
    entry(menu.rotateMenu(), QString::fromUtf8("90°"))->trigger();
    // The leading spaces are part of the entry's text and are also reported by the signal, so they
    // have to match exactly.
    entry(menu.sleepMenu(), QStringLiteral("          60 mins"))->trigger();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0], (QList<QVariant>{QString::fromUtf8("90°"), 102}));
    EXPECT_EQ(chosen[1], (QList<QVariant>{QStringLiteral("          60 mins"), 302}));
    EXPECT_EQ(entries(menu.brightnessMenu()),
              (QStringList{"          Bright", "          Medium", "          Dim", "          Off"}));

    // A new menu hides none of the rotation marks; only after a rotation has been selected does a
    // single one remain. A caller therefore has to set the state before showing the menu.
    for (int id = 101; id <= 104; ++id)
        EXPECT_FALSE(menu.rotateCheckLabel(id)->isHidden());
    menu.CheckRemoteRotateSelected(103);
    for (int id = 101; id <= 104; ++id)
        EXPECT_EQ(menu.rotateCheckLabel(id)->isHidden(), id != 103) << id;
    menu.CheckSleepSelected(305);
    // An id that no entry has must be ignored. The choice of 305 made just before stays checked.
    menu.CheckSleepSelected(999);
    EXPECT_TRUE(menu.actionFor(305)->isChecked());
    EXPECT_FALSE(menu.actionFor(301)->isChecked());
}

TEST_F(RemoteOptions, TheCustomizeButtonOpensTheMenuWithTheRemotesState)
{
    remote->rotation = 2;
    remote->SleepTime = 60;
    page->move(0, 0);
    page->show();
    QStringList checked;
    // The flag starts true and is combined with each comparison, so one wrong mark among the four
    // is enough to leave it false.
    bool onlyHalfTurn = true;
    QRect at;
    whenModalOpens([&](QWidget *window) {
        at = window->geometry();
        auto *menu = qobject_cast<QMenu *>(window);
        // The list object is reached from the open menu by going up two parent widgets. This
        // relies on how RemoteCustomizeMenuList nests its menu; with another nesting the cast
        // gives nullptr and the loops below would dereference it.
        const auto *holder = qobject_cast<RemoteCustomizeMenuList *>(menu->parentWidget()->parentWidget());
        for (int id = 101; id <= 104; ++id)
            onlyHalfTurn = onlyHalfTurn && holder->rotateCheckLabel(id)->isHidden() == (id != 103);
        for (int id : {301, 302, 303, 304, 305, 501, 502, 503, 504})
            if (holder->actionFor(int16_t(id))->isChecked())
                checked << QString::number(id);
        window->close();
    });
    child<QPushButton>("RemoteCustomsizeButton")->click();
    // At the page's place, not the button's; a screen too narrow pushes it left.
    const QPoint wanted = page->mapToGlobal(QPoint(0, 0)) + QPoint(553, 51);
    const int screenRight = QGuiApplication::primaryScreen()->geometry().right();
    // QRect::right() is the last column inside the rectangle, hence the + 1. On a screen whose
    // right is 1439, a menu 200 wide can start no further right than 1440 - 200 = 1240; the
    // smaller of that and the wanted x applies.
    EXPECT_EQ(at.topLeft(), QPoint(std::min(wanted.x(), screenRight + 1 - at.width()), wanted.y()));
    EXPECT_TRUE(onlyHalfTurn);
    // A SleepTime of 60 marks entry 302, and 504 is the brightness the page starts with. The
    // rotation value 2 corresponds to entry 103, which is checked separately through its mark.
    EXPECT_EQ(checked, (QStringList{"302", "504"}));
}

TEST_F(RemoteOptions, SleepAndOrientationAreSentAndStored)
{
    page->RemoteCustomizeMenuSelectedAction(QString(), 303);
    ASSERT_EQ(sentBytes().size(), 1);
    // The fifth byte is the sleep time in minutes: hexadecimal 5A is 90, the same value that is
    // stored. Entry 305 sends and stores 0.
    EXPECT_TRUE(hexOf(sentBytes()[0]).startsWith(QStringLiteral("02 B4 08 01 5A")));
    EXPECT_EQ(remote->SleepTime, 90);
    // Clearing the recorded reports between steps lets the checks use index 0 for the newest one.
    driver.clear();
    page->RemoteCustomizeMenuSelectedAction(QString(), 305);
    EXPECT_TRUE(hexOf(sentBytes()[0]).startsWith(QStringLiteral("02 B4 08 01 00")));
    EXPECT_EQ(remote->SleepTime, 0);

    driver.clear();
    page->RemoteCustomizeMenuSelectedAction(QString(), 103);
    EXPECT_EQ(remote->rotation, 2);
    EXPECT_FALSE(child<QWidget>("RemoteHorDeviceView2")->isHidden());
    EXPECT_TRUE(child<QWidget>("RemoteHorDeviceView0")->isHidden());
    EXPECT_EQ(child<QWidget>("RemoteBatteryWidget")->pos(), QPoint(383, 78));
    ASSERT_EQ(sentBytes().size(), 1);
    // The report carries the stored rotation plus one: entry 103 stores 2 and sends 03.
    EXPECT_TRUE(hexOf(sentBytes()[0]).startsWith(QStringLiteral("02 B1 03")));

    // Without a device serving the remote the sleep time stays as it was.
    page->SetCurrentDeviceNum(-1);
    driver.clear();
    page->RemoteCustomizeMenuSelectedAction(QString(), 301);
    // Entry 301 has no effect, so the 0 stored by entry 305 above is still there. Storing the new
    // value without sending it would leave record and remote disagreeing.
    EXPECT_EQ(remote->SleepTime, 0);
    EXPECT_TRUE(sentBytes().isEmpty());
}

TEST_F(RemoteOptions, OffAsksUnlessToldNotToAndARefusalKeepsTheBrightness)
{
    page->show();
    answerWith("TitleMessageBox_cancel");
    page->RemoteCustomizeMenuSelectedAction(QString(), 501);
    EXPECT_TRUE(sentBytes().isEmpty());
    // The brightness mark must follow the answer, not the click: after the refusal it still names
    // 504 and nothing has been sent.
    EXPECT_EQ(page->GetOledBright(), 504);

    answerWith("MissAppContinuePushButton");
    page->RemoteCustomizeMenuSelectedAction(QString(), 501);
    ASSERT_EQ(sentBytes().size(), 1);
    // The last byte shown is the level, counted from entry 501: Off sends 00, and entry 504 sends
    // 03, as the reset test below shows.
    EXPECT_TRUE(hexOf(sentBytes()[0]).startsWith(QStringLiteral("02 B1 0A 01 00")));
    EXPECT_EQ(page->GetOledBright(), 501);

    QSettings().setValue(QStringLiteral("ShowOffKeyvaneScreen"), 2);
    // Another brightness is chosen first, so that turning the screen off is a real change again.
    // Its report is then cleared, and the single report counted afterwards belongs to Off.
    page->RemoteCustomizeMenuSelectedAction(QString(), 503);
    driver.clear();
    page->RemoteCustomizeMenuSelectedAction(QString(), 501);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(sentBytes().size(), 1);
    EXPECT_TRUE(hexOf(sentBytes()[0]).startsWith(QStringLiteral("02 B1 0A 01 00")));
    // The setting is stored outside the fixture's own objects, so it is removed here lest it
    // silence the question in whatever runs next.
    QSettings().remove(QStringLiteral("ShowOffKeyvaneScreen"));
}

TEST_F(RemoteOptions, RenameAndCopyGoToTheWindow)
{
    QSignalSpy asked(page.get(), &RemoteWidget::QStringAndIntSignals);
    page->RemoteCustomizeMenuSelectedAction(QString(), 2);
    ASSERT_EQ(asked.size(), 1);
    // The number in the signal tells the window which request it is: 100 for rename here, while
    // the confirmed copy in the next test sends 200.
    EXPECT_EQ(asked[0][1].toInt(), 100);
}

TEST_F(RemoteOptions, TheCopyDialogListsOtherRemotesOnceAndConfirms)
{
    // Records A, B, B, C; the page's remote is A.
    const char *const names[] = {"A", "B", "B", "C"};
    // The array holds plain pointers. The first belongs to the fixture, the other three to the
    // shared pointers in RemoteDataList, so they are valid only until those entries are removed at
    // the end of the test.
    tagRemote_XMLData *records[4] = {remote};
    for (int i = 1; i < 4; ++i) {
        auto other = std::make_shared<tagRemote_XMLData>();
        tablet->m_pDevicesXMLData->RemoteDataList.append(other);
        records[i] = other.get();
    }
    for (int i = 0; i < 4; ++i)
        putText(records[i]->name, sizeof records[i]->name, names[i]);
    page->SetRemoteWidgetName();

    CopyDeviceSettings dialog(page.get());
    dialog.EmumRemote(QStringLiteral("A"));
    // The remote's own name is left out and the repeated B is listed once. The first name left is
    // selected from the start, which is why OK is enabled without a click in the list.
    EXPECT_EQ(dialog.listedNames(), (QStringList{"B", "C"}));
    EXPECT_EQ(dialog.m_strSelectName, QStringLiteral("B"));
    EXPECT_TRUE(dialog.form()->CopyDeviceSettingsOKBtn->isEnabled());
    dialog.form()->CopyDeviceSettingsOKBtn->click();
    // The first OK copies nothing: it turns to the confirmation page and shrinks the dialog.
    // Cancel on that page goes back to the list at its former size with the selection kept.
    EXPECT_EQ(dialog.form()->stackedWidget->currentIndex(), 1);
    EXPECT_EQ(dialog.size(), QSize(502, 360));
    EXPECT_EQ(dialog.form()->TipstextEdit->toPlainText(),
              QStringLiteral("Are you sure you want to replace \"A\" with \"B\" settings?\n\n"
                             "This will overwrite previously saved settings."));
    dialog.form()->CopyDeviceSettingsCancelBtn_2->click();
    EXPECT_EQ(dialog.size(), QSize(502, 468));
    EXPECT_EQ(dialog.m_strSelectName, QStringLiteral("B"));

    CopyDeviceSettings none(page.get());
    none.EmumRemote(QStringLiteral("B"));
    EXPECT_EQ(none.listedNames(), (QStringList{"A", "C"}));

    // Through the page: C picked, COPY, Overwrite.
    page->show();
    whenModalOpens([](QWidget *window) {
        auto *d = qobject_cast<CopyDeviceSettings *>(window);
        auto *list = d->form()->listView;
        // Row 1 of the list B, C is C. The clicked signal is emitted by hand because no pointer
        // event is produced here; it replaces the preselected B.
        emit list->clicked(list->model()->index(1, 0));
        d->form()->CopyDeviceSettingsOKBtn->click();
        d->form()->CopyDeviceSettingsOverwriteBtn->click();
    });
    QSignalSpy asked(page.get(), &RemoteWidget::QStringAndIntSignals);
    page->RemoteCustomizeMenuSelectedAction(QString(), 4);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toString(), QStringLiteral("C"));
    EXPECT_EQ(asked[0][1].toInt(), 200);
    // The three added records are taken off again, so the list ends with just the entries it had
    // before the test.
    for (int i = 1; i < 4; ++i)
        tablet->m_pDevicesXMLData->RemoteDataList.removeLast();
}

// ------------------------------------------------------------ reset

TEST_F(RemoteOptions, ResetWithoutMakerDefaultRestoresAndMakesTheProfileLive)
{
    tagRemoteAppConfigNode &profile = krita();
    // Two sets that are not adjacent get a flag, a name and a changed key, so a reset that handled
    // just the shown set, C, would be noticed.
    for (int s : {1, 3}) {
        profile.Sets[s].enable = true;
        putText(profile.Sets[s].name, sizeof profile.Sets[s].name, "Named");
        setKey(profile.Sets[s].Keys[2], 2, 2, "2||Command+Z|55:6");
    }
    remotestate::SetKeySet(profile, 2);
    remote->SleepTime = 60;
    remote->rotation = 2;
    // Sleep time, rotation and brightness are all moved away from their defaults first. Choosing
    // the brightness sends a report, which the clear below discards so that the list starts with
    // the reset's own.
    page->RemoteCustomizeMenuSelectedAction(QString(), 502);
    select(2);
    driver.clear();

    page->ResetRemoteCurAppSetting();
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(profile.Sets[s].enable, s == 0) << s;
        EXPECT_EQ(profile.Sets[s].name[0], 0) << s;
        expectDefaultKeys(profile.Sets[s]);
        // With its name cleared, a tab falls back to the letter of its set: index 3 gives 'A' + 3,
        // so "Set D".
        EXPECT_EQ(tabText(s), QStringLiteral("Set %1").arg(QChar('A' + s)));
    }
    EXPECT_EQ(profile.CurSet, 0);
    EXPECT_EQ(page->GetCurTab(), 0);
    // The profile was never made live by the test, so this pointer shows that the reset itself did
    // it.
    EXPECT_EQ(tablet->m_pRemoteAppConfig.load(), &profile);
    const RemoteWidget::CustomizeMarks marks = page->GetCustomizeMarks();
    EXPECT_EQ(marks.orientation, 101);
    EXPECT_EQ(marks.sleep, 305);
    EXPECT_EQ(marks.brightness, 504);

    const QList<QByteArray> bytes = sentBytes();
    ASSERT_GE(bytes.size(), 3 + 11);
    // The remote's own settings go out first, in the order sleep, rotation, brightness. The
    // display reports follow, so describeRemoteReports is given the list from the fourth report
    // on.
    EXPECT_TRUE(hexOf(bytes[0]).startsWith(QStringLiteral("02 B4 08 01 00")));
    EXPECT_TRUE(hexOf(bytes[1]).startsWith(QStringLiteral("02 B1 01")));
    EXPECT_TRUE(hexOf(bytes[2]).startsWith(QStringLiteral("02 B1 0A 01 03")));
    const QStringList s = describeRemoteReports(bytes.mid(3));
    ASSERT_EQ(s.size(), 11);
    EXPECT_TRUE(s[0].startsWith(QStringLiteral("colour")));
    EXPECT_EQ(s[1], QStringLiteral("text 5 1 'Krita'"));
    EXPECT_EQ(s[2], QStringLiteral("text 6 1 '-Set A'"));
    // The loaded record is kept in a variable because storedKrita returns a reference into it that
    // is used in several checks.
    const auto stored = reloaded();
    EXPECT_FALSE(storedKrita(stored).Sets[3].enable);
    EXPECT_EQ(storedKrita(stored).Sets[3].name[0], 0);
    expectDefaultKeys(storedKrita(stored).Sets[3]);
}

TEST_F(RemoteOptions, ResetWithMakerDefaultTakesItsFlagsNamesAndSetA)
{
    page->OnSelectAppItem(kPhotoshop, 2, false);
    tagRemoteAppConfigNode *profile = page->GetCurAppConfig();
    auto defaults = std::make_unique<tagRemoteAppConfigNode>();
    ASSERT_TRUE(page->GetDefalutRemoteAppConfig(defaults.get()));
    // Key 13 is altered in sets A and C to expose that they are treated differently: set A is
    // taken over whole from the maker default, while in set C just keys 1 to 8 are replaced, so 98
    // must remain.
    profile->Sets[0].Keys[12].Actid = 99;
    profile->Sets[2].Keys[12].Actid = 98;
    page->ResetRemoteCurAppSetting();
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(profile->Sets[s].enable, defaults->Sets[s].enable) << s;
        EXPECT_STREQ(profile->Sets[s].name, defaults->Sets[s].name) << s;
        EXPECT_STREQ(profile->Sets[s].Keys[7].data, defaults->Sets[s].Keys[7].data) << s;
    }
    EXPECT_EQ(profile->Sets[0].Keys[12].Actid, defaults->Sets[0].Keys[12].Actid);
    EXPECT_EQ(profile->Sets[2].Keys[12].Actid, 98) << "keys 9..20 of sets B..E stay";
    EXPECT_EQ(profile->wid, defaults->wid);
}

TEST_F(RemoteOptions, ResetRemoteAsksFirst)
{
    // The enabled set D serves as a witness: it is still enabled after the refusal and disabled
    // once the reset has really run.
    krita().Sets[3].enable = true;
    page->show();
    answerWith("ApplyAPP_cancel");
    child<QPushButton>("RemoteRestoreBtn")->click();
    EXPECT_TRUE(page->GetCurAppConfig()->Sets[3].enable);
    answerWith("ApplyAPP_ok");
    child<QPushButton>("RemoteRestoreBtn")->click();
    EXPECT_FALSE(page->GetCurAppConfig()->Sets[3].enable);
}

// ------------------------------------------------------------ name and import

TEST_F(RemoteOptions, ThePencilEditsTheDisplayNameInOneKeptDialog)
{
    krita();
    page->show();
    QString startName;
    whenModalOpens([&](QWidget *window) {
        auto *dialog = qobject_cast<EditAppDialog *>(window);
        startName = dialog->findChild<QLineEdit *>()->text();
        dialog->findChild<QLineEdit *>()->setText(QStringLiteral("Painting"));
        dialog->findChild<QTextEdit *>()->setPlainText(QStringLiteral("brushes"));
        dialog->findChild<QPushButton *>(QStringLiteral("edit_app_pushButton_ok"))->click();
    });
    QSignalSpy announced(page.get(), &RemoteWidget::QStringAndIntSignals);
    child<QPushButton>("pushButton_editApp_remote")->click();
    // The edit field opens with the application's name as long as no entry is stored for it. On
    // the second opening it must hold "Painting", the name stored by the first.
    EXPECT_EQ(startName, QStringLiteral("Krita"));
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(CGlobalData::EditAppMap.value(kKrita).Name, QStringLiteral("Painting"));
    EXPECT_EQ(CGlobalData::EditAppMap.value(kKrita).Notes, QStringLiteral("brushes"));
    EXPECT_EQ(child<QLabel>("RemoteAPPNameLabel")->text(), QStringLiteral("Painting"));

    // Kept: the second opening shows the stored entry; Cancel announces nothing.
    whenModalOpens([&](QWidget *window) {
        startName = window->findChild<QLineEdit *>()->text();
        window->findChild<QPushButton *>(QStringLiteral("edit_app_pushButton_cancel"))->click();
    });
    child<QPushButton>("pushButton_editApp_remote")->click();
    EXPECT_EQ(startName, QStringLiteral("Painting"));
    EXPECT_EQ(announced.size(), 1);
    // EditAppMap is global and outlives the fixture, so an entry left here would change the name
    // other tests see for Krita.
    CGlobalData::EditAppMap.remove(kKrita);
}

TEST_F(RemoteOptions, AnImportedProfileIsShownThenSentAndSaved)
{
    tagRemoteAppConfigNode &profile = krita();
    // The global pointer is lent the fixture's store for the import and set back to nullptr at the
    // end, because the store does not outlive the fixture.
    CGlobalData::g_pxmlHelp = store.get();
    const QString file = folder + QStringLiteral("/import.xml");
    // The values wid 9 and color 12 are not taken as they stand: the checks below expect them to
    // arrive as 1 and 7, whereas the set's name and key are taken from the file.
    writeFile(file, "<RemoteExportApp><App><R wid=\"9\"><M id=\"1\" color=\"12\" orderid=\"1\" colorbright=\"2\" "
                    "speed=\"3\" enable=\"1\" name=\"Scroll\"/></R><K><Set id=\"0\" enable=\"1\" name=\"Imported\">"
                    "<Item id=\"2\" Actid=\"2\">2||Command+Z|55:6</Item></Set></K></App></RemoteExportApp>");
    QStringList order;
    whenModalOpens([&](QWidget *window) {
        // The number of reports sent so far is noted at the moment the message is open. "message
        // 0" proves that the user sees the message before anything goes to the remote; sending
        // first would give a higher number.
        order << QStringLiteral("message %1").arg(sentBytes().size());
        window->findChild<QPushButton *>(QStringLiteral("ApplyAPP_ok"))->click();
    });
    page->onSaveSignalRemoteAppConfig(file);
    EXPECT_EQ(order, QStringList{"message 0"});
    EXPECT_EQ(profile.wid, 1);
    EXPECT_EQ(profile.Rings[0].color, 7);
    EXPECT_STREQ(profile.Sets[0].name, "Imported");
    // The import also makes the profile live on the device, which is why display reports follow
    // although the test never called makeLive.
    EXPECT_EQ(tablet->m_pRemoteAppConfig.load(), &profile);
    const QStringList s = sent();
    ASSERT_FALSE(s.isEmpty());
    EXPECT_TRUE(s[0].startsWith(QStringLiteral("colour")));
    EXPECT_TRUE(s.contains(QStringLiteral("text 0 1 'Undo'")) || s.join(' ').contains(QStringLiteral("text 0 1")));
    EXPECT_TRUE(config().contains("Imported"));

    // A malformed file changes and shows nothing.
    driver.clear();
    const QByteArray before = config();
    // The elements are never closed, so parsing fails. The import must stop before it touches the
    // profile, opens a message, sends a report or writes the config, and each of these is checked.
    writeFile(file, "<RemoteExportApp><App>");
    page->onSaveSignalRemoteAppConfig(file);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_STREQ(profile.Sets[0].name, "Imported");
    EXPECT_TRUE(sentBytes().isEmpty());
    EXPECT_EQ(config(), before);
    CGlobalData::g_pxmlHelp = nullptr;
}
