// The settings window's side of the attached devices: their pages, left-list
// entries, home tiles and picker buttons as devices come and go, the home
// page, the action messages, the profiles that follow the front application
// and the reload after the system wakes.

#include "agent/shell/MainWindow.h"

#include "platform/LogCategories.h"
#include "ui_MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DataAction.h"
#include "agent/devicelink/DeviceArrival.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/devicelink/OketSystemBridge.h"
#include "agent/devicelink/RemoteProfileSend.h"
#include "agent/functions/pickers/RadialDialog.h"
#include "agent/pages/devices/ActionMessages.h"
#include "agent/pages/devices/AppSwitching.h"
#include "agent/pages/devices/CustomizeMenu.h"
#include "agent/pages/devices/DeviceEnumeration.h"
#include "agent/pages/devices/HomePenInfoWidget.h"
#include "agent/pages/display/JingXiMode.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/pages/display/PreferencesMapping.h"
#include "agent/pages/profiles/QAppItemWidget.h"
#include "agent/pages/remote/RemoteWidget.h"
#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"
#include "platform/Paths.h"
#include "agent/widgets/MenuCombox.h"
#include "agent/widgets/QPrefenceItemWidget.h"
#include "agent/widgets/TeskSettingQSlider.h"
#include "agent/widgets/WireHPMessage.h"
#include "common/Bytes.h"
#include "common/DeviceTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDebug>
#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>

#include <cstdio>
#include <cstring>

namespace quill {

using devicelink::MacDriverHandleClass;
using pages::SlotDevice;

namespace {

// Device pages stop at six: with the two pen cells that makes 8 home cells, as many as InitHomeUI
// lists tiles. The count is tested both on arrival and again when the page is built.
constexpr int kMaxDevicePages = 6;
// Upper bound on the '#' marks AddRemote appends while looking for a free name, so the search ends
// even when every candidate is taken.
constexpr int kMaxNameMarks = 20;

// The type's high nibble selects the family: 0x10 to 0x1F here, 0x20 to 0x2F in IsRemoteType.
// Connect and disconnect handling branch on these ranges, so a type outside them that is no pen
// display either is treated as neither pen device nor remote.
bool IsPenTabletType(int type)
{
    return type >= 0x10 && type <= 0x1F;
}

bool IsPenDeviceType(int type)
{
    return IsPenTabletType(type) || isPenDisplayClass(uint8_t(type));
}

bool IsRemoteType(int type)
{
    return type >= 0x20 && type <= 0x2F;
}

// The length is bounded by the field's size because these are fixed char arrays that may be filled
// to the last byte. A four-byte field holding "ABCD" without a terminator yields all four
// characters, and one holding "AB" and a zero yields two.
QString FieldText(const char *field, size_t size)
{
    return QString::fromUtf8(field, int(strnlen(field, size)));
}

// The device's stored name, as the window shows it.
QString StoredName(CTablet *device)
{
    tagTablet_XMLData *settings = device ? device->GetTabletXMLData() : nullptr;
    if (!settings)
        return QString();
    return CGlobalData::CustomNameText(FieldText(settings->Name, sizeof settings->Name));
}

QString FrontApplicationPath()
{
    bool unchanged = false;
    return devicelink::GetForegroundApp2(unchanged);
}

// Falls back to an English text when the language table has no entry, so the callers that pass the
// result to onSelectAppItem hand over a name and not an empty string.
QString GlobalSettingText()
{
    const QString text = CGlobalData::LanguageText(QStringLiteral("Common.GlobalSetting"));
    return text.isEmpty() ? QStringLiteral("Global Defaults Settings") : text;
}

// The first or second sub-device of `device` with this type and key.
tagDeviceInfo *ListedSubDevice(CTablet *device, int type, const QByteArray &key)
{
    if (!device)
        return nullptr;
    // Null entries and lists shorter than two are tolerated. Both sides are compared as Latin-1
    // bytes, so the match is exact and case-sensitive, and an empty key matches a sub-device whose
    // address field is empty.
    for (int n = 0; n < 2 && n < device->m_DeviceList.size(); ++n) {
        tagDeviceInfo *sub = device->m_DeviceList[n];
        if (sub && sub->DevType == type && FieldText(sub->MacAddr, sizeof sub->MacAddr).toLatin1() == key)
            return sub;
    }
    return nullptr;
}

// Looks the record up by address and answers -1 for a missing device, missing settings or no
// match. Callers must test for that before they index RemoteDataList.
int RemoteRecordIndex(CTablet *device, const QByteArray &key)
{
    if (!device || !device->m_pDevicesXMLData)
        return -1;
    const QList<RemoteDataPtr> &list = device->m_pDevicesXMLData->RemoteDataList;
    for (int i = 0; i < list.size(); ++i)
        if (list[i] && FieldText(list[i]->MacAddr, sizeof list[i]->MacAddr).toLatin1() == key)
            return i;
    return -1;
}

// This overload compares object identity, not the address. Two device objects, a cable's and a
// dongle's, can each hold their own record for the same remote, and the swap in
// onRemoteDeviceConnect has to find the exact record a page points to.
int RemoteRecordIndex(CTablet *device, const tagRemote_XMLData *record)
{
    if (!device || !device->m_pDevicesXMLData)
        return -1;
    const QList<RemoteDataPtr> &list = device->m_pDevicesXMLData->RemoteDataList;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].get() == record)
            return i;
    return -1;
}

} // namespace

// ---- The device table and enumeration --------------------------------------------

int MainWindow::EnumMacHidDevice()
{
    return pages::EnumerateDevices(*this);
}

// Goes through the same enumeration as the reload after wake, so devices come back by one route
// whether the driver restarted or the system slept.
void MainWindow::ReceiveDriverStarted()
{
    qCDebug(lcAgent, "the driver is back: its devices are listed again");
    EnumMacHidDevice();
}

int MainWindow::GetEmptyTabletArray()
{
    return devicelink::FreeTabletSlot();
}

// ---- Device pages ---------------------------------------------------------------

QString MainWindow::currentAppPath() const
{
    return ui->widget_apps->getSelectAppPath();
}

// The list's signals are blocked while the selection moves, so no selection handler runs on the
// half-made change. With click set, the page change then happens once through the explicit
// onClickListItem call; without it just the highlight moves.
void MainWindow::SelectHomeEntry(bool click)
{
    QListWidget *list = ui->listWidget_left;
    {
        const QSignalBlocker blocker(list);
        m_pHomeItem->setSelected(true);
        list->setCurrentItem(m_pHomeItem);
    }
    if (click)
        onClickListItem(m_pHomeItem);
}

// Brings the left list back in line with the tab shown after a device has gone. shownBefore is the
// page that was current before the removal; onDeviceDisconnect keeps it in a QPointer, so it
// arrives as null when that page was deleted and then cannot equal the tab now shown, which leads
// to Home.
void MainWindow::MarkEntryOfPageShown(QWidget *shownBefore)
{
    QListWidget *list = ui->listWidget_left;
    QWidget *shown = ui->tabWidget->currentWidget();
    QListWidgetItem *entry = shown ? m_itemPages.key(shown, nullptr) : nullptr;
    // A page whose tab went leaves its neighbour's tab shown, which no one
    // chose: Home is shown instead.
    const bool kept = shown == shownBefore || shown == ui->tab_home;
    // An entry that is missing, belongs to no list or is hidden cannot be highlighted, so these
    // cases also end at Home.
    if (!kept || !entry || entry->listWidget() != list || entry->isHidden()) {
        SelectHomeEntry(true);
        return;
    }
    const QSignalBlocker blocker(list);
    entry->setSelected(true);
    list->setCurrentItem(entry);
}

// One index serves the page list, the home cells and the picker buttons, because device pages come
// first in each of them. All three must lose the same position together, otherwise later buttons
// and tiles would point at the wrong page. An index outside the list, such as the -1 of a failed
// search, changes nothing.
void MainWindow::RemoveDevicePage(int index)
{
    if (index < 0 || index >= m_devices.m_devicePages.size())
        return;
    PentabletWidget *page = m_devices.m_devicePages.takeAt(index);
    // removeTab takes the page out of the tab widget without deleting it. The page stays valid as
    // a lookup key below and is deleted at the end.
    ui->tabWidget->removeTab(ui->tabWidget->indexOf(page));
    if (index < m_devices.m_homeCells.size())
        m_devices.m_homeCells.removeAt(index);
    QListWidgetItem *entry = m_itemPages.key(page, nullptr);
    // Without a mapping the entry is found by position: row 0 is Home, so page 2 has its entry in
    // row 3.
    if (!entry)
        entry = ui->listWidget_left->item(index + 1);
    if (entry) {
        // The mapping goes before the page and the entry are deleted, so m_itemPages is not left
        // with pointers to either. Deleting a QListWidgetItem also takes it out of its list.
        m_itemPages.remove(entry);
        ui->listWidget_left->removeItemWidget(entry);
    }
    ui->preference_items->doDeleteItem(index);
    UpdatePenWidgetTabBtn();
    delete page;
    delete entry;
}

// Searches the pages by sub-device, not by device object, so a device already shown through its
// dongle is found when its cable object arrives under another slot. Returns the page index, or -1.
// A null key is treated as an empty address.
int MainWindow::PenTabletExitItem(const char *key, short type)
{
    const QByteArray wanted(key ? key : "");
    for (int i = 0; i < m_devices.m_devicePages.size(); ++i) {
        CTablet *device = m_devices.m_devicePages[i]->GetWidgetTablet();
        if (tagDeviceInfo *sub = ListedSubDevice(device, type, wanted)) {
            qCDebug(lcAgent) << "PenTabletExitItem" << type << sub->DevType << wanted;
            return i;
        }
    }
    return -1;
}

// Decides whether an arriving device gets a page, replaces an existing one or is ignored, then has
// InsertTabletWidgetUI build the page. The current device is settled before the page is built,
// because InsertTabletWidgetUI compares against it for the firmware check.
void MainWindow::onPenTabletDeviceConnect(int slot, short type)
{
    qCDebug(lcAgent) << "onPenTabletDeviceConnect" << slot << type;
    if (m_worker.action)
        m_worker.action->ResetAction();
    CTablet *device = SlotDevice(slot);
    if (!device)
        return;

    if (device->m_bDongleFlag && (type == 0 || device->DeviceTypeCode() == kClassDongle)) {
        qCDebug(lcAgent) << "TeradiciConnect Dongle Connect" << device->DeviceTypeCode()
                         << (device->m_bDongleFlag ? "true" : "false") << (m_bNotShowWiredConMessage ? "true" : "false");
        // Shown after the arrival has returned: a removal or a wake while
        // the box runs may then delete the device object safely.
        if (!m_bNotShowWiredConMessage && !m_devices.m_bCableNoticeQueued) {
            m_devices.m_bCableNoticeQueued = true;
            QMetaObject::invokeMethod(this, &MainWindow::ShowCableNotice, Qt::QueuedConnection);
        }
        return;
    }

    // The same device seen through the dongle already has a page; it moves
    // to the cable when the cable's object arrives.
    int handover = -1;
    // Looks through at most two sub-devices and stops at the first that already has a page.
    // Sub-devices of another type are skipped, since the arrival is about one type.
    for (int n = 0; n < 2 && n < device->m_DeviceList.size() && handover < 0; ++n) {
        tagDeviceInfo *sub = device->m_DeviceList[n];
        if (!sub || sub->DevType != type)
            continue;
        const int index = PenTabletExitItem(sub->MacAddr, type);
        if (index < 0)
            continue;
        CTablet *owner = m_devices.m_devicePages[index]->GetWidgetTablet();
        // A handover needs a dongle as the page's owner and something other than a dongle
        // arriving. In the remaining cases the device is already shown and the arrival changes
        // nothing, so a second page for the same address is not made.
        if (!owner || !isDongleClass(owner->DeviceTypeCode()) || isDongleClass(device->DeviceTypeCode()))
            return;
        handover = index;
    }
    // A handover is exempt from the limit because it removes one page before it adds one: six
    // pages become five and then six again.
    if (handover < 0 && m_devices.m_devicePages.size() >= kMaxDevicePages) {
        qWarning() << "onPenTabletDeviceConnect: the window shows" << kMaxDevicePages
                   << "devices already; the device in slot" << slot << "gets no page";
        return;
    }

    // The first pen device becomes the current one. SetLeftWidgetTabletEnable does nothing on
    // enabling without a current device, so SetCurrentDevice has to come first.
    if (!CurrentDevice()) {
        SetCurrentDevice(device);
        // When precision mode is already open, the new device's mapping is switched to it too, so
        // that its settings agree with the frame on screen.
        if (m_devices.m_pJingXiMode) {
            if (tagTablet_XMLData *settings = device->GetTabletXMLData())
                changeMapping(*settings, [](tagTabletConfig &c, bool &) { c.PrecisionMode = 1; });
            m_devices.m_pJingXiMode->update();
        }
        SetLeftWidgetTabletEnable(true, type);
    }

    if (handover >= 0) {
        CTablet *owner = m_devices.m_devicePages[handover]->GetWidgetTablet();
        // If the dongle's object was current, the cable's object takes over before the old page
        // goes, and its mapping is sent under its own product id. The config is copied into a
        // local because the call takes a pointer to it.
        if (owner == CurrentDevice()) {
            SetCurrentDevice(device);
            if (tagTablet_XMLData *settings = device->GetTabletXMLData()) {
                tagTabletConfig config = readMapping(*settings).config;
                MacDriverHandleClass().SetConfigFileInformation(&config, device->m_nPid);
            }
        }
        // The old page has to go before the new one is inserted. Otherwise the device would be
        // listed twice, and with six pages the insertion would be refused.
        RemoveDevicePage(handover);
    }

    InsertTabletWidgetUI(slot, type);
    // For the current device the picker's first application item is selected, once
    // InsertTabletWidgetUI has added the button and refreshed the preferences.
    if (device == CurrentDevice())
        ui->preference_items->setSelectAppItem(0, true);
    if (device->DeviceTypeCode() == kClassSmallPenDisplay) {
        if (CheckChangeRemoteDefaultForQZ(2))
            UpdateUIForChangeDevices(true, 0);
        onSelectAppItem(GlobalSettingText(), 1);
    }
}

// Builds the tab, list entry, home tile and picker button of one device at matching positions. The
// checks come first and nothing is created before they pass, so a refused device leaves no partial
// set of these behind.
void MainWindow::InsertTabletWidgetUI(int slot, short type)
{
    qCDebug(lcAgent) << "InsertTabletWidgetUI" << slot << type;
    CTablet *device = SlotDevice(slot);
    if (!device)
        return;
    if (m_devices.m_devicePages.size() >= kMaxDevicePages) {
        qWarning() << "InsertTabletWidgetUI: no room for a seventh device page; slot" << slot << "is not shown";
        return;
    }
    tagTablet_XMLData *settings = device->GetTabletXMLData();
    if (!settings) {
        // Without settings the device has nothing to show; a picker button
        // without its page would shift every later button off its page.
        qWarning() << "InsertTabletWidgetUI: the device in slot" << slot << "has no settings; no page";
        return;
    }
    auto *page = new PentabletWidget(device, type, this);
    page->SetCurrentDeviceNum(slot);
    connect(page, &PentabletWidget::RenameApp, this, &MainWindow::onEditApplicationButtonClicked);
    connect(page, &PentabletWidget::RenamePenTablet, this, &MainWindow::onPushButtonEditDisplayNameClicked);

    // n is the number of pages before this one. Home holds row 0, so the third device (n = 2) goes
    // to row 3 and tab 3, after the earlier devices and ahead of the pen entries and remotes.
    const int n = m_devices.m_devicePages.size();
    const QString name = StoredName(device);
    auto *entry = new QListWidgetItem(name);
    entry->setToolTip(name);
    ui->listWidget_left->insertItem(n + 1, entry);
    const bool ownProgramInFront = IsCurFocusWinIsDriverUI();
    page->OnSelectAppItem(currentAppPath(), m_apps.m_nSelectedApp, ownProgramInFront);
    // The cell goes after the cells of the earlier devices and before those of pens and remotes.
    // qMin keeps the insert position valid if there are fewer cells than pages.
    m_devices.m_homeCells.insert(qMin(n, m_devices.m_homeCells.size()),
                       pages::SetHomeCellInfo(type, entry, name, pages::kDeviceCell,
                                              FieldText(device->m_DeviceAttributes.ConfigName,
                                                        sizeof device->m_DeviceAttributes.ConfigName)));
    ui->tabWidget->insertTab(n + 1, page, name);
    // The page must be in m_devicePages before ActionForAppChange runs below, because that method
    // collects its devices from this list and would pass the new one by.
    m_devices.m_devicePages.append(page);
    m_itemPages.insert(entry, page);
    // With the window's own program in front there is no foreign application whose profile
    // applies, so just the lights are refreshed. Otherwise the profile of the front application is
    // pushed at once, without waiting for the next application change.
    if (ownProgramInFront)
        page->UpdateTabletLEDLight();
    else
        ActionForAppChange(FrontApplicationPath());

    ui->preference_items->doAddItem(type);
    UpdateUIForChangeDevices(false, 0);
    UpdatePreferenceUI();
    UpdatePenWidgetTabBtn();
    if (m_devices.m_pJingXiMode) {
        changeMapping(*settings, [](tagTabletConfig &c, bool &) { c.PrecisionMode = 1; });
        m_devices.m_pJingXiMode->update();
    }
    // The sub-device is looked up by the address in the settings, since sleep time, battery and
    // brightness are requested per sub-device. Nothing is requested if the lookup fails or for pen
    // display types.
    tagDeviceInfo own;
    if (device->FindDevice(own, settings->MacAddr) && !isPenDisplayClass(uint8_t(type))) {
        device->GetSleepTime(own.mac);
        device->GetBatteryValue(own.mac);
        device->GetOledBrightness(own.mac);
    }
    if (device == CurrentDevice()) {
        const tagDeviceAttributes &a = device->m_DeviceAttributes;
        const QString sign = FieldText(a.ICVersion, sizeof a.ICVersion);
        const QString firmware = FieldText(a.ICData, sizeof a.ICData);
        // Firmware is checked for the current device alone. Types 0x11 and 0x14 are checked
        // unconditionally; the first group also needs a connection without the dongle flag and bit
        // 0x40 in byte 7 of DeviceType. For example, 0x41 in that byte passes and 0x01 does not.
        switch (type) {
        case 0x10: case 0x12: case 0x13: case 0x15: case 0x30: case 0x32:
            if (!device->m_bDongleFlag && (a.DeviceType[7] & 0x40)) {
                CheckFirmwareUpdate(sign, firmware);
                qCDebug(lcAgent) << "Support 0868 update";
            }
            break;
        case 0x11: case 0x14:
            CheckFirmwareUpdate(sign, firmware);
            break;
        default:
            break;
        }
    }
    RedrawHomePenInfoWidget();
}

// Runs from the event loop, queued by onPenTabletDeviceConnect. The queued flag is cleared first
// so that a later arrival can ask again, and the user's choice is tested again because it may have
// changed since the call was queued.
void MainWindow::ShowCableNotice()
{
    m_devices.m_bCableNoticeQueued = false;
    if (m_bNotShowWiredConMessage)
        return;
    if (!m_devices.m_pWireNotice)
        m_devices.m_pWireNotice = new WireHPMessage(this);
    emit cableNoticeOpened(m_devices.m_pWireNotice);
    // The "do not show again" choice is read just when exec returns 1, and before the box is
    // deleted. With another result the box is kept for the next notice and the choice is ignored.
    if (m_devices.m_pWireNotice->exec() == 1) {
        m_bNotShowWiredConMessage = m_devices.m_pWireNotice->bDonotShowAgain;
        delete m_devices.m_pWireNotice;
    }
}

// Switches the left list between having a pen device and having none. Disabling works without a
// current device; enabling needs one and otherwise just refreshes the preferences.
void MainWindow::SetLeftWidgetTabletEnable(bool enable, int type)
{
    QListWidget *list = ui->listWidget_left;
    if (!enable) {
        ui->preference_items->cleanAppItem();
        emit PenTabletChange();
        // A menu left open would change the pen settings of a device that is
        // gone; the next pen device gets menus of its own.
        for (CustomizeMenu *&menu : m_pens.m_pCustomizeMenus) {
            if (menu) {
                menu->close();
                menu->deleteLater();
                menu = nullptr;
            }
        }
        for (QListWidgetItem *pen : {m_pLargePenItem, m_pThinPenItem}) {
            // takeItem hands the entry back without deleting it. The two pen entries therefore
            // outlive the device and are inserted again when the next one arrives; a null
            // listWidget() marks them as taken out. The home cell goes first, while the entry
            // still identifies it.
            if (pen->listWidget()) {
                RemoveCellByItem(pen);
                list->takeItem(list->row(pen));
            }
        }
        m_pPreferencesItem->setHidden(true);
        // Remotes keep the list in use. It is disabled, and the divider hidden, just when no
        // remote page is left either.
        if (m_devices.m_remotePages.isEmpty()) {
            m_pDividerItem->setHidden(true);
            list->setEnabled(false);
        }
        onClickListItem(list->item(0));
    } else if (CurrentDevice()) {
        const int n = m_devices.m_devicePages.size();
        const int kinds[] = {pages::kLargePenCell, pages::kThinPenCell};
        QListWidgetItem *entries[] = {m_pLargePenItem, m_pThinPenItem};
        for (int k = 0; k < 2; ++k) {
            // An entry that is still in the list is left alone, so enabling twice makes neither a
            // second entry nor a second home cell.
            if (entries[k]->listWidget())
                continue;
            // Remotes stand directly above the divider, and the pen entries must come before them.
            // With Home, one remote and the divider in rows 0, 1 and 2, the large pen goes to row
            // 2 - 1 = 1; the divider is then in row 3, so the thin pen goes to row 2.
            list->insertItem(list->row(m_pDividerItem) - m_devices.m_remotePages.size(), entries[k]);
            m_devices.m_homeCells.insert(qMin(n, m_devices.m_homeCells.size()),
                               pages::SetHomeCellInfo(type, entries[k], QString(), kinds[k], QString()));
        }
        for (QListWidgetItem *e : {m_pLargePenItem, m_pThinPenItem, m_pPreferencesItem, m_pDividerItem})
            e->setHidden(false);
        list->setEnabled(true);
        SelectHomeEntry(true);
    }
    UpdatePreferenceUI();
}

// A remote is recognised by address, not by device object, so one that comes back through another
// connection keeps its page. A new address gets a page through AddRemote; a known one has its page
// moved to the arriving slot.
void MainWindow::onRemoteDeviceConnect(int slot, short type, REMOTEXMLDATA *record)
{
    if (!record)
        return;
    CheckChangeRemoteDefaultForQZ(2);
    CTablet *device = SlotDevice(slot);
    if (!device)
        return;
    const QByteArray key = FieldText(record->MacAddr, sizeof record->MacAddr).toLatin1();
    RemoteWidget *shown = nullptr;
    for (RemoteWidget *page : m_devices.m_remotePages) {
        tagRemote_XMLData *r = page->GetRemoteXmlData();
        if (r && FieldText(r->MacAddr, sizeof r->MacAddr).toLatin1() == key)
            shown = page;
    }
    qCDebug(lcAgent) << "onRemoteDeviceConnect" << slot << type << key << (shown ? "shown" : "new");
    if (!shown) {
        device->InitRemoteOLEDAndLed(record);
        AddRemote(record, false, slot);
        UpdateUIForChangeDevices(true, 0);
        RedrawHomePenInfoWidget();
    } else {
        // The page keeps its record; the arriving object takes it in place of
        // the one it just loaded, which goes to the object that held the
        // page's record. Other records of the arriving object stay its own.
        tagRemote_XMLData *kept = shown->GetRemoteXmlData();
        CTablet *holder = SlotDevice(shown->GetCurTabletID());
        const int incomingAt = RemoteRecordIndex(device, record);
        const int keptAt = RemoteRecordIndex(holder, kept);
        // Both records must be found and the two objects must differ. An index of -1 would read
        // outside the list, and within a single object there is nothing to exchange.
        if (incomingAt >= 0 && keptAt >= 0 && holder != device) {
            // Both lists change inside one WorkerHold scope. Example: slot 0 holds the page's
            // record and slot 2 arrives with a fresh one; afterwards slot 2 has the page's record
            // and slot 0 the fresh one, so the page's raw pointer stays valid and belongs to the
            // connected object.
            devicelink::WorkerHold hold;
            RemoteDataPtr incoming = device->m_pDevicesXMLData->RemoteDataList[incomingAt];
            device->m_pDevicesXMLData->RemoteDataList[incomingAt] = holder->m_pDevicesXMLData->RemoteDataList[keptAt];
            holder->m_pDevicesXMLData->RemoteDataList[keptAt] = incoming;
        }
        shown->SetCurrentDeviceNum(slot);
        if (IsCurFocusWinIsDriverUI())
            shown->UpdateRemoteOLEDText();
        else
            ActionForAppChange(FrontApplicationPath());
    }
    // record is still alive after the swap, since it has just moved to the other object's list, so
    // its mac can be read here in both branches.
    device->GetSleepTime(record->mac);
    device->GetBatteryValue(record->mac);
    device->GetOledBrightness(record->mac);
}

// Gives a remote a name, a page, a tab, a list entry and a home cell. The page stores the raw
// record pointer, so the record has to outlive it; onDeviceDisconnect therefore deletes the page
// before the record.
void MainWindow::AddRemote(tagRemote_XMLData *record, bool select, int slot)
{
    if (!record)
        return;
    QString name = FieldText(record->name, sizeof record->name);
    if (name.isEmpty()) {
        name = CGlobalData::LanguageText(QStringLiteral("Setting.item4"));
        if (name.isEmpty())
            name = QStringLiteral("My Keyvane");
    }
    // Compares with the records of the pages shown. The new record has no page yet, so its own
    // name does not count as taken.
    const auto taken = [this](const QString &candidate) {
        for (RemoteWidget *page : m_devices.m_remotePages) {
            tagRemote_XMLData *r = page->GetRemoteXmlData();
            if (r && FieldText(r->name, sizeof r->name) == candidate)
                return true;
        }
        return false;
    };
    // One mark is added per round until the name is free. With "My Keyvane" and "My Keyvane#"
    // shown, a third remote becomes "My Keyvane##".
    for (int marks = 0; marks < kMaxNameMarks && taken(name); ++marks)
        name += QLatin1Char('#');
    // The name goes back into the record so that the next remote is compared with the final form.
    // If it is still taken after 20 marks, the record keeps its old text while the tab and entry
    // show the marked one.
    if (!taken(name))
        putText(record->name, sizeof record->name, name.toUtf8().constData());

    auto *page = new RemoteWidget(record, this);
    page->SetCurrentDeviceNum(slot);
    connect(page, &RemoteWidget::QStringAndIntSignals, this, &MainWindow::onRemoteQStringAndIntSignal);
    connect(page, &RemoteWidget::CopyAndPasteFun, this, &MainWindow::onRemoteCopyAndPasteFun);
    ui->tabWidget->addTab(page, name);
    m_devices.m_remotePages.append(page);
    auto *entry = new QListWidgetItem(name);
    entry->setToolTip(name);
    QListWidget *list = ui->listWidget_left;
    // Inserting at the divider's row puts the entry directly above it, behind earlier remotes.
    // SetLeftWidgetTabletEnable relies on this when it counts back from the divider.
    list->insertItem(list->row(m_pDividerItem), entry);
    m_itemPages.insert(entry, page);
    m_devices.m_homeCells.append(pages::SetHomeCellInfo(record->DevType, entry, name, pages::kDeviceCell, QString()));
    m_pDividerItem->setHidden(false);
    list->setEnabled(true);
    if (select) {
        {
            const QSignalBlocker blocker(list);
            entry->setSelected(true);
            list->setCurrentItem(entry);
        }
        onClickListItem(entry);
    }
    // The page is already in m_remotePages here, which ActionForAppChange needs to reach the new
    // remote.
    if (IsCurFocusWinIsDriverUI())
        page->UpdateRemoteOLEDText();
    else
        ActionForAppChange(FrontApplicationPath());
}

// The device object must still be in its slot, because the method works from it and its records;
// ReloadDevices clears the slot afterwards for that reason. The pen branch may pass the page to
// another object that lists the same device, and the remote branch does the same with the record.
void MainWindow::onDeviceDisconnect(int slot, int type, const QString &key)
{
    CTablet *device = SlotDevice(slot);
    if (!device)
        return;
    QListWidget *list = ui->listWidget_left;
    // A QPointer becomes null when its widget is deleted, so the comparison at the end does not
    // work with the address of a page removed in between.
    const QPointer<QWidget> shownBefore = ui->tabWidget->currentWidget();
    const QByteArray wanted = key.toLatin1();
    if (IsPenDeviceType(type)) {
        if (isPenDisplayClass(uint8_t(type)))
            emit TskDisConnect();
        if (ui->btn_firmwareupdate->isVisible())
            ui->btn_firmwareupdate->hide();
        CheckChangeRemoteDefaultForQZ(1);
        int index = -1;
        for (int i = 0; i < m_devices.m_devicePages.size() && index < 0; ++i)
            if (m_devices.m_devicePages[i]->GetWidgetTablet() == device)
                index = i;
        // A device without a page leaves index at -1, which RemoveDevicePage ignores. hadPage
        // remembers the difference, so the current device is reassigned just when a shown one has
        // gone.
        const bool hadPage = index >= 0;
        RemoveDevicePage(index);
        // The last page is gone: precision mode closes and the current device is cleared before
        // the pen entries are taken out of the list. If the loop below finds the same device on
        // another object, it sets both up again.
        if (m_devices.m_devicePages.isEmpty()) {
            CloseJingxiMode();
            SetCurrentDevice(nullptr);
            SetLeftWidgetTabletEnable(false, type);
        }
        for (int s = 0; s < kUsedTabletSlots; ++s) {
            CTablet *other = CGlobalData::TabletArray[s];
            if (!other || s == slot)
                continue;
            // The first other occupied slot becomes current. The test then fails for later slots,
            // so a device in slot 1 is not replaced by one in slot 3.
            if (hadPage && device == CurrentDevice()) {
                SetCurrentDevice(other);
                emit PenTabletChange();
            }
            tagDeviceInfo *sub = ListedSubDevice(other, type, wanted);
            // A device that leaves its cable may still be listed by another object, such as its
            // dongle's. Its settings are loaded there before the page is built, because
            // InsertTabletWidgetUI refuses a device without settings.
            if (device->DeviceTypeCode() < kClassDongle && sub) {
                if (!CurrentDevice()) {
                    SetCurrentDevice(other);
                    SetLeftWidgetTabletEnable(true, type);
                }
                other->LoadXML(*sub);
                InsertTabletWidgetUI(s, short(type));
                if (other == CurrentDevice())
                    ui->preference_items->setSelectAppItem(0, true);
            }
        }
    } else if (IsRemoteType(type)) {
        const int at = RemoteRecordIndex(device, wanted);
        // With no record for this address nothing on screen belongs to the remote, so the method
        // leaves before the redraw.
        if (at < 0) {
            qCDebug(lcAgent, "no remote of this mac address: no remote settings to delete");
            return;
        }
        qCDebug(lcAgent, "the remote of this mac address: its settings are deleted");
        QList<RemoteDataPtr> &records = device->m_pDevicesXMLData->RemoteDataList;
        tagRemote_XMLData *record = records[at].get();
        RemoteWidget *page = nullptr;
        // Pages are matched by record pointer. A page whose record has moved to another object is
        // therefore not taken for this one.
        for (RemoteWidget *p : m_devices.m_remotePages)
            if (p->GetRemoteXmlData() == record)
                page = p;
        if (page && IsRemoteType(device->DeviceTypeCode())) {
            // The remote leaves its cable but stays paired to a dongle: the
            // dongle's object takes this record and the page stays.
            for (int s = 0; s < kUsedTabletSlots; ++s) {
                CTablet *other = CGlobalData::TabletArray[s];
                const int theirs = other && s != slot ? RemoteRecordIndex(other, wanted) : -1;
                if (theirs < 0)
                    continue;
                devicelink::WorkerHold hold;
                // takeAt removes the record from the leaving object and the assignment puts it in
                // place of the other object's copy. The page's pointer stays valid, and returning
                // here keeps its tab, entry and tile.
                other->m_pDevicesXMLData->RemoteDataList[theirs] = records.takeAt(at);
                page->SetCurrentDeviceNum(s);
                return;
            }
        }
        if (page) {
            QListWidgetItem *entry = m_itemPages.key(page, nullptr);
            m_devices.m_remotePages.removeAll(page);
            emit HideDialog();
            // Home is selected while the page still exists. Removing the current tab first would
            // bring up a neighbouring tab that nobody chose.
            if (ui->tabWidget->currentWidget() == page)
                SelectHomeEntry(true);
            // The cell, the item widget and the mapping are all found through the entry pointer,
            // so they go before the entry itself is deleted.
            if (entry) {
                RemoveCellByItem(entry);
                list->removeItemWidget(entry);
                m_itemPages.remove(entry);
                delete entry;
            }
            ui->tabWidget->removeTab(ui->tabWidget->indexOf(page));
            // The page has already left m_remotePages, so this test sees the state after the
            // removal. The divider and the list stay usable while another remote or a current pen
            // device remains.
            if (m_devices.m_remotePages.isEmpty() && !CurrentDevice()) {
                m_pDividerItem->setHidden(true);
                list->setEnabled(false);
            }
            if (m_devices.m_pCurRemotePage == page)
                m_devices.m_pCurRemotePage = nullptr;
            delete page;
            update();
        }
        // The record goes last, after the page that pointed into it. The worker is held while the
        // list changes.
        devicelink::WorkerHold hold;
        records.removeAt(at);
    }
    RedrawHomePenInfoWidget();
    MarkEntryOfPageShown(shownBefore);
    update();
}

// The flag selects one of two separate updates: the remote pages, or the pen pages' application
// name. A caller that needs both has to call twice.
void MainWindow::UpdateUIForChangeDevices(bool remotes, short)
{
    const QString path = currentAppPath();
    if (remotes) {
        const bool ownProgramInFront = IsCurFocusWinIsDriverUI();
        for (RemoteWidget *page : m_devices.m_remotePages) {
            page->OnSelectAppItem(path, m_apps.m_nSelectedApp, ownProgramInFront);
            page->SetRemoteWidgetName();
            page->OnRemoteChangeVerticalDisplay();
        }
        return;
    }
    if (!CurrentDevice() || !CurrentDevice()->GetTabletXMLData())
        return;
    UpdateTabletPENUIByAppChange();
    // The shown name is the path's last part without its last suffix: "/Applications/Draw 2.1.app"
    // gives "Draw 2.1". A text without slash or dot, such as the global setting's, stays whole,
    // and a non-empty name stored in EditAppMap takes precedence.
    QString name = path.section(QLatin1Char('/'), -1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.left(dot);
    const auto edited = CGlobalData::EditAppMap.constFind(path);
    if (edited != CGlobalData::EditAppMap.constEnd()) {
        const QString stored = edited->Name;
        if (!stored.isEmpty())
            name = stored;
    }
    m_devices.m_strCurAppName = name;
    ui->LargePenAPPNameLabel->setText(name);
    ui->ThinPenAPPNameLabel->setText(name);
    onDynamicUpdateEditBtnPosition();
}

// ---- The home page ----------------------------------------------------------------

void MainWindow::InitHomeUI()
{
    // The order counts: tile i shows cell i in RedrawHomePenInfoWidget and UpdateHomePenInfoCell.
    // Tiles start hidden until a redraw finds a cell for them.
    m_devices.m_homeTiles = {ui->widget_home_1, ui->widget_home_2, ui->widget_home_3, ui->widget_home_4,
                   ui->widget_home_5, ui->widget_home_6, ui->widget_home_7, ui->widget_home_8};
    for (HomePenInfoWidget *tile : m_devices.m_homeTiles) {
        tile->setWidgetVisible(false);
        connect(tile, &HomePenInfoWidget::ItemClicked, this, &MainWindow::onTurnHomeClickedWidget);
        connect(tile, &HomePenInfoWidget::ItemRenameClicked, this, &MainWindow::onHomeItemClickedRenameButton);
    }
    ui->stacked_top->setCurrentIndex(0);
    // The orientation menu turns the current pen display, also when a key's
    // rotate function steps it.
    connect(ui->comboBox_DisplaySwitch, &MenuCombox::MenuComboxActiveItem, this, &MainWindow::on_DisplaySwitchIndexChanged,
            Qt::UniqueConnection);
    // Without a version (no bundle to read it from) the form's text stays.
    const QString version = MacDriverHandleClass().GetDriverCurrentVersion();
    if (!version.isEmpty()) {
        m_strDriverVersion = version;
        ui->lab_version->setText(version);
    }
}

pages::tagHomeCellInfo MainWindow::SetHomeCellInfo(int type, QListWidgetItem *entry, QString name, int kind,
                                                   QString configName)
{
    return pages::SetHomeCellInfo(type, entry, name, kind, configName);
}

// Tiles follow the cells by index, so a cell removed in the middle moves later ones up: with cells
// A, B and C, losing B puts C on the second tile and hides the third. Cells past the eighth have
// no tile.
void MainWindow::RedrawHomePenInfoWidget()
{
    for (int i = 0; i < m_devices.m_homeTiles.size(); ++i) {
        HomePenInfoWidget *tile = m_devices.m_homeTiles[i];
        if (i >= m_devices.m_homeCells.size()) {
            tile->setWidgetVisible(false);
            continue;
        }
        const pages::tagHomeCellInfo &cell = m_devices.m_homeCells[i];
        tile->setItem(cell.item);
        tile->SetIsShowBattery(cell.bShowBattery);
        tile->SetBCustomTabletName(cell.bShowRenameButton);
        tile->SetIcon(cell.icon);
        tile->SetLabelTitle(cell.title);
        // UpdateHomePenInfoCell marks a cell as reported when a level arrives. A cell without that
        // mark passes no level on, so a missing reading is not shown as a real one.
        if (cell.bShowBattery && cell.batteryReported)
            tile->SetBatteryValue(cell.level, cell.charging);
        tile->setWidgetVisible(true);
    }
}

// Changes the stored cell as well as the tile, so the next redraw keeps the new title. A null
// entry ends the loop before its first round.
void MainWindow::UpdateHomePenInfoCell(QListWidgetItem *entry, QString title)
{
    for (int i = 0; entry && i < m_devices.m_homeCells.size() && i < m_devices.m_homeTiles.size(); ++i) {
        if (m_devices.m_homeCells[i].item != entry)
            continue;
        m_devices.m_homeCells[i].title = title;
        m_devices.m_homeTiles[i]->SetLabelTitle(title);
        return;
    }
}

void MainWindow::UpdateHomePenInfoCell(QListWidgetItem *entry, bool charging, int level)
{
    for (int i = 0; entry && i < m_devices.m_homeCells.size() && i < m_devices.m_homeTiles.size(); ++i) {
        if (m_devices.m_homeCells[i].item != entry)
            continue;
        // The values are stored with the cell and not just shown, because a redraw may assign the
        // cell to another tile and has to repeat the reading there.
        m_devices.m_homeCells[i].charging = charging ? 1 : 0;
        m_devices.m_homeCells[i].level = int16_t(level);
        m_devices.m_homeCells[i].batteryReported = true;
        m_devices.m_homeTiles[i]->SetBatteryValue(level, charging ? 1 : 0);
        return;
    }
}

bool MainWindow::RemoveCellByItem(QListWidgetItem *entry)
{
    return pages::RemoveCellByItem(m_devices.m_homeCells, entry);
}

void MainWindow::UpdateTabletBatteryDisplay(int level, int charging, int slot)
{
    CTablet *device = SlotDevice(slot);
    if (!device)
        return;
    // The reading goes to the page and the home tile of the device in this slot. If the page has
    // no list entry the lookup gives null, which UpdateHomePenInfoCell ignores.
    for (PentabletWidget *page : m_devices.m_devicePages) {
        if (page->GetWidgetTablet() != device)
            continue;
        page->SetBatteryValue(level, charging);
        UpdateHomePenInfoCell(m_itemPages.key(page, nullptr), charging != 0, level);
        return;
    }
}

void MainWindow::onTurnHomeClickedWidget(QListWidgetItem *entry)
{
    if (!entry)
        return;
    {
        const QSignalBlocker blocker(ui->listWidget_left);
        entry->setSelected(true);
        ui->listWidget_left->setCurrentItem(entry);
    }
    onClickListItem(entry);
}

// The central page change for the left list. It shows the entry's page, picks the matching top bar
// and, for device and remote entries, sets what later actions refer to. Methods that move the
// selection with signals blocked must call it themselves.
void MainWindow::onClickListItem(QListWidgetItem *entry)
{
    if (!entry)
        return;
    QListWidget *list = ui->listWidget_left;
    const int row = list->row(entry);
    // The large pen entry marks the border between devices and the rest. With two devices the rows
    // are Home 0, devices 1 and 2, large pen 3, thin pen 4, and remotes from 5. The value -1 means
    // the pen entries are not in the list.
    const int largePenRow = m_pLargePenItem->listWidget() ? list->row(m_pLargePenItem) : -1;
    if (QWidget *page = m_itemPages.value(entry))
        ui->tabWidget->setCurrentWidget(page);
    m_devices.m_bDeviceFollow = false;
    qCDebug(lcAgent) << "ID" << row;
    CTablet *current = CurrentDevice();
    if (entry == m_pHomeItem) {
        ui->stacked_top->setCurrentIndex(0);
    } else if (entry == m_pPreferencesItem) {
        // The page and its picker already follow the current device.
        ui->stacked_top->setCurrentIndex(2);
        ui->widget_mapping->UpdateUI();
        ui->DisplayNameLabel->setText(StoredName(current));
        m_devices.m_bDeviceFollow = true;
        const int type = current ? current->m_DeviceAttributes.TabletType : 0;
        if (type == kClassSmallPenDisplay) {
            ui->TeskDeviceSettingPicture->setStyleSheet(QStringLiteral(
                "border:0px;background:transparent;image:url(:/image/Res/TeskDeviceSettingPicture_QZ.png);"));
            ui->DisplayNameLabel->setStyleSheet(QStringLiteral("font-size: 26px;color: #000000;font-weight: bold;"));
        } else if (type == kClassLargePenDisplay) {
            ui->TeskDeviceSettingPicture->setStyleSheet(QStringLiteral(
                "border:0px;background:transparent;image:url(:/image/Res/TeskDeviceSettingPicture.png);"));
            ui->DisplayNameLabel->setStyleSheet(QStringLiteral("font-size: 26px;color: #f2f2f2;font-weight: bold;"));
        }
    } else {
        ui->stacked_top->setCurrentIndex(1);
        if (largePenRow < 0 || row < largePenRow) {
            auto *page = qobject_cast<PentabletWidget *>(m_itemPages.value(entry));
            // A failed cast gives null, which the list does not contain, so the page is
            // dereferenced just when it is a known device page. Choosing a device entry also makes
            // its device current.
            if (m_devices.m_devicePages.contains(page) && page->GetWidgetTablet())
                SetCurrentDevice(page->GetWidgetTablet());
        } else if (row == largePenRow || row == largePenRow + 1) {
            m_devices.m_bDeviceFollow = true;
        } else if (auto *page = qobject_cast<RemoteWidget *>(m_itemPages.value(entry))) {
            if (tagRemote_XMLData *record = page->GetRemoteXmlData()) {
                // The device that holds the remote gets the profile of the application selected in
                // the window, so what the page edits and what the object refers to agree.
                if (CTablet *holder = SlotDevice(page->GetCurTabletID()))
                    holder->m_pRemoteAppConfig = devicelink::RemoteProfileFor(*record, currentAppPath());
            }
            page->SetRemoteWidgetName();
            m_devices.m_pCurRemotePage = page;
        }
    }
    // Entries other than Home bring the window to the front. Home does not, because it is also
    // selected by the program itself when a device leaves, which should not push the window over
    // the user's work.
    if (row != 0) {
        showNormal();
        raise();
        activateWindow();
        MacDriverHandleClass().onShowWindow(this);
    }
}

// ---- Per-application switching -----------------------------------------------------

void MainWindow::ReceiceApplicationActiveName(const char *)
{
    bool unchanged = false;
    const QString path = devicelink::GetForegroundApp2(unchanged);
    if (m_devices.m_switchRule.Activated(path, unchanged, CGlobalData::g_Applist))
        ActionForAppChange(path);
}

// Collects its targets from the pages, so devices and remotes without a page get no profile.
// Remotes are passed with their slot, as one device object can hold several of them.
void MainWindow::ActionForAppChange(QString appPath)
{
    QList<CTablet *> devices;
    for (PentabletWidget *page : m_devices.m_devicePages)
        devices << page->GetWidgetTablet();
    QList<pages::RemoteTarget> remotes;
    for (RemoteWidget *page : m_devices.m_remotePages)
        remotes << pages::RemoteTarget{page->GetRemoteXmlData(), page->GetCurTabletID()};
    pages::PushApplicationProfiles(appPath, devices, remotes);
}

tagAppTabletConfigNode *MainWindow::GetTabletAppConfig(QString appPath, CTablet *device)
{
    return pages::GetTabletAppConfig(appPath, device);
}

// Uses the application selected in the window, unlike the other callers here, which pass the front
// application's path.
void MainWindow::PushSelectedApplicationOnFirstActivation()
{
    ActionForAppChange(currentAppPath());
}

// ---- Reload after wake -------------------------------------------------------------

void MainWindow::ReceviceWakeUpAppHandleNoti(int kind)
{
    qCDebug(lcAgent) << "ReceviceWakeUpAppHandleNoti:" << kind;
    if (kind == 1) {
        ReloadDevices();
        return;
    }
    m_screens.m_displaysAsleep = true;
    CloseTskYellowArea();
    m_screens.m_unionBeforeSleep = CGlobalData::ScreenArray[0];
    m_screens.m_afterWake = false;
}

// Tears down the devices slot by slot and then enumerates anew. Within a slot the order matters:
// the worker lets go first, then the pages close while the object is still in the array, and the
// object is deleted last.
void MainWindow::ReloadDevices()
{
    for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
        CTablet *device = CGlobalData::TabletArray[slot];
        if (!device)
            continue;
        // The type is read now because it is still needed for DongleConnect after the device has
        // been handed over for deletion.
        const uint8_t type = device->DeviceTypeCode();
        device->Leave();
        {
            devicelink::WorkerHold hold;
            devicelink::ForgetDeviceInWorker(device->m_pDevicesXMLData.get());
            devicelink::LetGoOfDeviceInWorker(slot);
        }
        while (!device->m_DeviceList.isEmpty() && device->m_pDevicesXMLData) {
            // The entry leaves the list before onDeviceDisconnect runs, and its type and address
            // are copied before it is deleted. A page may be passed to a later slot during this;
            // that slot's own turn then removes it.
            tagDeviceInfo *summary = device->m_DeviceList.takeFirst();
            const int subType = summary->DevType;
            const QString key = FieldText(summary->MacAddr, sizeof summary->MacAddr);
            delete summary;
            if (IsPenDeviceType(subType)) {
                // The pen settings are released after the first pen sub-device, so a second one of
                // the same object finds none and does not disconnect it again.
                if (device->m_pDevicesXMLData->pTabletData) {
                    onDeviceDisconnect(slot, subType, key);
                    devicelink::WorkerHold hold;
                    devicelink::FreeAfterRecord(std::move(device->m_pDevicesXMLData->pTabletData));
                }
            } else if (subType == kClassRemote || subType == kClassRemote2) {
                onDeviceDisconnect(slot, subType, key);
            }
        }
        // The connections are cut before the object is released, so signals sent during its
        // deletion no longer reach the window.
        QObject::disconnect(device, nullptr, signalContext(), nullptr);
        QObject::disconnect(device, nullptr, this, nullptr);
        {
            devicelink::WorkerHold hold;
            device->DelTablet();
            CGlobalData::TabletArray[slot] = nullptr;
        }
        devicelink::DeleteDeviceAfterRecord(device);
        if (type == kClassDongle)
            emit DongleConnect(false, slot);
    }
    if (m_profiles.m_pDiagnosis)
        m_profiles.m_pDiagnosis->ReflashDeviceItem();
    // The wake state is set before the enumeration, so that code running while devices arrive
    // already sees it. The sleep flag is cleared after the enumeration has returned.
    m_screens.m_afterWake = true;
    m_screens.m_wakeChangeCount = 0;
    EnumMacHidDevice();
    m_screens.m_displaysAsleep = false;

    bool unchanged = false;
    const QString path = devicelink::GetForegroundApp2(unchanged);
    // Item numbers are one higher than list indexes: an application at index 2 selects item 3. An
    // application without an entry selects the global settings.
    const int k = CGlobalData::g_Applist.indexOf(path);
    if (k >= 0) {
        qCDebug(lcAgent) << "ReloadDevices:" << path;
        onSelectAppItem(path, k + 1);
    } else {
        onSelectAppItem(GlobalSettingText(), 1);
    }
}

// ---- Action messages ---------------------------------------------------------------

void MainWindow::ReceivActionMsg(int slot, int id, int value)
{
    qCDebug(lcAgent) << "Function ReceivActionMsg:" << slot << "-" << id << "--" << value;
    CTablet *device = SlotDevice(slot);
    CTablet *current = CurrentDevice();
    MacDriverHandleClass link;
    switch (id) {
    case pages::kMsgColourMode:
        if (device && device == current)
            RgbAppliedBtnFunction(device, value, false);
        break;
    case pages::kMsgBrightness:
    case pages::kMsgContrast:
        if (device && device == current) {
            TeskSettingQSlider *slider = id == pages::kMsgBrightness ? ui->TeskBrightSlider : ui->TeskContrastSlider;
            // The message reports a value, so the slider follows with its signals blocked and does
            // not send the same value out again as if the user had moved it.
            const QSignalBlocker blocker(slider);
            slider->setSliderValue(value, true);
        }
        break;
    case pages::kMsgPrecisionMode:
        TogglePrecisionMode(slot, value);
        break;
    case pages::kMsgSwitchScreen:
        if (value == 1) {
            for (int s = 0; s < kUsedTabletSlots && CGlobalData::TabletArray[s]; ++s)
                ChangeMappingScreen(CGlobalData::TabletArray[s]);
        } else if (device) {
            ChangeMappingScreen(device);
        }
        break;
    case pages::kMsgPressureHold:
        // Pressure hold goes to the current device whatever slot the message names.
        if (current)
            link.sendPenPressureHold(value != 0, current->m_nPid);
        break;
    case pages::kMsgShowSettings:
    case pages::kMsgShowPenSettings:
        // The last argument is the device that must exist for the selection to move: the current
        // one for Home, the sending one for the pen page.
        ShowWindowAt(id == pages::kMsgShowSettings ? m_pHomeItem : m_pLargePenItem,
                     id == pages::kMsgShowSettings ? current : device);
        break;
    case pages::kMsgRadialMenu:
        OpenRadialMenu(slot);
        break;
    case pages::kMsgInkChanged:
        for (int i = 0; i < m_devices.m_devicePages.size() && i < 5; ++i)
            if (m_devices.m_devicePages[i]->GetWidgetTablet())
                m_devices.m_devicePages[i]->UpdateInkStatus();
        break;
    case pages::kMsgDisplaySwitch:
        SwitchDisplay(device);
        break;
    case pages::kMsgRotate:
        // For the current device the orientation menu is stepped, and its handler does the
        // turning, so menu and display stay in step.
        if (device == current) {
            const int next = pages::NextRotationIndex(ui->comboBox_DisplaySwitch->currentIndex(),
                                                      int(ui->comboBox_DisplaySwitch->menuItems().size()));
            if (next >= 0)
                ui->comboBox_DisplaySwitch->setCurIndex(next);
        } else if (device) {
            const int screen = device->m_nScreenIndex;
            // Another device has no menu on screen, so its display is turned directly once the
            // index is within bounds. The remainder makes the step wrap around: rotation 3 is
            // followed by (3 + 1) % 4 = 0.
            if (screen >= 0 && screen <= 9 && screen <= CGlobalData::ScreenNum)
                DisplaySwitchRorationChanged(device, (CGlobalData::DisplayContentArray[screen].Rotation + 1) % 4);
        }
        break;
    case pages::kMsgCursorOffset:
        if (device && device == current) {
            if (tagTablet_XMLData *settings = device->GetTabletXMLData()) {
                {
                    // The box is set to the stored value with its signals blocked, since the
                    // change came from the device. The complete mapping is then sent to the
                    // driver.
                    const QSignalBlocker blocker(ui->PreferDisBtnCuriffset);
                    ui->PreferDisBtnCuriffset->setChecked(readMapping(*settings).config.PenOffSet != 0);
                }
                tagTabletConfig config = readMapping(*settings).config;
                link.sendTabletConfig(&config, device->m_nPid);
            }
        }
        break;
    case pages::kMsgWakeWithPen:
        if (device && device == current) {
            const QSignalBlocker blocker(ui->PreferWakeWithPenCheckBox);
            ui->PreferWakeWithPenCheckBox->setChecked(value == 1);
        }
        break;
    case pages::kMsgFlip:
        // m_bDisplayResetFlag asks for one check: the stored orientation is compared with the one
        // expected for the display's rotation, and a mismatch flips the screen. The flag is
        // cleared in either case so the next message does not repeat it.
        if (device && device->m_bDisplayResetFlag) {
            const int screen = device->m_nScreenIndex;
            tagTablet_XMLData *settings = device->GetTabletXMLData();
            if (screen > 0 && screen < kDisplayEntries && settings) {
                const int expected = pages::ExpectedFlipRotation(CGlobalData::DisplayContentArray[screen].Rotation,
                                                                 device->m_nStatus5_9 == 1);
                if (settings->TabletConfig.Orientation != expected)
                    onFlippingScreen(0);
            }
            device->m_bDisplayResetFlag = 0;
        }
        if (device)
            GetDisplaySwitchCMBIndex(device);
        if (m_profiles.m_pDiagnosis)
            m_profiles.m_pDiagnosis->SetLogLagModeBoxState(value == 1, slot);
        break;
    case pages::kMsgTwelfthColourMode: {
        QListWidget *colours = ui->PreferColorListView;
        // item(10) is the eleventh row, and QListWidget returns null for a row it does not have,
        // so a shorter list is left alone.
        if (colours->count() < 11)
            break;
        const pages::TwelfthModeView view = pages::TwelfthColourMode(current);
        colours->item(10)->setHidden(!view.show);
        if (view.show)
            ui->RgbAppliedBtn12->setEnabled(view.applyEnabled);
        break;
    }
    case pages::kMsgBattery:
    case pages::kMsgBatteryCharging:
        // Both messages carry the level as their value; the charging state is in the message id
        // itself.
        UpdateTabletBatteryDisplay(value, id == pages::kMsgBatteryCharging ? 1 : 0, slot);
        break;
    case pages::kMsgSleepTime:
        if (device) {
            // The time is stored for the device that sent it, current or not, while the control in
            // the window changes for the current one alone.
            if (tagTablet_XMLData *settings = device->GetTabletXMLData())
                settings->SleepTime = int16_t(value);
            if (device == current)
                UpdatePentabletSleepTimeForUI(value);
        }
        break;
    default:
        break;
    }
}

// A first call opens the precision frame on the display under the cursor, and a second closes it
// whatever its arguments. The target's mapping is switched before the frame is made, and without a
// target the frame still opens.
void MainWindow::TogglePrecisionMode(int slot, int value)
{
    if (m_devices.m_pJingXiMode) {
        CloseJingxiMode();
        return;
    }
    const int display = pages::DisplayUnderCursor(QCursor::pos());
    CTablet *target = pages::PrecisionModeTarget(slot, value, CurrentDevice());
    if (tagTablet_XMLData *record = target ? target->GetTabletXMLData() : nullptr)
        changeMapping(*record, [](tagTabletConfig &c, bool &) { c.PrecisionMode = 1; });
    m_devices.m_pJingXiMode = new JingXiMode(CGlobalData::LogicScreenArray[display], nullptr);
    connect(m_devices.m_pJingXiMode, &JingXiMode::GetModeRect, this, &MainWindow::GetBERect);
    connect(m_devices.m_pJingXiMode, &JingXiMode::CloseJingxiMode, this, &MainWindow::CloseJingxiMode);
}

// Works as a toggle. With the window in front at the target it hides; in front elsewhere it moves
// to the target; hidden or behind, it is shown and then moved. If the main program is not running,
// it is started and nothing else happens.
void MainWindow::ShowWindowAt(QListWidgetItem *target, CTablet *guard)
{
    MacDriverHandleClass link;
    if (!link.GetQuillmereRun()) {
        devicelink::OpenLocationApplication(
            platform::systemPath(QStringLiteral("/Applications/Quillmere/Quillmere.app")).toUtf8().constData());
        return;
    }
    QListWidget *list = ui->listWidget_left;
    const bool upFront = isVisible() && !isMinimized() && QGuiApplication::applicationState() == Qt::ApplicationActive;
    const bool atTarget = target == m_pHomeItem ? list->currentRow() == 0 : list->currentItem() == target;
    // Without the guarding device, or with a target that is not in the list, the selection stays.
    // That covers the pen entry, which is taken out of the list while no pen device is connected.
    const auto select = [&] {
        if (!guard || !target || !target->listWidget())
            return;
        {
            const QSignalBlocker blocker(list);
            target->setSelected(true);
            list->setCurrentItem(target);
        }
        onClickListItem(target);
    };
    if (upFront) {
        if (atTarget)
            hide();
        else
            select();
        return;
    }
    OnShowDriver();
    if (!atTarget)
        select();
}

void MainWindow::OpenRadialMenu(int slot)
{
    CTablet *current = CurrentDevice();
    // Read before the old menu is dropped, because m_pRadialDialog is null afterwards. It decides
    // the modality: a menu opened with none before it and a current device is not modal, a
    // replacement is.
    const bool first = !m_devices.m_pRadialDialog && current;
    // The new menu counts before the old one's close ends its count, so a
    // replacement tells the driver nothing.
    AcquirePenDataForwarding(false);
    if (m_devices.m_pRadialDialog) {
        // The old menu may be the sender of this very message: it goes once
        // control has left it.
        RadialDialog *old = m_devices.m_pRadialDialog;
        // The member is cleared and the connections are cut before close, so whatever close sets
        // off neither finds the old menu here nor reaches the window through its signals.
        m_devices.m_pRadialDialog = nullptr;
        disconnect(old, nullptr, this, nullptr);
        old->close();
        old->deleteLater();
    }
    m_devices.m_pRadialDialog = new RadialDialog(nullptr);
    connect(m_devices.m_pRadialDialog, &RadialDialog::ShowRadialPage, this, &MainWindow::onShowRadialPage);
    connect(m_devices.m_pRadialDialog, &RadialDialog::PostActionMsg, this, &MainWindow::ReceivActionMsg);
    m_devices.m_pRadialDialog->setModal(!first);
    m_devices.m_pRadialDialog->SetTabletId(slot);
    if (current && current->m_pDevicesXMLData) {
        // The menu works on a pointer into the current device's settings. Leaving tells it to let
        // go before those settings are freed; without this connection it would keep a dangling
        // pointer after a removal or a reload.
        connect(current, &CTablet::Leaving, m_devices.m_pRadialDialog, &RadialDialog::LetGo);
        m_devices.m_pRadialDialog->Init(&current->m_pDevicesXMLData->RadialData.Common.Sets[0]);
        m_devices.m_pRadialDialog->show();
    }
}

// Either moves the mapping to another screen or repaints the marked area of the present one. It
// moves on when the mapping is active, the device is not mapped to its own display, and the bit of
// the mapped screen is set.
void MainWindow::SwitchDisplay(CTablet *device)
{
    tagTablet_XMLData *settings = device ? device->GetTabletXMLData() : nullptr;
    if (!settings)
        return;
    if (!readMapping(*settings).screenActive) {
        RePaintScreenYellowArea(device);
        return;
    }
    const int mapped = settings->TabletConfig.ScreenId;
    const int own = device->m_nScreenIndex;
    if (own > 0 && own == mapped) {
        RePaintScreenYellowArea(device);
    } else if (mapped >= 0 && mapped <= 9 && mapped <= CGlobalData::ScreenNum
               && (settings->TabletConfig.DisbleChangeScreen & (1 << mapped))) {
        ChangeMappingScreen(device);
    } else {
        RePaintScreenYellowArea(device);
    }
}

} // namespace quill
