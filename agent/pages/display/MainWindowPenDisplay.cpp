// The main window's pen-display page and the tablet preferences around it:
// the display switch and its shortcut, the exclusion boxes, the rotation,
// the page's refresh, the picture controls and sleep time, the resets,
// calibration, cursor offset and precision mode.

#include "agent/shell/MainWindow.h"

#include "platform/LogCategories.h"
#include "ui_MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/pages/display/CursorOffset.h"
#include "agent/pages/display/JingXiMode.h"
#include "agent/pages/display/PreferencesMapping.h"
#include "agent/pages/display/PenDisplayCommands.h"
#include "agent/pages/display/ScreenCalibrate.h"
#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"
#include "agent/store/TabletXMLData.h"
#include "agent/pages/profiles/QAppItemWidget.h"
#include "agent/widgets/ApplyToAllAPP.h"
#include "agent/widgets/LanguageText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include <cstring>

namespace quill {

using devicelink::MacDriverHandleClass;
using pendisplay::isPenDisplayType;
using pendisplay::recordOf;

namespace {

int typeOf(const CTablet *device)
{
    return pendisplay::deviceType(device);
}

// Names are read to at most the array's size, since one that fills the array has no closing zero.
// The entry is the display's number, counted from 1 by the callers here.
QString displayName(int entry)
{
    const tagDisplayContent &d = CGlobalData::DisplayContentArray[entry];
    return QString::fromUtf8(d.Name, int(strnlen(d.Name, sizeof d.Name)));
}

// Runs one change on a widget with its signals held, so that a value put there by code is not
// handled as the user's own. The blocker ends with the call and puts back the state it found, so
// nested use is fine.
template <typename W, typename F>
void blocked(W *widget, F &&change)
{
    const QSignalBlocker blocker(widget);
    change(widget);
}

} // namespace

// ---- Set-up ----

void MainWindow::InitDisplayView()
{
    // Each marker is looked up by name at run time, and a number with no widget in the form is
    // passed over.
    for (int n : pendisplay::markerNumbers())
        if (QWidget *marker = findChild<QWidget *>(QStringLiteral("RgbAppliedBtnDis%1").arg(n))) {
            marker->hide();
            marker->setEnabled(true);
        }
    ui->DisplaySwitchLabelText->hide();
    ui->DisplaySwitchLabelwidget->hide();
    ui->comboBox_mapping_display->setMenuCoordinateOffset(20, 0);
    connect(ui->comboBox_mapping_display, &MenuCombox::MenuComboxActiveItem, this,
            &MainWindow::on_mapping_display_IndexChanged);

    // The APPLY group and the sliders' connections (the list and texts are the text pass's).
    m_penDisplay.m_pRgbAppliedGroup = new QButtonGroup(this);
    // The id, not the number in the button's name, is what reaches RgbAppliedBtnMessage, and the
    // two differ for three buttons: RgbAppliedBtn7 sends 9, RgbAppliedBtn12 sends 7 and
    // RgbAppliedBtn10 sends 8. Code that looks a button up in the group has to use the id.
    const struct { QAbstractButton *button; int id; } applies[] = {
        {ui->RgbAppliedBtn1, 1}, {ui->RgbAppliedBtn2, 2}, {ui->RgbAppliedBtn3, 3}, {ui->RgbAppliedBtn4, 4},
        {ui->RgbAppliedBtn5, 5}, {ui->RgbAppliedBtn7, 9}, {ui->RgbAppliedBtn12, 7}, {ui->RgbAppliedBtn10, 8},
        {ui->RgbAppliedBtn11, 11},
    };
    for (const auto &a : applies)
        m_penDisplay.m_pRgbAppliedGroup->addButton(a.button, a.id);
    connect(m_penDisplay.m_pRgbAppliedGroup, &QButtonGroup::idClicked, this,
            &MainWindow::RgbAppliedBtnMessage);
    connect(ui->TeskBrightSlider, &TeskSettingQSlider::QSliderValueChanged, this,
            &MainWindow::on_TeskBrightQSliderValueChanged);
    connect(ui->TeskContrastSlider, &TeskSettingQSlider::QSliderValueChanged, this,
            &MainWindow::on_TeskContrastQSliderValueChanged);

    // The display-switch shortcut (the orientation menu is the text pass's).
    connect(ui->DisplaySwitchlineEdit, &QKeySequenceEdit::keySequenceChanged, this,
            &MainWindow::onDisplaySwitchlineEdit);

    m_penDisplay.m_pDisplaySwitchGroup = new QButtonGroup(this);
    // Several displays can be ticked at once, so the group must not be exclusive.
    m_penDisplay.m_pDisplaySwitchGroup->setExclusive(false);
    // The layout starts empty and lasts as long as the page; RepaintPreferenceDisplayCheckBox
    // empties and refills it, so this set-up has to run before the page's first refresh.
    m_penDisplay.m_pDisplaySwitchLayout = new QVBoxLayout(ui->scrollAreaWidgetContents);
    // idToggled also fires for changes made in code, so whoever sets a box without meaning a
    // user's choice must hold the group's signals too.
    connect(m_penDisplay.m_pDisplaySwitchGroup, &QButtonGroup::idToggled, this,
            &MainWindow::onDisplaySwitchCheckBoxLayoutslot);
}

// ---- Display switch ----

void MainWindow::ChangeMappingScreen(CTablet *device)
{
    if (!recordOf(device))
        return;
    // The step is worked out for both families of tablet, but only its result is used differently:
    // a tablet without a screen just has the page's combo follow step.kind, and only if it is the
    // device shown. A pen display goes on to the overlay and the driver.
    const pendisplay::DisplaySwitchStep step = pendisplay::stepDisplaySwitch(device);
    if (!isPenDisplayType(typeOf(device))) {
        if (device == CurrentDevice())
            ui->widget_mapping->SetComboxScreenSelect(step.kind);
        return;
    }
    // A pen display whose step asks for no sending leaves both the overlay and the driver as they
    // are.
    if (!step.send)
        return;
    RePaintScreenYellowArea(device);
    pendisplay::sendScreenActive(device, step.flag);
}

// One edit does two things: the live shortcut changes at once, and the key is stored for
// UpdatePreferenceUI to load at a later refresh.
void MainWindow::onDisplaySwitchlineEdit(const QKeySequence &sequence)
{
    m_penDisplay.m_pDisplaySwitchHotKey->setShortcut(sequence, true);
    pendisplay::storeDisplaySwitchKey(sequence);
}

// Works as a toggle over all the pen displays. The first pass looks for one that is switched on,
// turns it off and stops; only when none is on does the second pass turn on the first pen display.
// With pen displays in slots 1 and 2 and only slot 2 active, the press switches slot 2 off; with
// neither active, it switches slot 1 on.
void MainWindow::onCatchHotKey()
{
    // The action handler re-checks the target and shows or closes the overlay.
    const auto post = [this](int slot, int value) {
        // The zero timer puts the message off until control is back in the event loop. Slot and
        // value are captured by copy, because the locals are gone by then, and a window destroyed
        // in the meantime cancels the call.
        QTimer::singleShot(0, this, [this, slot, value] { ReceivActionMsg(slot, 409, value); });
    };
    // The walk stops at the first empty slot, so it counts on the used slots being filled from 0
    // without gaps.
    for (int slot = 0; slot < kUsedTabletSlots && CGlobalData::TabletArray[slot]; ++slot) {
        CTablet *device = CGlobalData::TabletArray[slot];
        tagTablet_XMLData *record = recordOf(device);
        if (record && isPenDisplayType(typeOf(device)) && readMapping(*record).screenActive) {
            pendisplay::setDisplaySwitchFlag(device, false);
            post(slot, 0);
            return;
        }
    }
    for (int slot = 0; slot < kUsedTabletSlots && CGlobalData::TabletArray[slot]; ++slot) {
        CTablet *device = CGlobalData::TabletArray[slot];
        if (recordOf(device) && isPenDisplayType(typeOf(device))) {
            pendisplay::setDisplaySwitchFlag(device, true);
            post(slot, 1);
            return;
        }
    }
}

// Rebuilds the exclusion boxes from the present list of displays. The order matters: old boxes go
// first, then new ones are made and grouped, then the combos follow, and the ticks are set last,
// when each id has its button.
void MainWindow::RepaintPreferenceDisplayCheckBox()
{
    // buttons() returns a list of its own, so taking buttons out of the group does not disturb the
    // loop.
    for (QAbstractButton *b : m_penDisplay.m_pDisplaySwitchGroup->buttons())
        m_penDisplay.m_pDisplaySwitchGroup->removeButton(b);
    // takeAt gives the item to the caller, but the item does not own its widget, so both are
    // deleted. The stretch at the end has a null widget, which delete accepts.
    while (QLayoutItem *item = m_penDisplay.m_pDisplaySwitchLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int n = CGlobalData::ScreenNum;
    // At most nine displays get a box, while the fallback below is still checked against the full
    // count.
    const int boxes = qMin(n, 9);
    const int own = CurrentDevice() ? CurrentDevice()->m_nScreenIndex : 0;
    // One place more than there are boxes, so that a display's number is its index. With 3
    // displays the vector holds 4 entries, 1 to 3 are used and 0 stays null.
    QVector<QCheckBox *> box(boxes + 1, nullptr);
    for (int k = 1; k <= boxes; ++k) {
        box[k] = new QCheckBox(displayName(k), ui->scrollAreaWidgetContents);
        // The object name marks the kind of box: 1 for an ordinary display, 2 for the tablet's own
        // and 4 for all displays. The toggle slot reads the name to recognise the own display, so
        // it is more than a label.
        box[k]->setObjectName(QStringLiteral("DisplaySwitchCheckBox1"));
        m_penDisplay.m_pDisplaySwitchGroup->addButton(box[k], k);
    }
    // The tablet's own display comes first in the list and is selected in the mapping combo, whose
    // items count from 0: display 2 is item 1. The combo is held so that this is not handled as a
    // new choice of mapping.
    if (own >= 1 && own <= boxes) {
        box[own]->setObjectName(QStringLiteral("DisplaySwitchCheckBox2"));
        m_penDisplay.m_pDisplaySwitchLayout->addWidget(box[own]);
        ui->DisplaySwitchLabelwidget->hide();
        ui->comboBox_DisplaySwitch->setEnabled(true);
        blocked(ui->comboBox_mapping_display, [own](MenuCombox *c) { c->setCurrentIndex(own - 1); });
    } else {
        // Without a box for its own screen, the tablet's switch screen is shown instead if it
        // exists. With 3 displays, a switch screen of 2 gives item 1, while 0 or 5 gives item 0.
        const int fallback = CurrentDevice() ? CurrentDevice()->m_nSwitchScreen : 0;
        const int item = (fallback >= 1 && fallback <= n) ? fallback - 1 : 0;
        blocked(ui->comboBox_mapping_display, [item](MenuCombox *c) { c->setCurrentIndex(item); });
        ui->comboBox_DisplaySwitch->setEnabled(false);
        // This goes out at each rebuild in this state, not just once when the screen is lost; the
        // calibration window closes on it.
        emit TskDisConnect();
    }
    // The other displays follow in number order, without the own one, which is already at the top.
    for (int k = 1; k <= boxes; ++k)
        if (k != own)
            m_penDisplay.m_pDisplaySwitchLayout->addWidget(box[k]);
    auto *all = new QCheckBox(languageText(QStringLiteral("PreferMapping.Display1"), QStringLiteral("All Displays")),
                              ui->scrollAreaWidgetContents);
    all->setObjectName(QStringLiteral("DisplaySwitchCheckBox4"));
    // Id 0 is free for the box for all displays because displays are numbered from 1.
    m_penDisplay.m_pDisplaySwitchGroup->addButton(all, 0);
    m_penDisplay.m_pDisplaySwitchLayout->addWidget(all);
    m_penDisplay.m_pDisplaySwitchLayout->addStretch();
    SetDisplaySwitchCheckBoxStatus();
    ui->scrollAreaWidgetContents->update();
}

// Puts the ticks in line with the stored exclusion mask and changes nothing in the record. With no
// record the mask is 0, and the rule is told that there is none.
void MainWindow::SetDisplaySwitchCheckBoxStatus()
{
    tagTablet_XMLData *record = recordOf(CurrentDevice());
    const int n = CGlobalData::ScreenNum;
    const int own = CurrentDevice() ? CurrentDevice()->m_nScreenIndex : 0;
    const int mask = record ? record->TabletConfig.DisbleChangeScreen : 0;
    // The group emits its own toggles: it is held as well as each box.
    const QSignalBlocker group(m_penDisplay.m_pDisplaySwitchGroup);
    // Covers id 0 as well as the display boxes, and skips an id with no button, as when the number
    // of displays has grown since the boxes were built.
    for (int id = 0; id <= qMin(n, 9); ++id) {
        QAbstractButton *b = m_penDisplay.m_pDisplaySwitchGroup->button(id);
        if (!b)
            continue;
        const bool checked = pendisplay::displaySwitchBoxChecked(id, own, record != nullptr, n, mask);
        blocked(b, [checked](QAbstractButton *w) { w->setChecked(checked); });
    }
}

void MainWindow::onDisplaySwitchCheckBoxLayoutslot(int id, bool checked)
{
    qCDebug(lcAgent) << "onDisplaySwitchCheckBoxLayoutslot" << id << (checked ? "true" : "false");
    QAbstractButton *b = m_penDisplay.m_pDisplaySwitchGroup->button(id);
    // The tablet's own display cannot be unticked: the box is ticked again with signals held, so
    // this slot is not entered a second time, and the mask is left alone.
    if (b && b->objectName() == QLatin1String("DisplaySwitchCheckBox2")) {
        const QSignalBlocker group(m_penDisplay.m_pDisplaySwitchGroup);
        blocked(b, [](QAbstractButton *w) { w->setChecked(true); });
        return;
    }
    tagTablet_XMLData *record = recordOf(CurrentDevice());
    if (!record)
        return;
    // The id and its new state are folded into the mask already stored, so the other displays'
    // bits have to come from the record and not from the boxes.
    changeMapping(*record, [&](tagTabletConfig &c, bool &) {
        c.DisbleChangeScreen = int16_t(pendisplay::toggledExclusionMask(c.DisbleChangeScreen, id, checked));
    });
    // The mask changes in memory for each type of tablet, but it is saved here only for a pen
    // display.
    if (isPenDisplayType(typeOf(CurrentDevice())))
        CurrentDevice()->SavePreferencesConfig();
}

// ---- Rotation ----

void MainWindow::GetDisplaySwitchCMBIndex(CTablet *device)
{
    tagTablet_XMLData *record = recordOf(device);
    if (!record)
        return;
    // Screen 1 standing in for a pen display without a screen of its own
    // says nothing of how the pen display is turned.
    const int own = device->m_nOwnScreen;
    if (own > 0 && own < kDisplayEntries) {
        // The stored turn is worked out from the screen's rotation together with the tablet's
        // flipped state, so the two cannot be compared directly.
        const int16_t q = int16_t(pendisplay::orientationForScreen(CGlobalData::DisplayContentArray[own].Rotation,
                                                                   pendisplay::isFlipped(device)));
        // The settings keep the turn the screen has, whoever made it: the
        // desktop's own display settings turn it too.
        if (readMapping(*record).config.Orientation != q) {
            // Written and saved only when the turn differs, since each refresh of a pen display's
            // page comes through here and would otherwise save the settings again.
            changeMapping(*record, [q](tagTabletConfig &c, bool &) { c.Orientation = q; });
            device->SavePreferencesConfig();
        }
    }
    // The settings are kept up for whichever device was passed, but the menu belongs to the device
    // on the page. Its signals are held so that showing a turn does not ask for one.
    if (device == CurrentDevice()) {
        const int q = record->TabletConfig.Orientation;
        blocked(ui->comboBox_DisplaySwitch, [q](MenuCombox *c) { c->setCurrentIndex(q); });
    }
}

void MainWindow::DisplaySwitchRorationChanged(CTablet *device, int quarterTurns)
{
    pendisplay::rotatePenDisplay(device, quarterTurns);
    // The menu shows the screen as it is: the turn shows once the screen has
    // made it (the change of the displays refreshes the page), and a turn
    // refused or never made leaves it where it was.
    if (recordOf(device) && isPenDisplayType(typeOf(device)))
        GetDisplaySwitchCMBIndex(device);
}

// The argument is not used: the turn already stored in the record is applied again, and the menu
// is not touched.
void MainWindow::onFlippingScreen(int)
{
    tagTablet_XMLData *record = recordOf(CurrentDevice());
    if (!record)
        return;
    pendisplay::rotatePenDisplay(CurrentDevice(), record->TabletConfig.Orientation);
}

void MainWindow::on_DisplaySwitchIndexChanged(int index)
{
    // The menu's index is taken as the number of quarter turns, so item 1 is one turn and item 0
    // none. The order of the items must therefore stay as it is.
    DisplaySwitchRorationChanged(CurrentDevice(), index);
    UpdateCurrentScreenHotKeyLight();
}

void MainWindow::on_DisplaySwitchControl_stateChanged(int state)
{
    tagTablet_XMLData *record = recordOf(CurrentDevice());
    if (!record)
        return;
    // Any state but unticked counts as on, so the field holds only 0 or 1.
    changeMapping(*record, [&](tagTabletConfig &c, bool &) { c.RotateDisableKey = state != 0 ? 1 : 0; });
    CurrentDevice()->SavePreferencesConfig();
    UpdateCurrentScreenHotKeyLight();
}

void MainWindow::on_DisplaySwitchBtn_clicked()
{
    EditVirtualControlShow(0);
}

// Runs the change of application again for the one selected in the list, which is how a changed
// rotation setting reaches the key display.
void MainWindow::UpdateCurrentScreenHotKeyLight()
{
    ActionForAppChange(ui->widget_apps->getSelectAppPath());
}

// ---- The page ----

void MainWindow::onSelectpreferenceItem(int deviceType, int index)
{
    // Device pages are counted from 1 here, so index 2 opens the page at place 1. Index 0 or one
    // past the end names no page, and then the type alone picks the stack page.
    if (index >= 1 && index <= m_devices.m_devicePages.size()) {
        ShowDevice(m_devices.m_devicePages[index - 1]->GetWidgetTablet());
        return;
    }
    ui->stackedWidget->setCurrentIndex(isPenDisplayType(deviceType) ? 1 : 0);
    UpdatePenWidgetTabBtn();
}

// Fills the page from the current device and its record. Values are set with signals held, or with
// the setters' false argument, because the handlers behind the controls would send or save them
// again. Without a device only the loop at the end does any work.
void MainWindow::UpdatePreferenceUI()
{
    CTablet *device = CurrentDevice();
    if (device) {
        const int type = typeOf(device);
        tagTablet_XMLData *record = recordOf(device);
        if (isPenDisplayType(type)) {
            RepaintPreferenceDisplayCheckBox();
            // Under remote desktop the picture controls are greyed out and the tip buttons appear
            // in their place to explain why.
            const bool remote = device->m_bRemoteDesktop != 0;
            for (QWidget *w : {static_cast<QWidget *>(ui->TeskBrightSlider), static_cast<QWidget *>(ui->TeskContrastSlider),
                               ui->PreferWakeWithPenLabelWidget, ui->Tab2MainWidget, ui->DisplayCtrolsWidget})
                w->setEnabled(!remote);
            for (QWidget *w : {ui->PreferTipsButton4, ui->PreferTipsButton5, ui->PreferTipsButton6})
                w->setVisible(remote);
            // These three show what the device already has and pass false, where the resets, which
            // choose new values, pass true.
            RgbAppliedBtnFunction(device, device->m_nColorPreset, false);
            ui->TeskBrightSlider->setSliderValue(device->m_nBright, false);
            ui->TeskContrastSlider->setSliderValue(device->m_nContrast, false);
            // Only 2 means off, the value the check box sends when unticked, so a state not yet
            // known shows as on.
            blocked(ui->PreferWakeWithPenCheckBox,
                    [device](QCheckBox *c) { c->setChecked(device->m_nWakeWithPen != 2); });
            QListWidget *list = ui->PreferColorListView;
            // Row 10 exists only in a list of at least 11 rows; in a shorter one item(10) would be
            // null. State 2 shows the row with its button usable, state 1 shows it with the button
            // greyed, and any other state hides it.
            if (list->count() >= 11) {
                const int state = device->m_cInfo7;
                if (state == 1 || state == 2) {
                    list->item(10)->setHidden(false);
                    ui->RgbAppliedBtn12->setEnabled(state == 2);
                } else {
                    list->item(10)->setHidden(true);
                }
            }
            if (record)
                blocked(ui->RgbLabelCustomtextEdit11,
                        [record](QTextEdit *e) { e->setPlainText(record->ColorNotes); });
            if (remote) {
                // The tip button sits on tab1 and the icon's place is given in the slider's
                // coordinates, so it is mapped across. The slider's own icon is then hidden, as
                // the button covers the same spot.
                ui->PreferTipsButton4->move(ui->TeskBrightSlider->mapTo(ui->tab1, ui->TeskBrightSlider->GetTipsIconPos()));
                ui->TeskBrightSlider->setTipsIconVisable(false);
            } else {
                ui->TeskBrightSlider->setTipsIconVisable(true);
            }
            // Calibration needs a screen, and the click handler makes the same test because it
            // indexes the screen array with this number.
            ui->RecalibrateBtn->setEnabled(device->m_nScreenIndex > 0);
            // With no stored key, the field and the shortcut keep what they have. With one, the
            // field is held so that loading does not write the key back, and so the shortcut has
            // to be set by hand on the last line.
            if (pendisplay::displaySwitchKeyFileExists()) {
                const QKeySequence key = pendisplay::loadDisplaySwitchKey();
                blocked(ui->DisplaySwitchlineEdit, [&key](QKeySequenceEdit *e) { e->setKeySequence(key); });
                m_penDisplay.m_pDisplaySwitchHotKey->setShortcut(key, true);
            }
        }
        if (pendisplay::isPenTabletType(type) || type == 0x80) {
            if (m_screens.m_mappingRechecked) {
                // The flag makes this a one-time step until it is raised again, and the unique
                // connection keeps a later pass from adding a second call of OnHideDialog.
                connect(this, &MainWindow::PenTabletChange, ui->widget_mapping, &PreferencesMapping::OnHideDialog,
                        Qt::UniqueConnection);
                m_screens.m_mappingRechecked = false;
            }
            // The address is cut at the array's size in case it has no closing zero.
            device->LoadLastScreemMapping(QString::fromLatin1(
                device->m_DeviceInfo.MacAddr, int(strnlen(device->m_DeviceInfo.MacAddr, sizeof device->m_DeviceInfo.MacAddr))));
            ui->widget_mapping->InitTablet(device, false);
            if (record)
                blocked(ui->DisableTabletBtn,
                        [record](QCheckBox *c) { c->setChecked(record->TabletConfig.DisableQuickKey != 0); });
            ui->sleeptimeWidget->setEnabled(!device->m_bRemoteDesktop);
            // A negative sleep time leaves the slider where it is.
            if (record && record->SleepTime >= 0)
                UpdatePentabletSleepTimeForUI(record->SleepTime);
        } else if (isPenDisplayType(type)) {
            // Type 0x30 has extra controls; the other pen displays have them hidden below, along
            // with row 3 of the colour list.
            const bool large = type == 0x30;
            if (record) {
                if (large) {
                    blocked(ui->PreferDisBtnCheckBox,
                            [record](QCheckBox *c) { c->setChecked(record->TabletConfig.DisableQuickKey != 0); });
                    ui->PrereferDisplayDisableBtnWidget->show();
                } else {
                    ui->PrereferDisplayDisableBtnWidget->hide();
                }
                if (QListWidgetItem *item3 = ui->PreferColorListView->item(3))
                    item3->setHidden(!large);
                // The line moves with row 3: it lies at 230 when the row shows and 25 pixels
                // higher, at 205, when it is hidden.
                ui->PreferDispColLine->setGeometry(125, large ? 230 : 205, 120, 1);
                for (QWidget *w : {static_cast<QWidget *>(ui->PreferTipsButton2), static_cast<QWidget *>(ui->PreferWakeWithPenLabel),
                                   static_cast<QWidget *>(ui->PreferWakeWithPenCheckBox), ui->DisplaySwitchWidget})
                    w->setVisible(large);
                // Held because the handler would save the settings and send the pen modes at each
                // refresh.
                blocked(ui->PreferDisBtnCuriffset,
                        [record](QCheckBox *c) { c->setChecked(readMapping(*record).config.PenOffSet != 0); });
                PaintUIPreferenceTeskWorkArea();
                GetDisplaySwitchCMBIndex(device);
                SetPreferColorLisetViewItemForDevice(short(type));
                // Plain text makes the label show the name letter for letter; by default a name
                // with markup in it would be drawn as rich text.
                ui->DisplayNameLabel->setTextFormat(Qt::PlainText);
                ui->DisplayNameLabel->setText(QString::fromUtf8(record->Name));
                blocked(ui->DisplaySwitchControl,
                        [record](QCheckBox *c) { c->setChecked(record->TabletConfig.RotateDisableKey != 0); });
            }
            ui->TeskDeviceSettingPicture->setStyleSheet(
                large ? QStringLiteral("border:0px;background:transparent;image:url(:/image/Res/TeskDeviceSettingPicture.png);")
                      : QStringLiteral("border:0px;background:transparent;image:url(:/image/Res/TeskDeviceSettingPicture_QZ.png);"));
            ui->DisplayNameLabel->setStyleSheet(large ? QStringLiteral("font-size: 26px;color: #f2f2f2;font-weight: bold;")
                                                      : QStringLiteral("font-size: 26px;color: #000000;font-weight: bold;"));
            UpdateCurrentScreenHotKeyLight();
        }
    }
    // Runs whatever the current device is, so the first pen display's work area is kept up even
    // while a pen tablet or nothing is on the page.
    for (int slot = 0; slot < kUsedTabletSlots && CGlobalData::TabletArray[slot]; ++slot) {
        CTablet *t = CGlobalData::TabletArray[slot];
        if (isPenDisplayType(typeOf(t))) {
            t->CaculateTeskWorkYellowArea();
            break;
        }
    }
}

void MainWindow::on_PreferencesSaveBtn_clicked()
{
    if (CurrentDevice())
        CurrentDevice()->SavePreferencesConfig();
}

void MainWindow::on_PreferenceRestoreBtn_clicked()
{
    ApplyToAllAPP box(this);
    box.InitLanguageUI(1, m_pPreferencesItem ? m_pPreferencesItem->text() : QString());
    // A dialog closed by either signal does not return 1, so a change of tablet or a hidden window
    // counts as a refusal and resets nothing.
    connect(this, &MainWindow::PenTabletChange, &box, &QDialog::close);
    connect(this, &MainWindow::HideDialog, &box, &QDialog::close);
    box.ShowDialogInCenter();
    if (box.exec() != 1)
        return;
    // The device is asked for only after the dialog, since events ran while it was open and the
    // current device may have changed.
    if (CurrentDevice())
        ResetPreferenceSetting(CurrentDevice());
}

void MainWindow::on_DisableTabletBtn_stateChanged(int state)
{
    qCDebug(lcAgent) << "DisableTabletBtn" << state;
    tagTablet_XMLData *record = recordOf(CurrentDevice());
    if (!record)
        return;
    changeMapping(*record, [&](tagTabletConfig &c, bool &) { c.DisableQuickKey = state > 0 ? 1 : 0; });
    CurrentDevice()->SavePreferencesConfig();
}

void MainWindow::on_PreferDisplayTabWidget_tabBarClicked(int)
{
    showNormal();
    raise();
    activateWindow();
    MacDriverHandleClass().onShowWindow(this);
}

// ---- Picture controls and sleep time ----

void MainWindow::on_TeskBrightQSliderValueChanged(int value)
{
    if (!CurrentDevice())
        return;
    CurrentDevice()->SetColorCommand(1, 3, 0, 0, uint8_t(value), 0);
    // The value is kept beside the device as well as sent, because UpdatePreferenceUI sets the
    // slider from this copy. Both are cut to eight bits.
    CurrentDevice()->m_nBright = uint8_t(value);
}

void MainWindow::on_TeskContrastQSliderValueChanged(int value)
{
    if (!CurrentDevice())
        return;
    CurrentDevice()->SetColorCommand(1, 4, 0, 0, uint8_t(value), 0);
    CurrentDevice()->m_nContrast = uint8_t(value);
}

void MainWindow::on_PreferWakeWithPenCheckBox_stateChanged(int state)
{
    // Ticked sends 1 and unticked sends 2, not 0.
    if (CurrentDevice())
        CurrentDevice()->SetColorCommand(1, 5, 2, 0, state == 0 ? 2 : 1, 0);
}

void MainWindow::on_PreferDisBtnCheckBox_stateChanged(int state)
{
    tagTablet_XMLData *record = recordOf(CurrentDevice());
    if (!record)
        return;
    // The check state is stored as it comes, so a tick is kept as 2 where
    // on_DisableTabletBtn_stateChanged keeps 1. The page tests this field only against 0, and a
    // new reader should do the same.
    changeMapping(*record, [&](tagTabletConfig &c, bool &) { c.DisableQuickKey = int16_t(state); });
    CurrentDevice()->SavePreferencesConfig();
}

void MainWindow::on_SleepTimeSlider_valueChanged(int position)
{
    pendisplay::setSleepPosition(CurrentDevice(), position);
}

void MainWindow::UpdatePentabletSleepTimeForUI(int minutes)
{
    // The sleep slider serves pen tablets and type 0x80, so a time for another type is dropped.
    const int type = typeOf(CurrentDevice());
    if (!pendisplay::isPenTabletType(type) && type != 0x80)
        return;
    // The slider holds a position and not minutes, hence the conversion. It is then set with
    // signals held, so that showing the stored time does not set it anew.
    const int position = pendisplay::sleepPositionForMinutes(minutes);
    blocked(ui->SleepTimeSlider, [position](QSlider *s) { s->setValue(position); });
}

// ---- Resets ----

void MainWindow::on_ResetDisplay_clicked()
{
    {
        // The braces end the dialog's life before the reset begins.
        ApplyToAllAPP box(this);
        box.InitLanguageUI(1, m_pPreferencesItem ? m_pPreferencesItem->text() : QString());
        connect(this, &MainWindow::PenTabletChange, &box, &QDialog::close);
        box.ShowDialogInCenter();
        if (box.exec() != 1)
            return;
    }
    CTablet *device = CurrentDevice();
    tagTablet_XMLData *record = recordOf(device);
    // Only the tab in view is reset: 0 for the general controls, 1 for colour and 2 for the work
    // area. ResetPreferenceSetting is the one that goes through the device as a whole.
    switch (ui->PreferDisplayTabWidget->currentIndex()) {
    case 0:
        if (record)
            changeMapping(*record, [](tagTabletConfig &c, bool &) { c.DisableQuickKey = 0; });
        blocked(ui->PreferDisBtnCheckBox, [](QCheckBox *c) { c->setChecked(false); });
        ui->TeskContrastSlider->setSliderValue(50, true);
        ui->TeskBrightSlider->setSliderValue(75, true);
        // Set without holding signals, so that a box that was off reports the change to its
        // handler; one already ticked reports nothing.
        ui->PreferWakeWithPenCheckBox->setChecked(true);
        SetDisplaySwitchCheckBoxStatus();
        if (device)
            device->SavePreferencesConfig();
        break;
    case 1:
        if (device) {
            // The flag is raised before the reset command goes out, and only for a flipped device.
            if (pendisplay::isFlipped(device))
                device->m_bDisplayResetFlag = 1;
            device->SetColorCommand(1, 7, 0, 0, 0, 0);
        }
        // The flag stands only around the row change and marks it as made by code, so it must be
        // lowered again straight after.
        m_penDisplay.m_bColorRowByCode = true;
        ui->PreferColorListView->setCurrentRow(0);
        m_penDisplay.m_bColorRowByCode = false;
        ui->PreferDisplayTabWidget2->setCurrentIndex(0);
        RgbAppliedBtnFunction(device, 1, true);
        break;
    case 2:
        // Displays are listed anew and each tablet is bound to its screen again before the work
        // area is worked out, since that area depends on both.
        EnumDisplay(true);
        for (int slot = 0; slot < kUsedTabletSlots && CGlobalData::TabletArray[slot]; ++slot)
            CGlobalData::TabletArray[slot]->BindScreenIDWithScreenDevice(-1);
        // Device and record are fetched again, because the binding above may have changed them.
        device = CurrentDevice();
        record = recordOf(device);
        if (record) {
            // Type 0x30 gets panel 1 and type 0x32 panel 2, while other types keep the panel they
            // have.
            if (typeOf(device) == 0x30)
                changeMapping(*record, [](tagTabletConfig &c, bool &) { c.PannelId = 1; });
            else if (typeOf(device) == 0x32)
                changeMapping(*record, [](tagTabletConfig &c, bool &) { c.PannelId = 2; });
            device->CaculateTeskWorkYellowArea();
            PaintUIPreferenceTeskWorkArea();
            RePaintScreenYellowArea(device);
        }
        // Not held, so if the offset was on, its handler stores it as off, saves, and sends the
        // pen modes.
        ui->PreferDisBtnCuriffset->setChecked(false);
        ui->PreferDisBtnVirtualControl->setChecked(true);
        if (record = recordOf(device); record)
            changeMapping(*record, [](tagTabletConfig &c, bool &) { c.RotateDisableKey = 0; });
        blocked(ui->DisplaySwitchControl, [](QCheckBox *c) { c->setChecked(false); });
        if (device)
            device->SavePreferencesConfig();
        UpdatePreferenceUI();
        break;
    default:
        break;
    }
}

void MainWindow::ResetPreferenceSetting(CTablet *device)
{
    tagTablet_XMLData *record = recordOf(device);
    if (!record)
        return;
    // A copy of the list, so that a change to the device's own list during the reset does not
    // upset the loop. One device can hold several units, and each is reset by its own type.
    const QList<tagDeviceInfo *> units = device->m_DeviceList;
    for (const tagDeviceInfo *unit : units) {
        const int type = unit->DevType;
        if (pendisplay::isPenTabletType(type)) {
            // The reset flag stays up from here until the mapping and the sleep time are done, and
            // comes down before the settings are saved.
            device->SetResetFalg(true);
            ui->widget_mapping->ResetAllSet();
            changeMapping(*record, [](tagTabletConfig &c, bool &) { c.DisableQuickKey = 0; });
            blocked(ui->DisableTabletBtn, [](QCheckBox *c) { c->setChecked(false); });
            tagTablet_XMLData *current = recordOf(CurrentDevice());
            tagDeviceInfo own;
            // The sleep time is reset only if there is a current record, its address is found
            // among this device's units, and the device is not on a dongle. The address FindDevice
            // fills in is the one the command goes to.
            if (current && device->FindDevice(own, current->MacAddr) && !device->m_bDongleFlag) {
                device->SetSleepTime(0, own.mac);
                record->SleepTime = 0;
                // Position 5 goes with the stored time of 0, so the position must not be read as
                // minutes.
                ui->SleepTimeSlider->setValue(5);
            }
            device->SetResetFalg(false);
            device->SavePreferencesConfig();
        } else if (isPenDisplayType(type)) {
            changeMapping(*record, [](tagTabletConfig &c, bool &) { c.DisableQuickKey = 0; });
            blocked(ui->PreferDisBtnCheckBox, [](QCheckBox *c) { c->setChecked(false); });
            ui->TeskContrastSlider->setSliderValue(50, true);
            ui->TeskBrightSlider->setSliderValue(75, true);
            SetDisplaySwitchCheckBoxStatus();
            if (pendisplay::isFlipped(device))
                device->m_bDisplayResetFlag = 1;
            device->SetColorCommand(1, 7, 0, 0, 0, 0);
            // Signals are left on here by design of the path: each box that turns on goes through
            // onDisplaySwitchCheckBoxLayoutslot, which changes the mask. The call to
            // SetDisplaySwitchCheckBoxStatus above matters for this, because a box already ticked
            // sends nothing and so has to agree with the stored mask first.
            for (QAbstractButton *b : m_penDisplay.m_pDisplaySwitchGroup->buttons())
                b->setChecked(true);
            // Any pen display other than 0x32 gets panel 1 here, where the page's own reset
            // touches only 0x30 and 0x32.
            changeMapping(*record, [&](tagTabletConfig &c, bool &) { c.PannelId = type == 0x32 ? 2 : 1; });
            device->CaculateTeskWorkYellowArea();
            PaintUIPreferenceTeskWorkArea();
            RePaintTeskWorkArea(device, false);
            changeMapping(*record, [](tagTabletConfig &c, bool &) { c.RotateDisableKey = 0; });
            blocked(ui->DisplaySwitchControl, [](QCheckBox *c) { c->setChecked(false); });
            device->SavePreferencesConfig();
            if (type == 0x30)
                ActionForAppChange(ui->widget_apps->getSelectAppPath());
            // The driver is given a copy of the settings, taken last so that it holds all the
            // changes above. The product id is the current device's if there is one, else that of
            // the device being reset.
            tagTabletConfig copy;
            pendisplay::configCopy(device, copy);
            MacDriverHandleClass().SetChangeTabletWorkArea(
                &copy, CurrentDevice() ? CurrentDevice()->m_DeviceAttributes.vend_pid : device->m_DeviceAttributes.vend_pid);
        }
    }
}

// ---- Calibration ----

void MainWindow::on_RecalibrateBtn_clicked()
{
    CTablet *device = CurrentDevice();
    if (!device || device->m_nScreenIndex <= 0 || device->m_nScreenIndex >= kDisplayEntries)
        return;
    // The window is made at the first use and kept, so its connections are made once, inside this
    // block.
    if (!m_penDisplay.m_pScreenCalibrate) {
        m_penDisplay.m_pScreenCalibrate = new ScreenCalibrate(this);
        connect(m_penDisplay.m_pScreenCalibrate, &ScreenCalibrate::sign_ScreenCalibrate, this, &MainWindow::GetScreenCalibrate);
        connect(m_penDisplay.m_pScreenCalibrate, &ScreenCalibrate::sign_DriverCalibrate, this, &MainWindow::onCalibrateInDriver);
        // Leaving the page's device gives the driver its factors back.
        for (auto signal : {&MainWindow::PenTabletChange, &MainWindow::HideDialog, &MainWindow::TskDisConnect})
            connect(this, signal, m_penDisplay.m_pScreenCalibrate, &QWidget::close);
    }
    // The window is kept between openings: it follows the device it calibrates.
    if (m_penDisplay.m_pCalibrateDevice && m_penDisplay.m_pCalibrateDevice != device)
        disconnect(m_penDisplay.m_pCalibrateDevice, &CTablet::Leaving, m_penDisplay.m_pScreenCalibrate, nullptr);
    // Opening the window again for the same device adds no second connection, and a former device
    // has just been cut off, so that its leaving no longer closes the window.
    connect(device, &CTablet::Leaving, m_penDisplay.m_pScreenCalibrate, &QWidget::close, Qt::UniqueConnection);
    // The factors that come back go to this device, even if another has become current in the
    // meantime.
    m_penDisplay.m_pCalibrateDevice = device;
    // The window starts from the stored factors, which are handed over before the screen area.
    const pendisplay::CalibrationFactors f = pendisplay::recordCalibration(device);
    m_penDisplay.m_pScreenCalibrate->GetPreferFKXY(f.kx, f.ky, f.xlc, f.ylc);
    m_penDisplay.m_pScreenCalibrate->SetScreenArea(CGlobalData::LogicScreenArray[device->m_nScreenIndex]);
}

void MainWindow::GetScreenCalibrate(float kx, float ky, float xlc, float ylc)
{
    qCDebug(lcAgent) << "GetScreenCalibrate" << kx << ky << xlc << ylc;
    // This signal's factors go into the settings, while those of onCalibrateInDriver go only to
    // the driver, for trying them out.
    pendisplay::storeCalibration(m_penDisplay.m_pCalibrateDevice, {kx, ky, xlc, ylc});
}

void MainWindow::onCalibrateInDriver(float kx, float ky, float xlc, float ylc)
{
    pendisplay::sendCalibrationToDriver(m_penDisplay.m_pCalibrateDevice, {kx, ky, xlc, ylc});
}

// ---- Cursor offset ----

void MainWindow::on_DisplayControlLabel3_clicked()
{
    // The dialog runs an event loop in which the device may be deleted; the guarded pointer then
    // turns null instead of dangling.
    QPointer<CTablet> device(CurrentDevice());
    tagTablet_XMLData *record = recordOf(device);
    if (!record)
        return;
    // Copied now because the last call needs it even when the device is gone.
    const int productId = device->m_DeviceAttributes.vend_pid;
    // The mode and both offsets are remembered so that a cancelled dialog can put them back.
    const tagTabletConfig before = readMapping(*record).config;
    const int16_t mode = before.PenOffSet;
    const int16_t x = before.PenOffSetX;
    const int16_t y = before.PenOffSetY;
    CursorOffset dialog(this);
    dialog.ShowDialogInCenter();
    dialog.SetOffSetXYValue(x, y);
    connect(this, &MainWindow::PenMovePos, &dialog, &CursorOffset::OnShowCursorOffset);
    connect(this, &MainWindow::PenTabletChange, &dialog, &QDialog::close);
    connect(this, &MainWindow::HideDialog, &dialog, &QDialog::close);
    connect(device.data(), &CTablet::Leaving, &dialog, &QDialog::close);
    // The offset is off while the dialog measures, and this is done before the driver's
    // pass-through goes on.
    changeMapping(*record, [](tagTabletConfig &c, bool &) { c.PenOffSet = 0; });
    // From here on, each way out must reach the matching call with false at the end, so no early
    // return belongs in between.
    MacDriverHandleClass().sendMouseEvent(13, true, productId);
    const int result = dialog.exec();
    // The dialog object lives until the function ends, so it is cut off here to keep later pen
    // moves from changing the offsets before they are read.
    disconnect(this, &MainWindow::PenMovePos, &dialog, &CursorOffset::OnShowCursorOffset);
    // A device that left while the dialog ran is not written; the driver's
    // pass-through goes off all the same.
    if ((record = recordOf(device))) {
        // The mode comes back whether the dialog was accepted or not, since it was cleared only
        // for the measuring.
        changeMapping(*record, [&](tagTabletConfig &c, bool &) { c.PenOffSet = mode; });
        if (result == QDialog::Accepted) {
            int nx = 0, ny = 0;
            dialog.GetOffSetXYValue(nx, ny);
            changeMapping(*record, [&](tagTabletConfig &c, bool &) {
                c.PenOffSetX = int16_t(nx);
                c.PenOffSetY = int16_t(ny);
            });
            device->SavePreferencesConfig();
        } else {
            // A cancelled dialog puts the old offsets back in memory and does not save.
            changeMapping(*record, [&](tagTabletConfig &c, bool &) {
                c.PenOffSetX = x;
                c.PenOffSetY = y;
            });
        }
        // Sent after the record is complete, so that the driver gets the restored mode along with
        // the final offsets.
        pendisplay::sendPenModes(device);
    }
    MacDriverHandleClass().sendMouseEvent(13, false, productId);
}

void MainWindow::on_PreferDisBtnCuriffset_stateChanged(int state)
{
    tagTablet_XMLData *record = recordOf(CurrentDevice());
    if (!record)
        return;
    changeMapping(*record, [&](tagTabletConfig &c, bool &) { c.PenOffSet = state > 0 ? 1 : 0; });
    ui->PreferDisBtnCuriffset->update();
    CurrentDevice()->SavePreferencesConfig();
    // Sent after the record has changed, since the function takes only the device and no mode.
    pendisplay::sendPenModes(CurrentDevice());
}

// ---- Precision mode ----

void MainWindow::CloseJingxiMode()
{
    if (!m_devices.m_pJingXiMode)
        return;
    JingXiMode *window = m_devices.m_pJingXiMode;
    // The pointer is cleared before close(), so a second call that closing sets off returns at the
    // test above. deleteLater puts off the deletion, as the call may come from one of the window's
    // own signals.
    m_devices.m_pJingXiMode = nullptr;
    window->close();
    window->deleteLater();
    // Goes through all the slots and skips the empty ones instead of stopping there.
    for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
        CTablet *device = CGlobalData::TabletArray[slot];
        tagTablet_XMLData *record = recordOf(device);
        if (!record)
            continue;
        // Precision mode ends for each tablet with a record, not just the current one, and the
        // screen area is sent again after the change. Nothing is saved, so the mode is changed in
        // memory only.
        changeMapping(*record, [](tagTabletConfig &c, bool &) { c.PrecisionMode = 0; });
        pendisplay::sendScreenArea(device);
    }
}

} // namespace quill
