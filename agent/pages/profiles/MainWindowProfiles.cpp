// The main window's part in pairing and diagnostics: the two settings-menu
// entries, the update-check choice, and what the diagnostic window is fed
// while it exists.

#include "agent/shell/MainWindow.h"

#include "platform/LogCategories.h"
#include "ui_MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/pages/profiles/DiagnosisFunction.h"
#include "agent/pages/profiles/PairDevice.h"
#include "agent/shell/AgentVersion.h"
#include "agent/store/GlobalData.h"
#include "common/DeviceTable.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/SystemInfo.h"

#include <QFileInfo>
#include <QtDebug>

namespace quill {

using devicelink::MacDriverHandleClass;

void MainWindow::onPairDevice()
{
    PairDevice dialog(this);
    dialog.ShowDialogInCenter();
    connect(this, &MainWindow::DongleConnect, &dialog, &PairDevice::onDongleConnect);
    dialog.exec();
}

void MainWindow::onDiagnosisFun()
{
    if (m_profiles.m_pDiagnosis)
        m_profiles.m_pDiagnosis->close();
    auto *window = new DiagnosisFunction(this);
    m_profiles.m_pDiagnosis = window;
    connect(window, &DiagnosisFunction::CheckUpdateDriver, this, &MainWindow::onCheckUpdateDriver);
    window->ReflashDeviceItem();
    window->UpdateCheckUpdateDriver(m_bNotCheckUpdate);
    window->UpSystemVersion(platform::systemDescription());
    window->UpDriverVersion(ui->lab_version->text(), m_strConfigVersion);
    // However it closes (Close, Escape), the window is forgotten and its use
    // of the driver's forwarding ends.
    AcquirePenDataForwarding();
    connect(window, &QDialog::finished, this, [this, window] {
        if (m_profiles.m_pDiagnosis == window)
            m_profiles.m_pDiagnosis = nullptr;
        ReleasePenDataForwarding();
        window->deleteLater();
    });
    window->ShowDialogInCenter();
    window->exec();
}

void MainWindow::onCheckUpdateDriver(bool hide)
{
    m_bNotCheckUpdate = hide;
    // The user's own flags only: the installation's stay its own.
    const QString path = platform::userFlagPath(Guide_InfoPlist);
    QVariantMap flags;
    if (QFileInfo::exists(path) && !platform::readPropertyList(path, flags)) {
        // A damaged file is left as it is; the choice holds for this run.
        qWarning() << "notcheckupdate not stored: cannot read" << path;
    } else {
        flags.insert(QStringLiteral("notcheckupdate"), hide);
        if (!platform::writeFlagFile(Guide_InfoPlist, flags))
            qWarning() << "notcheckupdate not stored in" << path;
    }
    if (hide) {
        ui->btn_update->hide();
        ui->btn_firmwareupdate->hide();
        return;
    }
    // The buttons come back only with a reply that offers something newer.
    if (m_strDriverVersion.isNull())
        m_strDriverVersion = QString(kAgentShortVersion);
    if (m_strDriverVersion != kAgentShortVersion)
        CheckUpdateService();
    else
        qCDebug(lcAgent) << "driver version" << m_strDriverVersion;
}

QString MainWindow::DeleteMapItem(CTablet *tablet)
{
    // The device link's removal: the object leaves its slot next.
    if (tablet && tablet->m_DeviceAttributes.TabletType == kClassDongle)
        m_profiles.m_nLeavingDongleSlot = tablet->m_nIndex;
    return DeviceLinkReceiver::DeleteMapItem(tablet);
}

void MainWindow::ReflashDeviceItem()
{
    const int dongle = m_profiles.m_nLeavingDongleSlot;
    m_profiles.m_nLeavingDongleSlot = -1;
    if (dongle >= 0 && dongle < kUsedTabletSlots && !CGlobalData::TabletArray[dongle])
        emit DongleConnect(false, dongle);
    if (m_profiles.m_pDiagnosis)
        m_profiles.m_pDiagnosis->ReflashDeviceItem();
}

void MainWindow::ReceivMultiData(CTablet *device, const MULTIDRDATA &record, bool eraser, int pen, const QString &)
{
    if (m_profiles.m_pDiagnosis) {
        // The report waited in the queue: a device that left meanwhile is gone.
        if (IsHeldDevice(device) && m_profiles.m_pDiagnosis->ShowsReportsOf(*device))
            m_profiles.m_pDiagnosis->UpdataXYZ(record);
    } else { // the cursor-offset preview follows the pen
        emit PenMovePos();
    }
    RouteLivePenData(device, record, eraser, pen);
}

} // namespace quill
