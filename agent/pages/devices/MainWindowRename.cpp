// MainWindow: renaming a pen tablet or pen display from its page or its home
// tile (a remote's tile goes on to the remote rename).

#include "agent/shell/MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/pages/devices/EditDeviceName.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/pages/remote/RemoteWidget.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLValues.h"
#include "ui_MainWindow.h"

#include <QListWidget>
#include <QPointer>

#include <memory>

namespace quill {

using xmlvalue::fromUtf8;
using xmlvalue::putUtf8;

// Lets the user edit the name and notes of the device in `slot`. A slot outside 0 to
// kUsedTabletSlots - 1 gives a null device: the dialog still opens, with empty fields, but nothing
// is stored after it.
void MainWindow::onPushButtonEditDisplayNameClicked(int slot)
{
    // exec() below runs an event loop in which the device can be deleted; the QPointer then reads
    // null instead of dangling.
    QPointer<CTablet> device = slot >= 0 && slot < kUsedTabletSlots ? CGlobalData::TabletArray[slot] : nullptr;
    auto dialog = std::make_unique<EditDeviceName>(this);
    // A device arriving or leaving closes the dialog as cancelled, the
    // renamed one leaving first of all.
    connect(this, &MainWindow::PenTabletChange, dialog.get(), &QDialog::close);
    if (device)
        connect(device, &CTablet::Leaving, dialog.get(), &QDialog::close);
    QString name, notes;
    if (device && device->GetTabletXMLData()) {
        name = fromUtf8(device->GetTabletXMLData()->Name);
        notes = fromUtf8(device->GetTabletXMLData()->Notes);
    }
    dialog->LoadName(name, notes);
    dialog->ShowDialogInCenter();
    if (dialog->exec() != QDialog::Accepted)
        return;
    // The device may have gone while the dialog ran.
    tagTablet_XMLData *record = device ? device->GetTabletXMLData() : nullptr;
    if (!record)
        return;
    name = dialog->GetControllerName();
    notes = dialog->GetNotesText();
    // Only the first page showing this device is updated, along with its entry in the left list
    // and its home tile.
    for (PentabletWidget *page : m_devices.m_devicePages) {
        if (page->GetWidgetTablet() != device)
            continue;
        page->UpdateUIPenTabletName(name);
        // Reverse lookup from page to list entry; a page without an entry gives null and the entry
        // is skipped.
        if (QListWidgetItem *entry = m_itemPages.key(page, nullptr)) {
            entry->setText(name);
            entry->setToolTip(name);
            UpdateHomePenInfoCell(entry, name);
        }
        break;
    }
    putUtf8(record->Name, name);
    putUtf8(record->Notes, notes);
    // Name and notes are already copied out, so the dialog can go here. Its connections go with
    // it, and nothing the save sets off can reach it.
    dialog.reset();
    device->SavePenTabletConfig();
    ui->DisplayNameLabel->setText(name);
    UpdatePenWidgetTabBtn();
}

void MainWindow::onHomeItemClickedRenameButton(QListWidgetItem *entry)
{
    QWidget *page = m_itemPages.value(entry, nullptr);
    if (!page)
        return;
    const int row = ui->listWidget_left->row(entry);
    const int largePenRow = ui->listWidget_left->row(m_pLargePenItem);
    // The row decides the kind of page. With the large pen entry at row 3, rows 0 to 2 are
    // searched among the device pages, rows 3 and 4 do nothing, and rows from 5 are searched among
    // the remotes.
    if (row < largePenRow) {
        for (PentabletWidget *devicePage : m_devices.m_devicePages) {
            if (devicePage == page && devicePage->GetWidgetTablet()) {
                onPushButtonEditDisplayNameClicked(devicePage->GetWidgetTablet()->m_nIndex);
                return;
            }
        }
    } else if (row >= largePenRow + 2) {
        for (RemoteWidget *remotePage : m_devices.m_remotePages) {
            if (remotePage == page) {
                onRenameRemote(entry->text(), remotePage->GetCurTabletID(), remotePage->GetRemoteXmlData());
                return;
            }
        }
    }
}

} // namespace quill
