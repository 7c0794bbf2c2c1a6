// The pen pages' customize menus with the mouse-mode speed, and the radial
// menu page: its eight item selectors, saving and restoring.

#include "agent/shell/MainWindow.h"

#include "platform/LogCategories.h"
#include "ui_MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/functions/pickers/NumberCombox.h"
#include "agent/functions/pickers/RadialDialog.h"
#include "agent/pages/devices/CustomizeMenu.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/store/AssignmentData.h"
#include "agent/store/MappingFields.h"
#include "agent/store/XMLValues.h"
#include "agent/widgets/ApplyToAllAPP.h"
#include "agent/widgets/QPrefenceItemWidget.h"
#include "common/DeviceTable.h"

#include <QDebug>

#include <cstring>

namespace quill {

using devicelink::MacDriverHandleClass;

namespace {
// Picked in a radial selector, this id asks for the item's default and is replaced by it before
// anything is stored.
constexpr short kDefaultItemId = 10;
}

// ------------------------------------------------------------ customize menus

void MainWindow::OpenCustomizeMenu(int pen)
{
    CTablet *device = CurrentDevice();
    tagTablet_XMLData *settings = device ? device->GetTabletXMLData() : nullptr;
    if (!settings)
        return;
    // A reference to the array's entry, so the menu made below is kept there and both connections
    // are made only once per pen. The index is not checked here; the two button slots pass 0 and
    // 1.
    CustomizeMenu *&menu = m_pens.m_pCustomizeMenus[pen];
    if (!menu) {
        menu = new CustomizeMenu(pen, this);
        connect(menu, &CustomizeMenu::CustomizeMenuAction, this, &MainWindow::onPenCustomizeSelect);
        connect(this, &MainWindow::PenTabletChange, menu, &CustomizeMenu::OnHideDialog);
    }
    // The menu outlives a change of device, so its check marks are set again from the current
    // profile at each opening.
    menu->SetActionCheckMode(settings);
    menu->move(mapToGlobal(QPoint(0, 0)) + QPoint(711, 135));
    menu->show();
    menu->activateWindow();
}

void MainWindow::on_LPenCustomMenuBtn_clicked() { OpenCustomizeMenu(0); }
void MainWindow::on_TPenCustomMenuBtn_clicked() { OpenCustomizeMenu(1); }

// Pen 0 writes the LargePen fields and any other number the ThinPen ones. The change is made
// inside changeMapping, then the preferences are saved, and the resulting configuration goes to
// the driver.
void MainWindow::onPenCustomizeSelect(int pen, int action, int value)
{
    qCDebug(lcAgent) << "PeniD" << pen << action << value;
    CTablet *device = CurrentDevice();
    tagTablet_XMLData *settings = device ? device->GetTabletXMLData() : nullptr;
    if (!settings)
        return;
    const bool large = pen == 0;
    tagTabletConfig sent = changeMapping(*settings, [&](tagTabletConfig &c, bool &) {
        switch (action) {
        // The fields say "disable" while the value says "on", so the sense is turned round: value
        // 0 stores true and value 1 stores false. Actions 2 and 4 work the same way.
        case 1:
            (large ? c.LargePen_DisablePenTilt : c.ThinPen_DisablePenTilt) = value == 0;
            break;
        case 2:
            (large ? c.LargePen_DisablePenButtons : c.ThinPen_DisablePenButtons) = value == 0;
            break;
        // Counterpart of the mouse speed action: this one clears the relative flag whatever the
        // value is and leaves the stored speed alone, while choosing a speed stores it and sets
        // the flag.
        case 3:
            (large ? c.LargePen_RelativeCoords : c.ThinPen_RelativeCoords) = 0;
            break;
        case 4:
            (large ? c.LargePen_DisableTipClick : c.ThinPen_DisableTipClick) = value == 0;
            break;
        case CustomizeMenu::kMouseSpeedAction:
            (large ? c.LargePen_Speed : c.ThinPen_Speed) = int16_t(value);
            (large ? c.LargePen_RelativeCoords : c.ThinPen_RelativeCoords) = 1;
            break;
        // An unknown action alters no field, yet the save and the send below still take place.
        default:
            break;
        }
    }).config;
    device->SavePreferencesConfig();
    MacDriverHandleClass().sendTabletConfig(&sent, device->m_nPid);
}

// ------------------------------------------------------------- radial page

void MainWindow::InitRadialMenuUI()
{
    ui->RMCustomTabButtonB->hide();
    ui->RMCustomTabButtonC->hide();
    ui->CustomTabButtonOption->hide();
    NumberCombox *selectors[] = {ui->RadialCMB1, ui->RadialCMB2, ui->RadialCMB3, ui->RadialCMB4,
                                 ui->RadialCMB5, ui->RadialCMB6, ui->RadialCMB7, ui->RadialCMB8};
    for (int i = 0; i < kRadialItemCount; ++i) {
        NumberCombox *selector = selectors[i];
        m_pens.m_radialSelectors[i] = selector;
        // Labels count from 1 to 8 while the array counts from 0; OnRadialNumberComboxChange
        // likewise takes item numbers from 1.
        selector->SetLabel0Text(i + 1);
        selector->SetKeyBoxType(6);
        connect(selector, &NumberCombox::NumberComboxChange, this, &MainWindow::OnRadialNumberComboxChange);
        connect(this, &MainWindow::PenTabletChange, selector, &NumberCombox::OnHideDialog);
    }
}

// The pointer leads into the current device's own data, so it must not be kept beyond that device.
// A non-null result also proves that the device and its m_pDevicesXMLData exist, which the callers
// rely on when they use both without a further check.
tagRadialSetNode *MainWindow::CurrentRadialSet() const
{
    CTablet *device = CurrentDevice();
    if (!device || !device->m_pDevicesXMLData)
        return nullptr;
    return &device->m_pDevicesXMLData->RadialData.Common.Sets[0];
}

void MainWindow::RefillRadialSelectors()
{
    const tagRadialSetNode *set = CurrentRadialSet();
    if (!set)
        return;
    for (int i = 0; i < kRadialItemCount; ++i)
        m_pens.m_radialSelectors[i]->SetKeyUIData(set->Items[i].node.Actid, set->Items[i].node.data);
}

// Stores one selector's choice in the set, shows it again, and saves. Item numbers outside 1 to 8
// are dropped before they can index the set.
void MainWindow::OnRadialNumberComboxChange(int item, short group, short id, QString data)
{
    CTablet *device = CurrentDevice();
    tagRadialSetNode *set = CurrentRadialSet();
    if (!set || item < 1 || item > kRadialItemCount)
        return;
    tagKeyNode &to = set->Items[item - 1].node;
    // The default's values replace the arguments, so both cases share the storing code below. For
    // item 3 they come from DefaultItems[2].
    if (id == kDefaultItemId) {
        const tagKeyNode &from = device->m_pDevicesXMLData->RadialData.DefaultItems[item - 1].node;
        group = from.id;
        id = from.Actid;
        data = assignment::readField(from);
    }
    // The names cross here: the node's id takes the group, and its Actid takes the id that was
    // picked.
    to.id = group;
    to.Actid = id;
    xmlvalue::putUtf8(to.data, data);
    // Refilled from the node just written, so after a reset to default the selector shows the real
    // action instead of the placeholder id.
    m_pens.m_radialSelectors[item - 1]->SetKeyUIData(to.Actid, to.data);
    device->SaveRadialMenuConfig();
    if (m_devices.m_pRadialDialog)
        m_devices.m_pRadialDialog->RelashLabel();
}

void MainWindow::on_RadialPicSaveBtn_clicked()
{
    if (CTablet *device = CurrentDevice())
        device->SaveRadialMenuConfig();
}

void MainWindow::on_RadialPicRestoreBtn_clicked()
{
    ApplyToAllAPP box(this);
    // The radial page has no list entry of its own: its tab names it.
    box.InitLanguageUI(1, ui->RMCustomTabButtonA->text());
    // exec() runs its own event loop, so the current device can change while the question is open.
    // Closing the box then ends the wait. Both connections end with the box, which lives on the
    // stack.
    connect(this, &MainWindow::PenTabletChange, &box, &QWidget::close);
    connect(this, &MainWindow::HideDialog, &box, &QWidget::close);
    box.ShowDialogInCenter();
    if (box.exec() == 1)
        ResetRadialSetting();
}

// Copies each default node whole over the current set's node and refills its selector in the same
// pass. The reset flag is up during the copying and down again before the save.
void MainWindow::ResetRadialSetting()
{
    CTablet *device = CurrentDevice();
    tagRadialSetNode *set = CurrentRadialSet();
    if (!set)
        return;
    device->SetResetFalg(true);
    for (int i = 0; i < kRadialItemCount; ++i) {
        set->Items[i].node = device->m_pDevicesXMLData->RadialData.DefaultItems[i].node;
        m_pens.m_radialSelectors[i]->SetKeyUIData(set->Items[i].node.Actid, set->Items[i].node.data);
    }
    device->SetResetFalg(false);
    device->SaveRadialMenuConfig();
}

void MainWindow::SetCurrentDevice(CTablet *tablet)
{
    // Has to be worked out before the base class stores the new tablet; afterwards the comparison
    // would always find them equal.
    const bool changed = tablet != CurrentDevice();
    // Stored before the refill and the signal below, because those reach the new device through
    // CurrentDevice().
    DeviceLinkReceiver::SetCurrentDevice(tablet);
    if (!changed)
        return;
    // The pen pages, the radial page and the preferences write what their
    // menus and boxes choose to the current device: those close when it
    // changes, and when it leaves, before anything of it goes, so that no
    // choice lands on the device that comes after it.
    disconnect(m_devices.m_currentLeaving);
    // With no tablet there is nothing to watch, and the old device's connection is already gone.
    if (tablet)
        m_devices.m_currentLeaving = connect(tablet, &CTablet::Leaving, this, &MainWindow::PenTabletChange);
    // The radial page shows the device it edits.
    if (m_pens.m_radialSelectors[0])
        RefillRadialSelectors();
    // Sent for a null tablet too, so open menus also close when no device is left.
    emit PenTabletChange();
    ShowCurrentDevice();
}

// SetCurrentDevice returns early for the device that is already current, so that case refreshes
// the pages directly. For another device, SetCurrentDevice ends with the same refresh.
void MainWindow::ShowDevice(CTablet *device)
{
    if (device == CurrentDevice())
        ShowCurrentDevice();
    else
        SetCurrentDevice(device);
}

void MainWindow::ShowCurrentDevice()
{
    // A device becomes current in many ways (the list, the strips, the
    // picker, the pen that is used, an arrival, the driver listing its
    // devices again); whichever it was, the pen pages show its profile and
    // write their choices to it, and the strips and the picker mark it.
    CTablet *device = CurrentDevice();
    // The position i serves both as page index and as list index, so m_devicePages and the list's
    // items must keep the same order. The first page that matches ends the search, and without a
    // device the loop does not run.
    for (int i = 0; device && i < m_devices.m_devicePages.size(); ++i) {
        PentabletWidget *page = m_devices.m_devicePages[i];
        if (page->GetWidgetTablet() != device)
            continue;
        ui->preference_items->setSelectAppItem(i, false);
        // Pen displays use page 1 of the stack, all other device classes page 0.
        ui->stackedWidget->setCurrentIndex(isPenDisplayClass(uint8_t(page->deviceType())) ? 1 : 0);
        break;
    }
    // These updates run even when no page matched or no device is current, so they must cope with
    // both.
    UpdatePreferenceUI();
    UpdateTabletPENUIByAppChange();
    UpdatePenWidgetTabBtn();
}

} // namespace quill
