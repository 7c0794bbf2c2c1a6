// The wizard's device detection: the start-up enumeration, arrivals and
// removals from the HID layer, the device count with its case, step flags,
// step dots and detection picture.

#include "guide/MainWindow.h"

#include "platform/LogCategories.h"
#include "ui_MainWindow.h"

#include "guide/CTablet.h"
#include "guide/GlobalData.h"

#include <QButtonGroup>
#include <QDebug>
#include <QMutexLocker>
#include <QRadioButton>

#include <cstring>

namespace quill::guide {

// Called once InitTablet has succeeded, so signals sent directly during that call do not reach the
// window. What was found then is read later from the device objects by GetDeviceNum.
void MainWindow::ConnectTablet(CTablet *tablet)
{
    connect(tablet, &CTablet::PenTabletDeviceConnect, this, &MainWindow::onPenTabletDeviceConnect);
    connect(tablet, &CTablet::RemoteDeviceConnect, this, &MainWindow::onRemoteDeviceConnect);
    connect(tablet, &CTablet::DeviceDisconnect, this, &MainWindow::onDeviceDisconnect);
}

// The comparison stops at the size of the stored array, so a path that fills it without a closing
// zero is still compared within bounds.
bool MainWindow::HoldsInterface(const char *path) const
{
    for (const CTablet *t : CGlobalData::TabletArray) {
        if (t && std::strncmp(t->m_Attributes.DevicePath, path, sizeof t->m_Attributes.DevicePath) == 0)
            return true;
    }
    return false;
}

void MainWindow::EmumDevice()
{
    for (CTablet *&t : CGlobalData::TabletArray) {
        if (!t)
            continue;
        disconnect(t, nullptr, this, nullptr);
        ui->widget_mapping->ForgetTablet(t);
        t->DelTablet();
        delete t;
        t = nullptr;
    }
    // Raised before the window registers itself, so arrivals reported from then on are dropped, as
    // the enumeration below opens those devices itself. A setup button or a removal lowers it
    // again.
    m_bIgnoreArrival = true;
    g_main_windows = this;
    GetMacHardDevice(0, 0, nullptr);
}

// With onArrival 0 every listed interface is considered and the other arguments are unused; with
// 1, just the interface with this product id and path. Opened tablets go into TabletArray, but
// counting them is left to the caller.
void MainWindow::GetMacHardDevice(int onArrival, int productId, const char *path)
{
    hid_device_info *list = hid_enumerate(0, 0);
    if (onArrival == 0 && !list)
        m_bIgnoreArrival = false;
    size_t rowCount = 0;
    const tagOketDevice *rows = guideDeviceRows(&rowCount);
    for (hid_device_info *info = list; info; info = info->next) {
        if (onArrival == 1 && (info->product_id != productId || !path || std::strcmp(info->path, path) != 0))
            continue;
        if (onArrival == 1 && HoldsInterface(info->path)) {
            // An arrival reported for an interface already open (the watcher's
            // first report of it, taken after a setup button) makes no second object.
            qCDebug(lcGuide) << "the interface" << info->path << "is open already";
            continue;
        }
        for (size_t r = 0; r < rowCount; ++r) {
            const tagOketDevice &row = rows[r];
            if (row.VendorId != info->vendor_id || row.ProductId != info->product_id || info->max_output_report_len < 8)
                continue;
            // Takes the lowest free slot of 0 to 3, and slot 4 when those are full: with 0, 1 and
            // 3 taken, the device gets slot 2.
            int slot = -1;
            for (int s = 0; s < 4 && slot < 0; ++s) {
                if (!CGlobalData::TabletArray[s])
                    slot = s;
            }
            if (slot < 0 && !CGlobalData::TabletArray[4])
                slot = 4;
            if (slot < 0) {
                // Never displaces a device already shown.
                qWarning() << "All five device slots are taken; the device" << info->path << "is not opened";
                continue;
            }
            auto *tablet = new CTablet;
            tablet->m_nDeviceIndex = slot;
            // A tablet enters the array after it has been opened, so a failed one leaves its slot
            // free and is deleted here, as nothing else owns it.
            if (!tablet->InitTablet(info->path, row)) {
                delete tablet;
                continue;
            }
            CGlobalData::TabletArray[slot] = tablet;
            if (tablet->m_Attributes.TabletType == 0x30 || tablet->m_Attributes.TabletType == 0x32)
                m_bPenDisplay = true;
            ConnectTablet(tablet);
        }
    }
    hid_free_enumeration(list);
}

// Reduces the wizard to the keyboard page for a pen display. The page is switched first because
// on_stackedWidget_currentChanged hides the finish button and sets the arrows for page 2; the
// lines after it override that.
void MainWindow::CutToKeyboardPage()
{
    ui->stackedWidget->setCurrentIndex(2);
    ui->RegistercheckBox->setChecked(false);
    ui->FinishButton->show();
    ui->NextButton->hide();
    ui->PreviousButton->hide();
    for (QRadioButton *dot : m_pStepButton) {
        if (dot)
            dot->hide();
    }
}

void MainWindow::ReceviceTabletAddAndRemoveDevice(hid_device_info *info)
{
    if (!info)
        return;
    if (info->state == 1) {
        if (m_bIgnoreArrival)
            return;
        GetMacHardDevice(1, info->product_id, info->path);
        m_bStepsBuilt = false;
        if (m_bPenDisplay)
            CutToKeyboardPage();
        else if (GetDeviceNum())
            ui->NextButton->show();
        return;
    }

    // Any state other than 1 is a removal. The tablet stays in its slot until its list is empty,
    // since onDeviceDisconnect returns early on an empty slot and would not recount.
    m_bIgnoreArrival = false;
    for (int slot = 0; slot < kGuideSlots; ++slot) {
        CTablet *tablet = CGlobalData::TabletArray[slot];
        if (!tablet || tablet->m_nProductId != info->product_id
            || std::strncmp(tablet->m_Attributes.DevicePath, info->path, sizeof tablet->m_Attributes.DevicePath) != 0)
            continue;
        for (;;) {
            int type = 0;
            QString key;
            bool penRemoved = false;
            {
                // Locked for one entry at a time and released before onDeviceDisconnect, which
                // takes the same mutex. The type and key are copied out before the entry is
                // deleted.
                QMutexLocker locker(&CGlobalData::XMLMutex);
                if (tablet->m_DeviceList.isEmpty())
                    break;
                tagDeviceInfo *entry = tablet->m_DeviceList.takeFirst();
                type = entry->DevType;
                key = QString::fromLatin1(entry->MacAddr, int(strnlen(entry->MacAddr, sizeof entry->MacAddr)));
                delete entry;
                // The pen record is deleted here and nulled, so the recount no longer sees it and
                // a further pen entry in the list does not report it again. Remote records are
                // left for onDeviceDisconnect to delete by key.
                if (isPenType(type) && tablet->m_pDevicesXMLData && tablet->m_pDevicesXMLData->pTabletData) {
                    delete tablet->m_pDevicesXMLData->pTabletData;
                    tablet->m_pDevicesXMLData->pTabletData = nullptr;
                    penRemoved = true;
                }
            }
            if (penRemoved) {
                if (type == 0x30 || type == 0x32)
                    m_bPenDisplay = false;
                onDeviceDisconnect(slot, type, key);
            } else if (isRemoteType(type)) {
                onDeviceDisconnect(slot, type, key);
            }
        }
        disconnect(tablet, nullptr, this, nullptr);
        ui->widget_mapping->ForgetTablet(tablet);
        tablet->DelTablet();
        delete tablet;
        CGlobalData::TabletArray[slot] = nullptr;
    }
}

void MainWindow::onPenTabletDeviceConnect(int, short)
{
    m_bStepsBuilt = false;
    GetDeviceNum();
}

void MainWindow::onRemoteDeviceConnect(int, short, REMOTEXMLDATA *)
{
    // The record may be gone by the time this queued call runs: it is never
    // looked at here; the count reads the device objects themselves.
    m_bStepsBuilt = false;
    GetDeviceNum();
    if (m_bIgnoreArrival)
        ui->NextButton->show();
}

void MainWindow::onDeviceDisconnect(int slot, int type, QString key)
{
    m_bIgnoreArrival = false;
    // The slot may have been emptied before a queued call arrives.
    if (slot < 0 || slot >= kGuideSlots || !CGlobalData::TabletArray[slot])
        return;
    // For a pen this just recounts. For a remote the first record with this key is deleted, and
    // the recount follows once the lock is released, because GetDeviceNum locks too.
    if (isPenType(type)) {
        m_bStepsBuilt = false;
        GetDeviceNum();
        return;
    }
    if (!isRemoteType(type))
        return;
    bool found = false;
    {
        QMutexLocker locker(&CGlobalData::XMLMutex);
        CTablet *tablet = CGlobalData::TabletArray[slot];
        QList<tagRemote_XMLData *> &remotes = tablet->m_pDevicesXMLData->RemoteDataList;
        for (int i = 0; i < remotes.size(); ++i) {
            if (QLatin1String(remotes[i]->DeviceKey) == key) {
                qCDebug(lcGuide) << "Find the mac delete remotexml\n";
                delete remotes.takeAt(i);
                found = true;
                break;
            }
        }
    }
    if (!found) {
        qCDebug(lcGuide) << "Can not Find the mac delete remotexml\n";
        return;
    }
    m_bStepsBuilt = false;
    GetDeviceNum();
}

// The label takes the picture's width, centred in the window, but keeps its own height, so a
// picture taller than the label is scaled down in proportion.
void MainWindow::ShowDetectionPicture(int deviceCase)
{
    const QPixmap picture(QStringLiteral(":/image/Res/deviceconnect_%1.png").arg(deviceCase));
    QLabel *label = ui->DeviceConnectLabel;
    label->setGeometry((width() - picture.width()) / 2, 132, picture.width(), label->height());
    label->setPixmap(picture.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    label->setProperty("picture", QStringLiteral("deviceconnect_%1.png").arg(deviceCase));
}

bool MainWindow::GetDeviceNum()
{
    // The last result stands until a caller clears m_bStepsBuilt, which each handler of a device
    // change does before calling.
    if (m_bStepsBuilt)
        return true;
    int pens = 0;
    int remotes = 0;
    CTablet *firstPen = nullptr;
    {
        QMutexLocker locker(&CGlobalData::XMLMutex);
        for (int slot = 0; slot < kGuideSlots; ++slot) {
            CTablet *t = CGlobalData::TabletArray[slot];
            if (!t || !t->m_pDevicesXMLData)
                continue;
            if (t->m_pDevicesXMLData->pTabletData) {
                ++pens;
                if (!firstPen)
                    firstPen = t;
            }
            for (const tagRemote_XMLData *remote : t->m_pDevicesXMLData->RemoteDataList) {
                // A remote may be listed by more than one tablet. It counts in the lowest slot
                // that has its key, so one key in slots 0 and 2 gives one remote.
                bool seenBelow = false;
                for (int lower = 0; lower < slot && !seenBelow; ++lower) {
                    CTablet *l = CGlobalData::TabletArray[lower];
                    if (!l || !l->m_pDevicesXMLData)
                        continue;
                    for (const tagRemote_XMLData *other : l->m_pDevicesXMLData->RemoteDataList)
                        seenBelow |= std::strncmp(other->DeviceKey, remote->DeviceKey, sizeof remote->DeviceKey) == 0;
                }
                remotes += seenBelow ? 0 : 1;
            }
        }
    }
    if (firstPen) {
        ui->widget_mapping->InitTablet(firstPen, false);
        // With no display button checked the id is -1, which is raised to display 0.
        ui->widget_mapping->SelectScreen(m_pScreenGroup ? std::max(0, m_pScreenGroup->checkedId()) : 0);
        ui->widget_mapping->UpdateUI();
    }

    int deviceCase = 0;
    // With a pen, 0, 1 or more remotes give case 1, 2 or 3; without one, a single remote gives 5
    // and several give 4. The number of pens does not matter: two pens and one remote are case 2.
    if (pens > 0)
        deviceCase = remotes == 0 ? 1 : remotes == 1 ? 2 : 3;
    else if (remotes > 0)
        deviceCase = remotes == 1 ? 5 : 4;
    if (deviceCase != 0)
        ui->Tab1extTips1->hide();
    // The same devices case keeps the dots and the current page, so a second pen does not throw
    // the user back to the first step. Case 0 goes on, to show the scan button and the text again.
    if (deviceCase == m_iDeviceCase && deviceCase != 0)
        return true;
    m_iDeviceCase = deviceCase;
    qCDebug(lcGuide) << "m_iDeviceCase" << deviceCase;
    ShowDetectionPicture(deviceCase);

    if (deviceCase == 0) {
        ui->COMPLETE->show();
        ui->SkipButton->hide();
        ui->Tab0TipsLabel->setText(
            CGlobalData::Text(QStringLiteral("Guide.NoDevice"), QStringLiteral("No devices have been detected on your system.")));
        ui->Tab1extTips1->show();
        return false;
    }
    const bool d = CGlobalData::ScreenNum >= 2;
    // Entry k is the flag of page k + 1: page 5, the mapping, needs two displays, and page 6, the
    // dial, needs a remote. A lone pen on one display gets 6 steps, remotes alone get 5.
    const bool withPens[8] = {true, true, true, true, d, deviceCase != 1, true, true};
    const bool remotesOnly[8] = {true, true, false, false, false, true, true, true};
    const bool *flags = deviceCase <= 3 ? withPens : remotesOnly;
    int count = 0;
    for (int k = 0; k < 8; ++k) {
        m_bStepPage[k] = flags[k];
        count += flags[k];
    }
    CreateRadioButton(count);
    m_bStepsBuilt = true;
    ui->Tab0TipsLabel->setText(CGlobalData::Text(QStringLiteral("Guide.DeviceDetected"),
                                                 QStringLiteral("These devices have been detected on your system.")));
    // Past the welcome page, checking the first dot takes the user back to page 1. If that page is
    // already current no page change is signalled, so the buttons are set here.
    if (ui->stackedWidget->currentIndex() >= 1) {
        m_pStepButton[0]->setChecked(true);
        ui->COMPLETE->hide();
        ui->SkipButton->show();
        ui->Tab1extTips1->hide();
    } else {
        // On the welcome page the dot is checked with the group's signals blocked, or its toggle
        // would leave that page before a setup button is pressed.
        const bool blocked = m_pStepGroup->blockSignals(true);
        m_pStepButton[0]->setChecked(true);
        m_pStepGroup->blockSignals(blocked);
    }
    return true;
}

// Each dot leaves the group before it is deleted, and its entry is nulled so that StepDotCount
// falls to 0.
void MainWindow::RemoveStepDots()
{
    for (QRadioButton *&dot : m_pStepButton) {
        if (!dot)
            continue;
        m_pStepGroup->removeButton(dot);
        delete dot;
        dot = nullptr;
    }
}

void MainWindow::CreateRadioButton(int count)
{
    RemoveStepDots();
    if (count < 1)
        return;
    count = std::min(count, kMaxStepDots);
    // Dots are 10 wide and 25 apart. Five start at half the width minus 55, which puts the third
    // in the middle; six start at half the width minus 63.
    const int first = width() / 2 + (count % 2 ? -5 : 12) - (count / 2) * 25;
    for (int i = 0; i < count; ++i) {
        auto *dot = new QRadioButton(ui->widget_bottom);
        dot->setGeometry(first + i * 25, 13, 10, 10);
        dot->setFocusPolicy(Qt::NoFocus);
        dot->setStyleSheet(QStringLiteral(
            "QRadioButton::indicator{border:0px;width:10px;height:10px;border-radius:5px;background: #636360;}"
            "QRadioButton::indicator:checked{background: #fbcb05;}"));
        dot->show();
        m_pStepGroup->addButton(dot, i);
        m_pStepButton[i] = dot;
    }
    // The group outlives its dots, so it is connected once; a second connection would run the slot
    // twice for each toggle.
    if (!m_bStepGroupConnected) {
        m_bStepGroupConnected = true;
        connect(m_pStepGroup, &QButtonGroup::idToggled, this,
                &MainWindow::on_RadioBtnToggled);
    }
}

} // namespace quill::guide
