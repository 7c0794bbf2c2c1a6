// What a remote page asks of the window as a whole: renaming the remote,
// copying all settings from another remote, and the remote's own reports.

#include "agent/shell/MainWindow.h"

#include "ui_MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/RemoteProfileSend.h"
#include "agent/pages/devices/ActionMessages.h"
#include "agent/pages/remote/RemoteWidget.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLValues.h"
#include "agent/widgets/RenameControllerDialog.h"
#include "common/DeviceTable.h"

#include <QListWidgetItem>

#include <cstring>
#include <memory>

namespace quill {

namespace {

// Limits how many marks FreeRemoteName may add, so its search ends.
constexpr int kMaxNameMarks = 10;

// A remote's stored name, as the bytes it is compared by.
QByteArray StoredName(const tagRemote_XMLData &record)
{
    // A name that fills the whole array has no closing zero. The bounded length keeps the read
    // inside the array.
    return QByteArray(record.name, int(qstrnlen(record.name, sizeof record.name)));
}

} // namespace

// One signal carries several requests, told apart by the range of the code, with the number above
// the base as the argument. So 1085 reports a battery at 85, 103 renames with slot 3, and 203
// copies settings with slot 3. Codes outside these ranges, 1000 among them, do nothing.
void MainWindow::onRemoteQStringAndIntSignal(QString text, int code, tagRemote_XMLData *record)
{
    if (code > 1000)
        onShowLowBattery(text, code - 1000);
    else if (code == 999)
        onUIUpdateAppRename(text);
    else if (code >= 100 && code <= 199)
        onRenameRemote(text, code - 100, record);
    else if (code >= 200 && code <= 299)
        onRemoteDeviceCopyAndPasteFun(text, code - 200);
}

// Only the address is compared, so a record that may already be gone can be passed in. Null finds
// no page.
RemoteWidget *MainWindow::RemotePageOf(const tagRemote_XMLData *record) const
{
    for (RemoteWidget *page : m_devices.m_remotePages)
        if (record && page->GetRemoteXmlData() == record)
            return page;
    return nullptr;
}

// Adds a # for as long as another remote has the name: with "Desk" and "Desk#" taken, the result
// is "Desk##". The remote's own record is left out, so keeping its present name adds no mark.
// After ten marks the name is returned as it is.
QString MainWindow::FreeRemoteName(QString name, const tagRemote_XMLData *record) const
{
    for (int marks = 0; marks < kMaxNameMarks; ++marks) {
        const QByteArray wanted = name.toLocal8Bit();
        bool taken = false;
        for (RemoteWidget *page : m_devices.m_remotePages) {
            const tagRemote_XMLData *other = page->GetRemoteXmlData();
            if (other && other != record && StoredName(*other) == wanted) {
                taken = true;
                break;
            }
        }
        if (!taken)
            return name;
        name += QLatin1Char('#');
    }
    return name;
}

void MainWindow::onRenameRemote(QString name, int, tagRemote_XMLData *record)
{
    RenameControllerDialog dialog(this, false);
    connect(this, &MainWindow::HideDialog, &dialog, &QWidget::close);
    dialog.LoadName(name);
    dialog.ShowDialogInCenter();
    // Sent before exec, which does not return until the dialog is closed.
    emit remoteRenameOpened(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The remote may have left while the dialog ran.
    RemoteWidget *page = RemotePageOf(record);
    if (!page)
        return;
    const QString newName = FreeRemoteName(dialog.GetControllerName(), record);
    xmlvalue::putUtf8(record->name, newName);
    // The page may have no entry in the list; the name is then still stored and saved.
    QListWidgetItem *entry = m_itemPages.key(page, nullptr);
    if (entry) {
        entry->setText(newName);
        entry->setToolTip(newName);
    }
    page->SetRemoteWidgetName();
    if (entry)
        UpdateHomePenInfoCell(entry, newName);
    if (CTablet *holder = pages::SlotDevice(page->GetCurTabletID()))
        holder->SaveRemoteConfig(record, nullptr);
}

// Gives null when nothing is selected or when the selected page is not a remote's.
RemoteWidget *MainWindow::ShownRemotePage() const
{
    return qobject_cast<RemoteWidget *>(m_itemPages.value(ui->listWidget_left->currentItem()));
}

// Copies onto the remote page now shown, from the first other remote with the given name, and
// stops there. With no match nothing changes.
void MainWindow::onRemoteDeviceCopyAndPasteFun(QString name, int slot)
{
    RemoteWidget *target = ShownRemotePage();
    tagRemote_XMLData *to = target ? target->GetRemoteXmlData() : nullptr;
    if (!to)
        return;
    const QByteArray wanted = name.toLocal8Bit();
    for (RemoteWidget *source : m_devices.m_remotePages) {
        tagRemote_XMLData *from = source->GetRemoteXmlData();
        if (!from || from == to || StoredName(*from) != wanted)
            continue;
        to->CommonAppConfig = from->CommonAppConfig;
        // Copies first, so the page never points at a freed profile.
        RemoteProfileHash copies;
        // Each profile is copied, not shared, so a later edit on one remote does not reach the
        // other. Empty entries are left out.
        for (auto it = from->AppConfigs.constBegin(); it != from->AppConfigs.constEnd(); ++it)
            if (it.value())
                copies.insert(it.key(), std::make_shared<tagRemoteAppConfigNode>(*it.value()));
        // Holds the replaced profiles until the function returns, so pointers into them stay good
        // while the device and the page are moved to the new ones.
        const RemoteProfileHash old = to->AppConfigs;
        to->AppConfigs = copies;
        to->LastAppConfig.reset();
        if (CTablet *holder = pages::SlotDevice(target->GetCurTabletID()))
            holder->m_pRemoteAppConfig = devicelink::RemoteProfileFor(*to, currentAppPath());
        target->ReFlashOLEDForReset();
        CTablet *device = pages::SlotDevice(slot);
        // The value is stored even with no device in the slot; the device is told only when there
        // is one and the value differs.
        if (to->SleepTime != from->SleepTime) {
            to->SleepTime = from->SleepTime;
            if (device)
                device->SetSleepTime(to->SleepTime, to->mac);
        }
        if (to->rotation != from->rotation) {
            to->rotation = from->rotation;
            // The device counts directions from one: a stored 0 is sent as 1.
            if (device)
                device->SetRemoteDirection(uint8_t(to->rotation + 1), to->mac);
        }
        if (target->GetOledBright() != source->GetOledBright())
            target->SetOledBrightness(source->GetOledBright());
        if (device)
            device->SaveRemoteConfig(to, nullptr);
        UpdateUIForChangeDevices(true, 0);
        target->OnRemoteChangeVerticalDisplay();
        return;
    }
}

// The kind selects what value means: 8 is the battery, with extra as a yes or no flag, 1 the sleep
// time, taken only when extra is 0, and 16 the screen brightness. Other kinds are ignored.
void MainWindow::ReceiveRemoteOtherData(REMOTEXMLDATA *remote, short kind, int value, int extra)
{
    // The record came through the worker's queue: it is read only while a
    // remote page still holds it.
    RemoteWidget *page = RemotePageOf(remote);
    if (!page)
        return;
    QListWidgetItem *entry = m_itemPages.key(page, nullptr);
    if (kind == 8) {
        page->SetBatteryValue(value, extra);
        if (entry)
            UpdateHomePenInfoCell(entry, extra != 0, value);
    } else if (kind == 1 && extra == 0) {
        page->UpdateSleepTimeForRemote(value);
    } else if (kind == 16) {
        page->UpdateOledBrightness(short(value));
    }
}

// Mode 1 changes every held device and still returns false. Mode 2 acts only if a small pen
// display is among them, but then on all held devices, and returns whether any of them changed.
bool MainWindow::CheckChangeRemoteDefaultForQZ(int mode)
{
    if (mode == 1) {
        for (int i = 0; i < 5; ++i)
            if (CTablet *device = CGlobalData::TabletArray[i])
                device->ChangeRemoteDefaultGroupForQZ(1);
        return false;
    }
    if (mode != 2)
        return false;
    bool smallDisplay = false;
    for (int i = 0; i < 5; ++i)
        if (CGlobalData::TabletArray[i] && CGlobalData::TabletArray[i]->m_DeviceAttributes.TabletType == kClassSmallPenDisplay)
            smallDisplay = true;
    if (!smallDisplay)
        return false;
    bool changed = false;
    // The call stands before the || on purpose: the other way round, the first change would keep
    // the remaining devices from being called.
    for (int i = 0; i < 5; ++i)
        if (CTablet *device = CGlobalData::TabletArray[i])
            changed = device->ChangeRemoteDefaultGroupForQZ(2) || changed;
    return changed;
}

} // namespace quill
