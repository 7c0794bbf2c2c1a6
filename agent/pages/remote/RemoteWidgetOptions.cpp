// The remote page's menus and what their entries do: the key-set options
// under "Options", the remote's own settings under "Customize", the reset
// of the shown profile and the remote, the application's display name and
// the import of a remote profile file.

#include "RemoteWidget.h"
#include "platform/LogCategories.h"
#include "ui_RemoteWidget.h"

#include "CopyDeviceSettings.h"
#include "RemoteKeyAllSetsView.h"
#include "RemotePageMenus.h"
#include "RemotePageRules.h"
#include "agent/devicelink/CTablet.h"
#include "agent/pages/profiles/EditAppDialog.h"
#include "agent/store/AssignmentData.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "agent/widgets/ApplyToAllAPP.h"
#include "agent/widgets/ExportSuccessMessageBox.h"
#include "agent/widgets/LanguageText.h"
#include "agent/widgets/RenameControllerDialog.h"
#include "agent/widgets/TextWidgets.h"
#include "agent/widgets/TurningOffKeyvaneScreen.h"

#include <QDebug>
#include <QMenu>
#include <QMutexLocker>

#include <cstring>
#include <memory>

namespace quill {

namespace {
// A set name the rename dialog gives is at most this many characters.
constexpr int kSetNameLength = 12;
} // namespace

// Carries out the choices of the remote page's two menus, its reset button, the application name
// button and the profile import. Key-set changes follow one path: the shown profile is changed
// under RemoteMutex, the tabs and pickers are reloaded from it, and the profile is saved, with the
// remote's key labels sent again where the case calls for it. Defaults come from the maker's
// profile if there is one, else from the remote's record. Menus and dialogs run modally and are
// closed by DeleteWidget, mostly with the lock released.
void RemoteWidget::SetDefaultKeys(tagRemoteKeySet &set) const
{
    for (int k = 0; k < kKeys; ++k) {
        // m_pRemoteXml is not tested here, so callers must have done so. Only id, Actid and data
        // are written.
        const tagKeyItemNode &item = m_pRemoteXml->DefaultKeys[k];
        set.Keys[k].id = item.id;
        set.Keys[k].Actid = item.Actid;
        remotepage::copyText(set.Keys[k].data, sizeof set.Keys[k].data,
                             assignment::readField(item.data, sizeof item.data));
    }
}

// sets must have room for kRemoteSetCount entries. They are filled in either case; the result only
// tells whether they came from the maker's profile.
bool RemoteWidget::DefaultSets(tagRemoteKeySet *sets) const
{
    auto defaults = std::make_unique<tagRemoteAppConfigNode>();
    if (GetDefalutRemoteAppConfig(defaults.get())) {
        for (int s = 0; s < kRemoteSetCount; ++s)
            sets[s] = defaults->Sets[s];
        return true;
    }
    for (int s = 0; s < kRemoteSetCount; ++s) {
        sets[s] = tagRemoteKeySet();
        // All sets are enabled in this fallback, while actions 9 and the full reset enable only
        // the first one.
        sets[s].enable = true;
        SetDefaultKeys(sets[s]);
    }
    return false;
}

// ------------------------------------------------------------ key-set options

void RemoteWidget::CustomTabButtonOption()
{
    // The tab buttons hold the names as displayed, so the menu lists the same words as the page.
    QString names[kRemoteSetCount];
    for (int s = 0; s < kRemoteSetCount; ++s)
        names[s] = m_pTabButton[s]->text();
    auto *menu = new RemoteOptionMenuList(m_iCurTab, names);
    // With a direct connection the chosen action runs to its end inside the menu's signal, dialogs
    // included, while the menu object still exists. The delete below comes only after exec has
    // returned.
    connect(menu, &RemoteOptionMenuList::MenuSelected, this, &RemoteWidget::OptionMenuSelectedAction,
            Qt::DirectConnection);
    menu->SetMutMenuShow(m_bTabEnable[m_iCurTab]);
    // Closing the menu ends its exec, so a page that is going away does not stay stuck in it.
    connect(this, &RemoteWidget::DeleteWidget, menu->menu(), &QMenu::close);
    menu->menu()->exec(mapToGlobal(QPoint(0, 0)) + QPoint(498, 345));
    delete menu;
}

void RemoteWidget::OptionMenuSelectedAction(QString /*str*/, int iActionID)
{
    if (!m_pCurAppConfig || !m_pRemoteXml || m_iCurTab < 0 || m_iCurTab >= kRemoteSetCount)
        return;
    // The tab is kept in a local because dialogs opened below run their own event loop, during
    // which m_iCurTab could change.
    const int tab = m_iCurTab;
    switch (iActionID) {
    case 1:
    case 2:
        // Nothing is changed here: the receiver of the signal does the copy (1) or the paste (2)
        // for this tab.
        emit CopyAndPasteFun(iActionID == 1, tab);
        return;
    case 3:
    case 4: {
        // Action 3 turns the set off and 4 turns it on. The flag is written first, so that the
        // reload and the save below work with the new state.
        const bool enable = iActionID == 4;
        {
            QMutexLocker lock(&CGlobalData::RemoteMutex);
            m_pCurAppConfig->Sets[tab].enable = enable;
        }
        SetToolButtonEnable(tab, enable);
        OnSelectTabButton(tab);
        SaveShownProfile();
        return;
    }
    // Puts one set's keys and name back to the defaults. Its enable flag is left as it is.
    case 5: {
        auto defaults = std::make_unique<tagRemoteAppConfigNode>();
        const bool found = GetDefalutRemoteAppConfig(defaults.get());
        {
            QMutexLocker lock(&CGlobalData::RemoteMutex);
            tagRemoteKeySet &set = m_pCurAppConfig->Sets[tab];
            if (found) {
                for (int k = 0; k < kKeys; ++k)
                    set.Keys[k] = defaults->Sets[tab].Keys[k];
                std::memcpy(set.name, defaults->Sets[tab].name, sizeof set.name);
            } else {
                SetDefaultKeys(set);
                // The record has default keys but no set names, so the name is emptied.
                std::memset(set.name, 0, sizeof set.name);
            }
        }
        SetKeyTabEnable();
        OnSelectTabButton(tab);
        SaveShownProfile();
        // The remote's key labels are sent again only if the set that was reset is the profile's
        // current one; a change to another set is not on display.
        if (tab == remotestate::KeySet(*m_pCurAppConfig))
            ReFlashOLEDForReset();
        return;
    }
    case 6: {
        // This array must outlive exec, because the dialog is handed a pointer to it.
        auto defaults = std::make_unique<tagRemoteKeySet[]>(kRemoteSetCount);
        DefaultSets(defaults.get());
        {
            QMutexLocker lock(&CGlobalData::RemoteMutex);
            m_pAllSetsView->LoadAppConfigForUI(m_pCurAppConfig, defaults.get());
        }
        m_pAllSetsView->ShowDialogInCenter();
        if (m_pAllSetsView->exec() != QDialog::Accepted)
            return;
        {
            // Only the five key sets come back: the remote may have moved
            // the live set or the dial mode while the dialog was open.
            QMutexLocker lock(&CGlobalData::RemoteMutex);
            for (int s = 0; s < kRemoteSetCount; ++s)
                m_pCurAppConfig->Sets[s] = m_pAllSetsView->m_pWorkConfig->Sets[s];
        }
        OnSelectTabButton(m_iCurTab);
        // The dialog itself reports whether its edits call for sending the key labels again.
        if (m_pAllSetsView->ReflashOled())
            ReFlashOLEDForReset();
        SaveShownProfile();
        return;
    }
    case 7: {
        auto *dialog = new RenameControllerDialog(this, true);
        connect(this, &RemoteWidget::DeleteWidget, dialog, &QDialog::close);
        dialog->LoadName(m_pTabButton[tab]->text());
        dialog->ShowDialogInCenter();
        if (dialog->exec() == QDialog::Accepted) {
            // The name is cut before it goes to both the button and the profile, so the two agree.
            const QString name = dialog->GetControllerName().left(kSetNameLength);
            m_pTabButton[tab]->setText(name);
            {
                QMutexLocker lock(&CGlobalData::RemoteMutex);
                tagRemoteKeySet &set = m_pCurAppConfig->Sets[tab];
                // copyText gets the size of the field, which bounds what is written into the fixed
                // name array.
                remotepage::copyText(set.name, sizeof set.name, name);
            }
            SaveShownProfile();
        }
        delete dialog;
        return;
    }
    case 81:
    case 82:
    case 83:
    case 84:
    case 85: {
        // Actions 81 to 85 name the source set: 83 gives 2, and the keys of set 2 go to sets 0, 1,
        // 3 and 4. Names and enable flags of the targets stay.
        const int source = iActionID - 81;
        {
            QMutexLocker lock(&CGlobalData::RemoteMutex);
            for (int s = 0; s < kRemoteSetCount; ++s) {
                if (s == source)
                    continue;
                for (int k = 0; k < kKeys; ++k)
                    m_pCurAppConfig->Sets[s].Keys[k] = m_pCurAppConfig->Sets[source].Keys[k];
            }
        }
        SetKeyTabEnable();
        OnSelectTabButton(m_iCurTab);
        SaveShownProfile();
        // The source set's own keys have not changed, so labels are sent only when another set is
        // current. With source 2 and current set 0 they are sent; with current set 2 they are not.
        if (source != remotestate::KeySet(*m_pCurAppConfig))
            ReFlashOLEDForReset();
        return;
    }
    case 9: {
        auto *box = new ApplyToAllAPP(this);
        box->InitLanguageUI(2, QString());
        connect(this, &RemoteWidget::DeleteWidget, box, &QDialog::close);
        box->ShowDialogInCenter();
        const int answer = box->exec();
        // The answer is already held in a local, so the box can go before the test, and both
        // outcomes free it.
        delete box;
        if (answer != QDialog::Accepted)
            return;
        auto defaults = std::make_unique<tagRemoteAppConfigNode>();
        const bool found = GetDefalutRemoteAppConfig(defaults.get());
        {
            QMutexLocker lock(&CGlobalData::RemoteMutex);
            // Keys and enable flags of every set go back to the defaults. The names are kept here,
            // unlike in action 5 and in the full reset.
            for (int s = 0; s < kRemoteSetCount; ++s) {
                tagRemoteKeySet &set = m_pCurAppConfig->Sets[s];
                if (found) {
                    for (int k = 0; k < kKeys; ++k)
                        set.Keys[k] = defaults->Sets[s].Keys[k];
                    set.enable = defaults->Sets[s].enable;
                } else {
                    SetDefaultKeys(set);
                    set.enable = s == 0;
                }
            }
            // The current set moves to the first one under the same lock. Otherwise a reader could
            // find the current set pointing at one that has just been turned off.
            remotestate::SetKeySet(*m_pCurAppConfig, 0);
        }
        // The page follows to the first tab before the reloads, as the tab open until now may be
        // disabled.
        m_iCurTab = 0;
        SetKeyTabEnable();
        OnSelectTabButton(0);
        SaveShownProfile();
        ReFlashOLEDForReset();
        return;
    }
    default:
        return;
    }
}

// ------------------------------------------------------------ customize

void RemoteWidget::RemoteCustomsizeButton()
{
    const CustomizeMarks marks = GetCustomizeMarks();
    auto *menu = new RemoteCustomizeMenuList;
    menu->CheckRemoteRotateSelected(marks.orientation);
    menu->CheckSleepSelected(marks.sleep);
    menu->CheckSleepSelected(marks.brightness);
    connect(menu, &RemoteCustomizeMenuList::MenuSelected, this, &RemoteWidget::RemoteCustomizeMenuSelectedAction,
            Qt::DirectConnection);
    connect(this, &RemoteWidget::DeleteWidget, menu->menu(), &QMenu::close);
    menu->menu()->exec(mapToGlobal(QPoint(0, 0)) + QPoint(553, 51));
    delete menu;
}

void RemoteWidget::RemoteCustomizeMenuSelectedAction(QString /*str*/, int iActionID)
{
    qCDebug(lcAgent) << "RemoteCustomizeMenuSelectedAction" << iActionID;
    if (!m_pRemoteXml)
        return;
    // May be null. The orientation branch still updates the page then, while the sleep branch does
    // nothing at all.
    CTablet *device = ServingDevice();
    if (iActionID == 2) {
        emit QStringAndIntSignals(ui->RemoteNameLabel->text(), 100, m_pRemoteXml);
    } else if (iActionID == 4) {
        onCopyRemoteSettings();
    } else if (iActionID >= 101 && iActionID <= 104) {
        // The record counts orientations from 0 and the device call from 1: action 103 stores
        // rotation 2 and sends direction 3.
        m_pRemoteXml->rotation = int16_t(iActionID - 101);
        OnRemoteDeviceVerticalDisplay();
        if (device) {
            device->SetRemoteDirection(uint8_t(iActionID - 100), m_pRemoteXml->mac);
            device->SaveRemoteConfig(m_pRemoteXml, m_pCurAppConfig);
        }
    } else if (iActionID >= 301 && iActionID <= 305) {
        if (!device)
            return;
        // Steps of 30 minutes: 301 gives 30, 302 gives 60 and 304 gives 120. Action 305 would give
        // 150 by the formula, so it is set apart and gives 0.
        const short minutes = iActionID == 305 ? 0 : short((iActionID - 300) * 30);
        device->SetSleepTime(minutes, m_pRemoteXml->mac);
        m_pRemoteXml->SleepTime = minutes;
        device->SaveRemoteConfig(m_pRemoteXml, m_pCurAppConfig);
    } else if (iActionID >= 501 && iActionID <= 504) {
        SetOledBrightness(iActionID);
    }
}

void RemoteWidget::SetOledBrightness(int id)
{
    if (id < 501 || id > 504)
        return;
    // Only the lowest level brings up the notice, and not once the user has chosen to skip it.
    // Turning the notice down (result 0) leaves the present level in place.
    if (id == 501 && !TurningOffKeyvaneScreen::NotAskedAgain()) {
        TurningOffKeyvaneScreen notice(nullptr);
        notice.ShowDialogInCenter();
        if (notice.exec() == 0)
            return;
    }
    // The id is kept even without a serving device, so GetOledBright returns the last choice. The
    // device gets the level counted from 0: 501 sends 0 and 504 sends 3.
    m_iOledBright = id;
    if (CTablet *device = ServingDevice())
        device->SetOledBrightness(short(id - 501), m_pRemoteXml->mac);
}

void RemoteWidget::onCopyRemoteSettings()
{
    auto *dialog = new CopyDeviceSettings(this);
    connect(this, &RemoteWidget::DeleteWidget, dialog, &QDialog::close);
    dialog->EmumRemote(ui->RemoteNameLabel->text());
    dialog->ShowDialogInCenter();
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The name is copied out before the dialog that owns it is deleted.
    const QString chosen = dialog->m_strSelectName;
    delete dialog;
    // The slot travels inside the code, so slot 3 sends 203. The value 100 is used for customize
    // action 2, which passes the remote's present name.
    if (accepted && !chosen.isEmpty())
        emit QStringAndIntSignals(chosen, 200 + m_iDeviceNum, m_pRemoteXml);
}

// ------------------------------------------------------------ reset

void RemoteWidget::on_RemoteRestoreBtn_clicked()
{
    auto *box = new ApplyToAllAPP(this);
    box->InitLanguageUI(1, ui->RemoteNameLabel->text());
    connect(this, &RemoteWidget::DeleteWidget, box, &QDialog::close);
    box->ShowDialogInCenter();
    const int answer = box->exec();
    delete box;
    // The question is asked here because the reset itself asks nothing; a caller that uses the
    // reset directly skips it.
    if (answer == QDialog::Accepted)
        ResetRemoteCurAppSetting();
}

// Resets in a fixed order: the profile in memory, the live pointer, the page, then the remote's
// own settings, and a single save close to the end. The page and the profile are reset even
// without a serving device, but then nothing is sent or saved.
void RemoteWidget::ResetRemoteCurAppSetting()
{
    if (!m_pCurAppConfig || !m_pRemoteXml)
        return;
    CTablet *device = ServingDevice();
    // The flag is raised before the first change and lowered once the settings have been sent. A
    // return added in between would leave it raised on the device object.
    if (device)
        device->SetResetFalg(true);
    auto defaults = std::make_unique<tagRemoteAppConfigNode>();
    const bool found = GetDefalutRemoteAppConfig(defaults.get());
    {
        QMutexLocker lock(&CGlobalData::RemoteMutex);
        tagRemoteAppConfigNode &shown = *m_pCurAppConfig;
        if (found) {
            for (int m = 0; m < kRemoteRingCount; ++m)
                shown.Rings[m] = defaults->Rings[m];
            remotestate::SetDialMode(shown, defaults->wid);
            // The first set is copied whole, including fields that the loop below does not touch.
            // The other sets get only keys, enable flag and name.
            shown.Sets[0] = defaults->Sets[0];
        } else {
            for (int m = 0; m < kRemoteRingCount; ++m)
                shown.Rings[m] = m_pRemoteXml->DefaultRings[m];
            remotestate::SetDialMode(shown, m_pRemoteXml->DefaultWid);
        }
        for (int s = 0; s < kRemoteSetCount; ++s) {
            tagRemoteKeySet &set = shown.Sets[s];
            if (found) {
                for (int k = 0; k < kKeys; ++k)
                    set.Keys[k] = defaults->Sets[s].Keys[k];
                set.enable = defaults->Sets[s].enable;
                std::memcpy(set.name, defaults->Sets[s].name, sizeof set.name);
            } else {
                SetDefaultKeys(set);
                set.enable = s == 0;
                std::memset(set.name, 0, sizeof set.name);
            }
        }
        remotestate::SetKeySet(shown, 0);
    }
    m_iCurTab = 0;
    // This makes the shown profile the live one. The device object takes the pointer, not a copy,
    // so the profile must stay alive as long as it is set there. It is done before the reloads, so
    // that LiveAppConfig already returns this profile.
    if (device)
        device->m_pRemoteAppConfig = m_pCurAppConfig;
    LoadConfigToDialClickSequence();
    SetKeyTabEnable();
    OnSelectTabButton(0);

    // These three values must match what is sent below: sleep 0, rotation 0 as direction 1, and
    // brightness 504 as level 3.
    m_pRemoteXml->SleepTime = 0;
    m_pRemoteXml->rotation = 0;
    m_iOledBright = 504;
    if (device) {
        device->SetSleepTime(0, m_pRemoteXml->mac);
        device->SetRemoteDirection(1, m_pRemoteXml->mac);
    }
    // Draws the picture from the rotation, so it has to come after the rotation is set to 0.
    OnRemoteDeviceVerticalDisplay();
    if (device) {
        device->SetOledBrightness(3, m_pRemoteXml->mac);
        device->SetResetFalg(false);
        // The save comes last among the device calls, when the record already holds the new sleep
        // time and rotation; an earlier save would store the old ones.
        device->SaveRemoteConfig(m_pRemoteXml, m_pCurAppConfig);
    }
    ReFlashOLEDForReset();
}

// ------------------------------------------------------------ application name and import

void RemoteWidget::onEditApplicationButtonClicked()
{
    qCDebug(lcAgent, "onEditApplicationButtonClicked");
    // Index 1, which is also the member's starting value, has no name to edit.
    if (m_iCurAppIndex == 1)
        return;
    // The dialog is built once and used again. Connecting on each click would call
    // onEditApplicationNameNotes several times for one edit.
    if (!m_pEditAppDialog) {
        m_pEditAppDialog = new EditAppDialog(this);
        connect(m_pEditAppDialog, &EditAppDialog::EditApplicationNameNotes, this,
                &RemoteWidget::onEditApplicationNameNotes);
        connect(this, &RemoteWidget::DeleteWidget, m_pEditAppDialog, &QDialog::close);
    }
    m_pEditAppDialog->ShowDialogInCenter();
    // The entry is used only before exec. The dialog's signal may lead to a change of the map,
    // after which the iterator could no longer be relied on.
    const auto entry = CGlobalData::EditAppMap.constFind(m_strCurAppPath);
    if (entry != CGlobalData::EditAppMap.constEnd())
        m_pEditAppDialog->SetDisplayName(remotepage::shortAppName(m_strCurAppPath), entry->Name, entry->Notes);
    else
        m_pEditAppDialog->SetDisplayName(ui->RemoteAPPNameLabel->text(), ui->RemoteAPPNameLabel->text(), QString());
    m_pEditAppDialog->exec();
}

void RemoteWidget::onSaveSignalRemoteAppConfig(QString path)
{
    XMLHelp *store = CGlobalData::g_pxmlHelp;
    if (!store || !m_pCurAppConfig || !m_pRemoteXml)
        return;
    // Read into a copy: a file that does not read leaves the shown profile
    // whole, and the worker never sees a half-read profile. The reader
    // brings dial modes, colours, levels, speeds and orders into range.
    auto imported = std::make_unique<tagRemoteAppConfigNode>();
    {
        // The copy starts from the shown profile, so anything the reader does not set keeps its
        // present value.
        QMutexLocker lock(&CGlobalData::RemoteMutex);
        *imported = *m_pCurAppConfig;
    }
    if (!store->ImportRemoteAPPConfig(imported.get(), path)) {
        qWarning() << "remote page: nothing imported from" << path;
        return;
    }
    {
        // The contents are replaced in place, so the profile keeps its address and pointers to it,
        // such as the device object's, stay valid.
        QMutexLocker lock(&CGlobalData::RemoteMutex);
        *m_pCurAppConfig = *imported;
    }
    ExportSuccessMessageBox box(this);
    box.SetEditText(languageText(QStringLiteral("Common.ImportSuccess"), QStringLiteral("Import successful.")));
    box.ShowDialogInCenter();
    box.exec();

    // The device is looked up only after the message box has closed, since the slot's device may
    // have changed while it was open.
    CTablet *device = ServingDevice();
    if (device)
        device->m_pRemoteAppConfig = m_pCurAppConfig;
    LoadConfigToDialClickSequence();
    SetKeyTabEnable();
    // The open tab is kept, unlike after a reset, which goes back to the first one.
    OnSelectTabButton(m_iCurTab);
    if (device)
        device->UpdateRemoteOLED(m_pCurAppConfig, m_pRemoteXml->mac);
    // This saves through the store directly and not through the device, so an import is written
    // even when no device serves the remote.
    store->SaveRemoteConfig(m_pRemoteXml, m_pCurAppConfig);
}

} // namespace quill
