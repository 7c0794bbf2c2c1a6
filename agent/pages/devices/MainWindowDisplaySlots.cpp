// The display operations the action messages call, with the least they must
// do: precision mode's mapping, the next mapped screen, a pen display's
// rotation, and the controls that show what a pen display reported. The
// display pages give them their overlays and pictures.

#include "agent/shell/MainWindow.h"

#include "ui_MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/pages/devices/ActionMessages.h"
#include "agent/pages/devices/JingXiMode.h"
#include "agent/store/GlobalData.h"
#include "agent/widgets/MenuCombox.h"

#include <QListWidget>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QSlider>

namespace quill {

using devicelink::MacDriverHandleClass;

// Runs over all the tablet slots rather than the current device alone, because the PrecisionMode
// flag sits in each device's own profile. A slot without a device, without a profile or with the
// flag already off is skipped and gets no driver call.
void MainWindow::CloseJingxiMode()
{
    if (JingXiMode *window = m_pJingXiMode) {
        // The member is cleared before close(), so anything that runs during the close already
        // finds no window. deleteLater() leaves the deletion to the event loop, which lets the
        // window's own handlers finish first.
        m_pJingXiMode = nullptr;
        window->close();
        window->deleteLater();
    }
    MacDriverHandleClass link;
    for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
        CTablet *device = CGlobalData::TabletArray[slot];
        tagTablet_XMLData *settings = device ? device->GetTabletXMLData() : nullptr;
        if (!settings || !settings->TabletConfig.PrecisionMode)
            continue;
        QMutexLocker locker(&CGlobalData::XMLMutex);
        settings->TabletConfig.PrecisionMode = 0;
        link.SetChangeBEMode(false, device->m_nPid);
        link.SetConfigFileInformation(&settings->TabletConfig, device->m_nPid);
    }
}

void MainWindow::ChangeMappingScreen(CTablet *device)
{
    tagTablet_XMLData *settings = device ? device->GetTabletXMLData() : nullptr;
    if (!settings)
        return;
    // Entry 0 is a choice beside screens 1 to N, so the cycle has screens + 1 entries. The bound
    // keeps next below kDisplayEntries.
    const int screens = qBound(0, CGlobalData::ScreenNum, kDisplayEntries - 1);
    QMutexLocker locker(&CGlobalData::XMLMutex);
    tagTabletConfig &config = settings->TabletConfig;
    int next = config.ScreenId;
    // Tries each entry once, starting after the present one. With two screens, ScreenId 1 and bit
    // 2 set in the mask, entry 2 is passed over and 0 is taken. If every entry is masked, the last
    // one tried stays, which is the starting one when that was in range.
    for (int step = 0; step <= screens; ++step) {
        next = (next + 1) % (screens + 1);
        if (!(config.DisbleChangeScreen & (1 << next)))
            break;
    }
    config.ScreenId = int16_t(next);
    // Entry 0 copies no rectangle, so the area fields keep what they held before.
    if (next > 0) {
        const QRect area = CGlobalData::ScreenArray[next];
        config.SX = int16_t(area.x());
        config.SY = int16_t(area.y());
        config.SW = int16_t(area.width());
        config.SH = int16_t(area.height());
    }
    MacDriverHandleClass().SetConfigFileInformation(&config, device->m_nPid);
}

void MainWindow::DisplaySwitchRorationChanged(CTablet *device, int rotation)
{
    tagTablet_XMLData *settings = device ? device->GetTabletXMLData() : nullptr;
    if (!settings)
        return;
    {
        QMutexLocker locker(&CGlobalData::XMLMutex);
        // The double remainder brings negative values into 0 to 3 as well: -1 becomes 3, and 5
        // becomes 1.
        settings->TabletConfig.Orientation = int16_t(((rotation % 4) + 4) % 4);
    }
    // The half turn goes only into this copy. Stored 1 is sent as 3 while the profile keeps 1;
    // were it written back, each resend from onFlippingScreen would turn the picture again.
    tagTabletConfig sent = settings->TabletConfig;
    if (device->m_nStatus5_9 == 1)
        sent.Orientation = int16_t((sent.Orientation + 2) % 4);
    MacDriverHandleClass().sendTabletConfig(&sent, device->m_nPid);
}

// Sends the stored orientation again, so that the half turn is worked out afresh from the device's
// present status.
void MainWindow::onFlippingScreen(int)
{
    CTablet *current = CurrentDevice();
    if (tagTablet_XMLData *settings = current ? current->GetTabletXMLData() : nullptr)
        DisplaySwitchRorationChanged(current, settings->TabletConfig.Orientation);
}

void MainWindow::GetDisplaySwitchCMBIndex(CTablet *device)
{
    tagTablet_XMLData *settings = device ? device->GetTabletXMLData() : nullptr;
    if (!settings)
        return;
    const int screen = device->m_nScreenIndex;
    // The rotation recorded for the device's screen wins; a screen index of 0 or out of range
    // falls back to the profile's orientation.
    const int index = screen > 0 && screen < kDisplayEntries ? CGlobalData::DisplayContentArray[screen].Rotation % 4
                                                             : settings->TabletConfig.Orientation;
    if (device != CurrentDevice())
        return;
    // Without the blocker, showing a reported rotation would signal like a choice made by the
    // user.
    const QSignalBlocker blocker(ui->comboBox_DisplaySwitch);
    ui->comboBox_DisplaySwitch->setCurIndex(index);
}

void MainWindow::RgbAppliedBtnFunction(CTablet *device, int mode, bool)
{
    if (!device || mode < 0 || mode >= ui->PreferColorListView->count())
        return;
    const QSignalBlocker blocker(ui->PreferColorListView);
    ui->PreferColorListView->setCurrentRow(mode);
}

void MainWindow::UpdatePentabletSleepTimeForUI(int time)
{
    const QSignalBlocker blocker(ui->SleepTimeSlider);
    ui->SleepTimeSlider->setValue(time);
}

void MainWindow::on_DisplaySwitchIndexChanged(int index)
{
    DisplaySwitchRorationChanged(CurrentDevice(), index);
}

} // namespace quill
