// MainWindow members of the pen display's virtual tablet area: the page
// picture, the overlays shown while the pen is switched to another screen,
// the end of a custom edit and the driver's areas that go with them.

#include "agent/shell/MainWindow.h"

#include "platform/LogCategories.h"
#include "ui_MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/pages/display/EditVirtualControl.h"
#include "agent/pages/display/TeskScreenSelectArea.h"
#include "agent/pages/display/TeskUISelectAreaWidget.h"
#include "agent/pages/display/TeskWorkAreaWidget.h"
#include "agent/pages/display/VirtualArea.h"
#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"
#include "agent/store/TabletXMLData.h"
#include "agent/widgets/TranslucentWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QtDebug>

#include <cstring>

namespace quill {

using devicelink::MacDriverHandleClass;

namespace {

tagTablet_XMLData *recordOf(CTablet *device)
{
    return device ? device->GetTabletXMLData() : nullptr;
}

// Keeps the low 16 bits of vend_pid. The device is not checked, so a caller must have ruled out
// null, as a non-null result of recordOf does.
int pidOf(const CTablet *device)
{
    return uint16_t(device->m_DeviceAttributes.vend_pid);
}

// Orientations 1 and 3 exchange width and height. Other values count as unturned, so a value
// outside 0 to 3 has to be brought into range first.
bool turned(int orientation)
{
    return orientation == 1 || orientation == 3;
}

// An index outside the table gives an empty rectangle, which callers then meet as a screen without
// size instead of reading past the array.
QRect screenEntry(const QRect *table, int k)
{
    return k >= 0 && k < kDisplayEntries ? table[k] : QRect();
}

} // namespace

// ---- The page picture ----

void MainWindow::PaintUIPreferenceTeskWorkArea()
{
    // Chooses the area in device units, from the preset or from the stored custom area, then has
    // pictureArea scale it into the drawing. The display type is set before the widget is asked
    // for its screen.
    CTablet *device = CurrentDevice();
    tagTablet_XMLData *record = recordOf(device);
    if (!record)
        return;
    const int W = device->m_DeviceAttributes.Width, H = device->m_DeviceAttributes.Height;
    if (W <= 0 || H <= 0) {
        qWarning("PaintUIPreferenceTeskWorkArea: the device reports no size; the picture stays");
        return;
    }
    tagTabletConfig &c = record->TabletConfig;
    // Brings values of either sign into 0 to 3 before they index PictureRect: -1 becomes 3 and 5
    // becomes 1.
    const int r = (c.Orientation % 4 + 4) % 4;
    const tagPictureRect &pr = c.PictureRect[r];
    const QRect C(pr.X, pr.Y, pr.W, pr.H);
    QRect area;
    if (c.PannelId >= 0 && c.PannelId < virtualarea::kCustomPreset) {
        const QRectF a = virtualarea::presetArea(c.PannelId, W, H);
        area = QRect(int(a.x()), int(a.y()), int(a.width()), int(a.height()));
    } else {
        float x = c.TX, y = c.TY, w = c.TW, h = c.TH;
        device->LoadCustomVirtualWorkArea(x, y, w, h);
        changeMapping(*record, [&](tagTabletConfig &m, bool &) { m.TX = x; m.TY = y; m.TW = w; m.TH = h; });
        // A quarter turn scales the area from the turned axes back to W by H. With W 200 and H
        // 100, a full turned area of 100 by 200 becomes 100 * 200 / 100 = 200 wide and 200 * 100 /
        // 200 = 100 high.
        if (turned(r))
            area = QRect(int(c.TX * W / H), int(c.TY * H / W), int(c.TW * W / H), int(c.TH * H / W));
        else
            area = QRect(int(c.TX), int(c.TY), int(c.TW), int(c.TH));
    }
    ui->DisplayUIWidget->SetDisplayType(QString::fromUtf8(
        device->m_DeviceAttributes.ConfigName,
        int(strnlen(device->m_DeviceAttributes.ConfigName, sizeof device->m_DeviceAttributes.ConfigName))));
    // The record's picture rectangle fits another drawing; ours says where
    // its own screen is.
    const QRect screen = ui->DisplayUIWidget->ScreenInPicture();
    const QRect drawn = virtualarea::pictureArea(area, screen.isEmpty() ? C : screen, W, H);
    ui->DisplayUIWidget->SetYellowStyleUpdate(virtualarea::pageStyleSheet(c.PannelStyle, c.Opacity));
    ui->DisplayUIWidget->SetYellowAreaItem(drawn);
}

// ---- Overlays while switched ----

void MainWindow::RePaintScreenYellowArea(CTablet *device)
{
    // Puts up the overlay on the target screen, tells the driver and then redraws the work-area
    // overlay. That needs an active mapping, a target other than the pen display's own screen and
    // more than one screen; without them both overlays close.
    tagTablet_XMLData *record = recordOf(device);
    if (record && readMapping(*record).screenActive) {
        int k = record->TabletConfig.ScreenId;
        const int u = device->m_nScreenIndex;
        if (k != u && CGlobalData::ScreenNum != 1) {
            // A target left behind by removed screens names no screen: the
            // pen goes to all displays, and no gone screen's area is sent.
            if (k < 0 || k > CGlobalData::ScreenNum || k >= kDisplayEntries) {
                qWarning("RePaintScreenYellowArea: screen %d is gone; all displays", k);
                k = 0;
                changeMapping(*record, [](tagTabletConfig &c, bool &) { c.ScreenId = 0; });
            }
            const QRect target = CGlobalData::ScreenArray[k];
            // Returns before anything is closed, so overlays already up and the active flag stay
            // as they are.
            if (target.width() <= 0 || target.height() <= 0) {
                qWarning("RePaintScreenYellowArea: screen %d has no size; nothing is shown or sent", k);
                return;
            }
            if (m_virtualArea.m_screenAreaOverlay)
                m_virtualArea.m_screenAreaOverlay->CloseWidget();
            auto *overlay = new TeskScreenSelectArea(nullptr);
            m_virtualArea.m_screenAreaOverlay = overlay;
            overlay->SetBackColorStyle(record->TabletConfig.PannelStyle, record->TabletConfig.Opacity);
            connect(this, &MainWindow::TskDisConnect, overlay, &TeskScreenSelectArea::CloseWidget);
            // A parentless window: it goes with the main window.
            connect(this, &QObject::destroyed, overlay, &TeskScreenSelectArea::CloseWidget);
            const int boxes = m_penDisplay.m_pDisplaySwitchGroup ? m_penDisplay.m_pDisplaySwitchGroup->buttons().size() : 0;
            QAbstractButton *box = m_penDisplay.m_pDisplaySwitchGroup ? m_penDisplay.m_pDisplaySwitchGroup->button(k) : nullptr;
            const QString name = box ? box->text() : QString();
            if (k == 0)
                overlay->SetScreenArea(CGlobalData::LogicScreenArray[0], name, true);
            else if (k < boxes)
                overlay->SetScreenArea(CGlobalData::LogicScreenArray[k], name, false);
            ui->RecalibrateBtn->setEnabled(false);
            tagTabletConfig config = changeMapping(*record, [&](tagTabletConfig &c, bool &) {
                                         c.SX = int16_t(target.left());
                                         c.SY = int16_t(target.top());
                                         c.SW = int16_t(target.width());
                                         c.SH = int16_t(target.height());
                                     }).config;
            // The target rectangle goes to the driver before the switch is turned on, so the
            // switch does not start with an area set earlier.
            MacDriverHandleClass().SetChangeScreenArea(&config, pidOf(device), k);
            qCDebug(lcAgent) << "screem orgin:" << target;
            MacDriverHandleClass().sendChangeScreenActive(true, pidOf(device));
            RePaintTeskWorkArea(device, false);
            return;
        }
        // The pen is already on its own screen, or there is just one. The flag is cleared before
        // CloseTskYellowArea because that method reads it to decide whether RecalibrateBtn is
        // enabled.
        changeMapping(*record, [](tagTabletConfig &, bool &active) { active = false; });
    }
    CloseTskYellowArea();
}

void MainWindow::closeWorkAreaOverlay()
{
    // Closing deletes the window later from the event loop, so an overlay
    // whose own button got here returns safely from its signal.
    if (TeskWorkAreaWidget *overlay = m_virtualArea.m_workAreaOverlay) {
        // Both directions are cut before closing, so nothing the old overlay emits while it goes
        // can reach this window, which may already hold a new one.
        disconnect(this, nullptr, overlay, nullptr);
        disconnect(overlay, nullptr, this, nullptr);
        overlay->CloseWidget();
    }
    m_virtualArea.m_workAreaOverlay = nullptr;
}

// Closes both overlays even with no device, then updates the calibration button and tells the
// driver that the switch is off. It does not clear the record's active flag: a caller that wants
// the mapping off must do that first, or the button stays disabled.
void MainWindow::CloseTskYellowArea()
{
    if (TeskScreenSelectArea *overlay = m_virtualArea.m_screenAreaOverlay)
        overlay->CloseWidget();
    m_virtualArea.m_screenAreaOverlay = nullptr;
    closeWorkAreaOverlay();
    CTablet *device = CurrentDevice();
    if (!device)
        return;
    if (tagTablet_XMLData *record = device->GetTabletXMLData())
        ui->RecalibrateBtn->setEnabled(!readMapping(*record).screenActive);
    MacDriverHandleClass().sendChangeScreenActive(false, pidOf(device));
}

// Places the virtual area on the pen display's own screen, shows it and sends it to the driver.
// With custom true the area is being edited: it is shown although the mapping is inactive, and it
// is not fitted to the target's shape.
void MainWindow::RePaintTeskWorkArea(CTablet *device, bool custom)
{
    tagTablet_XMLData *record = recordOf(device);
    if (!record || (!readMapping(*record).screenActive && !custom)) {
        CloseTskYellowArea();
        return;
    }
    closeWorkAreaOverlay();
    QPointer<TeskWorkAreaWidget> overlay = new TeskWorkAreaWidget(device->m_nIndex, nullptr);
    m_virtualArea.m_workAreaOverlay = overlay;
    connect(this, &MainWindow::TskDisConnect, overlay, &TeskWorkAreaWidget::CloseWidget);
    connect(this, &QObject::destroyed, overlay, &TeskWorkAreaWidget::CloseWidget);
    connect(overlay, &TeskWorkAreaWidget::ButtonSignal, this, &MainWindow::onTeskWorkAreaWidgetButtonAction);

    tagTabletConfig &c = record->TabletConfig;
    const int boxes = m_penDisplay.m_pDisplaySwitchGroup ? m_penDisplay.m_pDisplaySwitchGroup->buttons().size() : 0;
    int k = c.ScreenId;
    if (k < 0 || k > CGlobalData::ScreenNum || (boxes > 0 && k > boxes) || k >= kDisplayEntries) {
        k = 0;
        changeMapping(*record, [](tagTabletConfig &m, bool &) { m.ScreenId = 0; });
    }
    overlay->SetShowBlackLineForEveryScreen(k == 0);
    overlay->SetBackColorStyle(c.PannelStyle, c.Opacity);

    float x = c.TX, y = c.TY, w = c.TW, h = c.TH;
    if (custom) {
        float cx = 0, cy = 0, cw = 0, ch = 0;
        if (device->LoadCustomVirtualWorkArea(cx, cy, cw, ch)) {
            x = cx; y = cy; w = cw; h = ch;
        }
    }
    const int r = c.Orientation;
    const int s = CGlobalData::DisplayContentArray[0].Rotation;
    // When the mapping and the screen differ by a quarter turn, the axes change places: an area at
    // 10, 20 of 300 by 200 becomes one at 20, 10 of 200 by 300. A half turn needs no swap.
    if (r != s && turned(r) != turned(s)) {
        x = c.TY; y = c.TX; w = c.TH; h = c.TW;
    }
    qCDebug(lcAgent).nospace() << "nPannelSX:" << x << ",nPannelSY:" << y << ",nPannelSW:" << w << ",nPannelSH:" << h;

    virtualarea::AspectFit fit;
    fit.area = QRectF(x, y, w, h);
    if (!custom)
        fit = virtualarea::fitToScreen(fit.area, CGlobalData::ScreenArray[k]);
    device->setTskWorkAreaScroll(fit.scrollX, fit.scrollY);

    int u = device->m_nScreenIndex;
    // Single screens count from 1, as 0 means all displays, so a value outside 1 to ScreenNum
    // names no screen for the overlay. After onDeskScreenChanged the index is read again, and the
    // overlay and record are checked again because they may be gone.
    if (u < 1 || u > CGlobalData::ScreenNum) {
        onDeskScreenChanged(0);
        if (!overlay || !recordOf(device))
            return;
        u = device->m_nScreenIndex;
    }
    if (boxes == 0)
        return;
    overlay->SetInCustomResizeMode(custom, u);

    const float W = device->m_DeviceAttributes.Width, H = device->m_DeviceAttributes.Height;
    // A turned screen is H wide and W high in device units, so the two sizes are exchanged for it.
    const bool upright = s == 0 || s == 2;
    const QRect P = screenEntry(CGlobalData::LogicScreenArray, u);
    const QRectF on = virtualarea::areaOnScreen(fit.area, P, upright ? W : H, upright ? H : W);
    if (on.isNull() || P.width() <= 0 || P.height() <= 0) {
        qWarning("RePaintTeskWorkArea: the pen display or its screen %d has no size; nothing is shown or sent", u);
        closeWorkAreaOverlay();
        return;
    }
    QAbstractButton *box = m_penDisplay.m_pDisplaySwitchGroup->button(k);
    overlay->SetWorkArea(on, box ? box->text() : QString(), P.left(), P.top());
    overlay->update();
    showOverDesktop(overlay);

    // Works on a copy, so the record keeps its own area. The copy is sent twice: first with the
    // area on the screen, then converted to device units and cut to whole numbers, as 12.9 becomes
    // 12.
    tagTabletConfig copy = readMapping(*record).config;
    copy.TX = float(on.x());
    copy.TY = float(on.y());
    copy.TW = float(on.width());
    copy.TH = float(on.height());
    MacDriverHandleClass().sendTabletConfig(&copy, pidOf(device));
    const QRectF units = virtualarea::screenToDevice(on, P, W, H);
    copy.TX = float(int(units.x()));
    copy.TY = float(int(units.y()));
    copy.TW = float(int(units.width()));
    copy.TH = float(int(units.height()));
    MacDriverHandleClass().SetChangeTabletWorkArea(&copy, pidOf(device));
}

// ---- The overlay's buttons and the end of a custom edit ----

void MainWindow::onTeskWorkAreaWidgetButtonAction(int slot, int button)
{
    // Buttons 1 and 2 go through ReceivActionMsg for the overlay's own slot, while 3 and 4 end a
    // custom edit on the current device: 3 drops the changes, 4 stores them. Other numbers do
    // nothing.
    switch (button) {
    case 1:
        ReceivActionMsg(slot, 402, 0);
        return;
    case 2: {
        CTablet *device = slot >= 0 && slot < kTabletSlots ? CGlobalData::TabletArray[slot] : nullptr;
        if (tagTablet_XMLData *record = recordOf(device)) {
            changeMapping(*record, [](tagTabletConfig &, bool &active) { active = false; });
            ReceivActionMsg(slot, 409, 0);
        } else {
            CloseTskYellowArea();
        }
        return;
    }
    case 3:
        // Closed first because FinishCustomEdit can open a modal dialog, and the overlay would
        // otherwise stay up during it.
        closeWorkAreaOverlay();
        FinishCustomEdit();
        return;
    case 4:
        if (TeskWorkAreaWidget *overlay = m_virtualArea.m_workAreaOverlay) {
            CTablet *device = CurrentDevice();
            tagTablet_XMLData *record = recordOf(device);
            if (record) {
                const QRectF R = overlay->GetWorkArea();
                const QRect P = screenEntry(CGlobalData::LogicScreenArray, device->m_nScreenIndex);
                const int o = record->TabletConfig.Orientation;
                const float W = device->m_DeviceAttributes.Width, H = device->m_DeviceAttributes.Height;
                QRectF area = virtualarea::screenToDevice(R, P, turned(o) ? H : W, turned(o) ? W : H);
                if (area.isNull()) {
                    qWarning("onTeskWorkAreaWidgetButtonAction: the pen display's screen has no size; not saved");
                } else {
                    // The mapping takes the area only when the custom preset is chosen. With
                    // another preset the area is still stored as the custom one, and the mapping
                    // stays as it is.
                    if (record->TabletConfig.PannelId == virtualarea::kCustomPreset) {
                        changeMapping(*record, [&](tagTabletConfig &c, bool &) {
                            c.TX = float(area.x());
                            c.TY = float(area.y());
                            c.TW = float(area.width());
                            c.TH = float(area.height());
                        });
                    }
                    // Stored unturned, exactly as the loader turns it back.
                    if (turned(o))
                        area = virtualarea::unturnedCustomArea(area, W, H);
                    device->SaveCustomVirtualWorkArea(float(area.x()), float(area.y()), float(area.width()),
                                                      float(area.height()));
                }
            }
            closeWorkAreaOverlay();
            PaintUIPreferenceTeskWorkArea();
        }
        FinishCustomEdit();
        return;
    default:
        return;
    }
}

// Each flag is cleared before its step runs, because the reopened dialog can start a new edit that
// sets flags again. With flags 3, the 1 is cleared and the dialog opens; once it closes, the 2 is
// cleared, the mapping becomes active again and its overlay is redrawn.
void MainWindow::FinishCustomEdit()
{
    if (m_virtualArea.m_customEditFlags & 1) {
        m_virtualArea.m_customEditFlags &= ~1;
        EditVirtualControlShow(true);
    }
    if (m_virtualArea.m_customEditFlags & 2) {
        m_virtualArea.m_customEditFlags &= ~2;
        CTablet *device = CurrentDevice();
        if (tagTablet_XMLData *record = recordOf(device)) {
            changeMapping(*record, [](tagTabletConfig &, bool &active) { active = true; });
            RePaintTeskWorkArea(device, false);
        }
    }
}

// Suspends an active mapping for the length of the edit and notes that with flag 2, so
// FinishCustomEdit can switch it on again. The flags are added, not assigned, to keep a 2 that is
// already waiting.
void MainWindow::on_EditInCustomModeInYellowWorkArea(int flags)
{
    CTablet *device = CurrentDevice();
    tagTablet_XMLData *record = recordOf(device);
    if (!record)
        return;
    if (readMapping(*record).screenActive) {
        changeMapping(*record, [](tagTabletConfig &, bool &active) { active = false; });
        m_virtualArea.m_customEditFlags |= 2;
    }
    RePaintTeskWorkArea(device, true);
    m_virtualArea.m_customEditFlags |= flags;
}

// ---- The dialog ----

void MainWindow::EditVirtualControlShow(int custom)
{
    EditVirtualControl dialog(this);
    dialog.ShowDialogInCenter();
    CTablet *device = CurrentDevice();
    dialog.InitPentablet(device, custom != 0);
    connect(&dialog, &EditVirtualControl::EditInCustomMode, this,
            &MainWindow::on_EditInCustomModeInYellowWorkArea, Qt::DirectConnection);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The current device may have changed while the dialog ran, so it and its record are fetched
    // again; the choices go to the display that is current now.
    device = CurrentDevice();
    tagTablet_XMLData *record = recordOf(device);
    if (!record)
        return;
    short preset = 0, style = 0;
    float opacity = 0;
    dialog.GetWorkRect(preset);
    dialog.GetStyleItem(style, opacity);
    changeMapping(*record, [&](tagTabletConfig &c, bool &) {
        c.PannelId = preset;
        c.PannelStyle = style;
        c.Opacity = opacity;
    });
    // Comes after the new preset is in the record and before the picture, the overlay and the
    // driver's copy read it.
    device->CaculateTeskWorkYellowArea();
    PaintUIPreferenceTeskWorkArea();
    if (readMapping(*record).screenActive)
        RePaintTeskWorkArea(device, false);
    // RePaintTeskWorkArea does not rebuild the overlay on the target screen, so that one gets the
    // new style here.
    if (m_virtualArea.m_screenAreaOverlay)
        m_virtualArea.m_screenAreaOverlay->SetBackColorStyle(style, opacity);
    device->SavePreferencesConfig();
    tagTabletConfig config = readMapping(*record).config;
    MacDriverHandleClass().SetChangeTabletWorkArea(&config, pidOf(device));
}

} // namespace quill
