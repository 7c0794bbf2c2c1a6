// The window's two pen pages: the button and eraser selectors, the device
// strips, the pen pictures, the restores, and the pressure settings with the
// pressure dialog and the live pen data it draws.

#include "agent/shell/MainWindow.h"

#include "platform/LogCategories.h"
#include "ui_MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/functions/pickers/KeyCombox.h"
#include "agent/pages/devices/AppSwitching.h"
#include "agent/pages/devices/CPenDrawWidget.h"
#include "agent/pages/devices/PenPages.h"
#include "agent/pages/devices/PenPressureDialog.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/pages/devices/PressureLevels.h"
#include "agent/store/AssignmentData.h"
#include "agent/store/AssignmentSlots.h"
#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"
#include "agent/store/XMLHelp.h"
#include "agent/store/XMLValues.h"
#include "agent/widgets/ApplyToAllAPP.h"
#include "agent/widgets/LanguageText.h"
#include "agent/widgets/QPrefenceItemWidget.h"
#include "agent/widgets/TextWidgets.h"
#include "common/DeviceTable.h"

#include <QApplication>
#include <QDebug>
#include <QListWidgetItem>
#include <QSignalBlocker>
#include <QSignalMapper>

#include <cstring>
#include <memory>

namespace quill {

using devicelink::MacDriverHandleClass;

namespace {

// The action id a selector sends to ask for the button's default. ChangePenKey swaps it for the
// default profile's own group, id and text before anything is stored.
constexpr short kDefaultKeyId = 10;
// Each strip gets buttons for the first five device pages at most.
constexpr int kMaxPenTabButtons = 5;

// Picture numbers run four ahead of the levels, so level 3 shows Brush_7.png.
QString BrushPicture(int level)
{
    return QStringLiteral(":/image/Res/Brush_%1.png").arg(level + 4);
}

// Scales the level's picture to the label's size at the time of the call, without keeping its
// proportions.
void ShowBrush(QLabel *label, int level)
{
    // A level outside the range has no picture here, so the label keeps the one it had.
    if (level < kMinPressureLevel || level > kMaxPressureLevel)
        return;
    const QString picture = BrushPicture(level);
    label->setPixmap(QPixmap(picture).scaled(label->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // The path is kept beside the pixmap, because a scaled pixmap no longer tells which resource
    // it came from.
    label->setProperty("picture", picture);
}

} // namespace

// ------------------------------------------------------------------ pen pages

void MainWindow::InitPenUI()
{
    // One row ties a selector to its box type, to the slot that stores a choice and to the slot
    // that lights up the matching part of the pen picture.
    struct Row
    {
        KeyCombox *selector;
        int mode;
        void (MainWindow::*change)(short, short, QString);
        void (MainWindow::*highlight)(bool);
    };
    // Erasers use box type 5, the large pen's buttons 1 and the thin pen's buttons 2. The numbers
    // in the slot names do not follow the position on the pen: Key1 is the large pen's middle
    // button but the thin pen's bottom one, and Key2 is the top button on both.
    const Row rows[] = {
        {ui->LargePenBottomCMB_eraser, 5, &MainWindow::OnLargePenKeyEraserComBoxChange,
         &MainWindow::onLargePenEraserLabelHighLight},
        {ui->LargePenBottomCMB_top, 1, &MainWindow::OnLargePenKey2ComBoxChange, &MainWindow::onLargePenTopLabelHighLight},
        {ui->LargePenBottomCMB_middle, 1, &MainWindow::OnLargePenKey1ComBoxChange,
         &MainWindow::onLargePenMidLabelHighLight},
        {ui->LargePenBottomCMB_bottom, 1, &MainWindow::OnLargePenKey3ComBoxChange,
         &MainWindow::onLargePenBottomLabelHighLight},
        {ui->ThinPenEraserCMB, 5, &MainWindow::OnThinPenKeyEraserComBoxChange,
         &MainWindow::onThinPenEraserLabelHighLight},
        {ui->ThinPenTopCMB, 2, &MainWindow::OnThinPenKey2ComBoxChange, &MainWindow::onThinPenTopLabelHighLight},
        {ui->ThinPenBottomCMB, 2, &MainWindow::OnThinPenKey1ComBoxChange, &MainWindow::onThinPenBottomLabelHighLight},
    };
    // Run this once per window. The connections are not unique ones, so a second run would store
    // each choice twice.
    for (const Row &row : rows) {
        row.selector->SetKeyBoxType(row.mode);
        connect(row.selector, &KeyCombox::HighLignSignal, this, row.highlight);
        connect(row.selector, &KeyCombox::KeyComBoxChange, this, row.change);
        // A selector's dialog is hidden when the tablet changes, so a choice begun for one device
        // is not left open over the next.
        connect(this, &MainWindow::PenTabletChange, row.selector, &KeyCombox::OnHideDialog);
    }
}

// The cached pointer can outlive its profile, so it is handed out only while the current device
// still holds that profile. Callers must expect null, and should ask again after anything that
// runs an event loop.
tagAppTabletConfigNode *MainWindow::CurrentPenProfile() const
{
    return pages::ProfileHeldBy(CurrentDevice(), m_pens.m_pCurPenProfile) ? m_pens.m_pCurPenProfile : nullptr;
}

// Loads the pages from the profile of the current app and then sends the same profile to the
// device: the eraser modes, both pens' pressure records and the tablet settings. Without a device
// or a profile it returns early, and the selectors and the cached profile stay as they were.
void MainWindow::UpdateTabletPENUIByAppChange()
{
    CTablet *device = CurrentDevice();
    if (!device)
        return;
    tagAppTabletConfigNode *profile = GetTabletAppConfig(currentAppPath(), device);
    if (!profile)
        return;
    // From here on, button choices and slider moves are written to this profile, through
    // CurrentPenProfile.
    m_pens.m_pCurPenProfile = profile;
    // The flag stays up while the page is filled and the device is written, and comes down after
    // the last send. A return added in between would leave it raised.
    device->SetResetFalg(true);
    MacDriverHandleClass facade;
    const int productId = device->m_nPid;

    // The large pen's button records are 0 eraser, 1 bottom, 2 middle and 3 top. The thin pen uses
    // the same numbers, but its bottom button is record 2 and record 1 has no selector.
    const tagPenNode &large = profile->LargePen;
    ui->LargePenBottomCMB_eraser->SetKeyUIData(large.PenBtn[0].Key.Actid, large.PenBtn[0].Key.data);
    // The eraser's mode travels as a command of its own, picked from the pen number and the action
    // id, beside the pressure record sent further down.
    facade.sendMouseEvent(pages::EraserModeCommand(0, large.PenBtn[0].Key.Actid), true, productId);
    ui->LargePenBottomCMB_top->SetKeyUIData(large.PenBtn[3].Key.Actid, large.PenBtn[3].Key.data);
    ui->LargePenBottomCMB_bottom->SetKeyUIData(large.PenBtn[1].Key.Actid, large.PenBtn[1].Key.data);
    ui->LargePenBottomCMB_middle->SetKeyUIData(large.PenBtn[2].Key.Actid, large.PenBtn[2].Key.data);
    // The stored curve is turned back into a slider level. The setter keeps the slider quiet, so
    // loading a page never stores a level over the curve it has just read.
    SetLargePenSliderValue(DidPressurePointsConvertToIntValue(large.PenCurve));

    const tagPenNode &thin = profile->ThinPen;
    ui->ThinPenBottomCMB->SetKeyUIData(thin.PenBtn[2].Key.Actid, thin.PenBtn[2].Key.data);
    ui->ThinPenTopCMB->SetKeyUIData(thin.PenBtn[3].Key.Actid, thin.PenBtn[3].Key.data);
    ui->ThinPenEraserCMB->SetKeyUIData(thin.PenBtn[0].Key.Actid, thin.PenBtn[0].Key.data);
    facade.sendMouseEvent(pages::EraserModeCommand(1, thin.PenBtn[0].Key.Actid), true, productId);
    SetThinPenSliderValue(DidPressurePointsConvertToIntValue(thin.PenCurve));

    // PenIndex tells the two records apart on their way to the device, 0 for the large pen and 1
    // for the thin one, so it is set before each send.
    profile->LargePen.PenIndex = 0;
    facade.SetPenPressureData(&profile->LargePen, productId);
    profile->ThinPen.PenIndex = 1;
    facade.SetPenPressureData(&profile->ThinPen, productId);
    if (tagTablet_XMLData *settings = device->GetTabletXMLData()) {
        // The worker changes the record too: the send gets a copy.
        tagTabletConfig scratch = readMapping(*settings).config;
        facade.sendTabletConfig(&scratch, productId);
    }
    device->SetResetFalg(false);

    const int type = device->m_DeviceAttributes.TabletType;
    // The flag is written on every load, false included, because the same selectors serve
    // whichever device is shown next.
    const bool penDisplay = type == kClassLargePenDisplay || type == kClassSmallPenDisplay;
    for (KeyCombox *selector : {ui->LargePenBottomCMB_eraser, ui->LargePenBottomCMB_top, ui->LargePenBottomCMB_middle,
                                ui->LargePenBottomCMB_bottom, ui->ThinPenEraserCMB, ui->ThinPenTopCMB,
                                ui->ThinPenBottomCMB})
        selector->SetTeskFlag(penDisplay);
}

// Logs why a choice was dropped and loads the page again from the stored profile. That load also
// sends the stored records to the device, which takes back a curve PenSliderChanged had already
// sent. Callers must therefore put the old value back into the profile before they call this.
void MainWindow::RefusePenChoice(const char *what, const char *why)
{
    // With no reason given, one is derived from the two things callers test together: either no
    // device is current, or the device no longer holds the cached profile.
    if (!why)
        why = CurrentDevice() ? "the profile it showed is no longer the device's" : "it shows no device";
    qWarning("The pen page's %s is not stored: %s", what, why);
    // The page shows again what is stored, the choice's selector with it.
    UpdateTabletPENUIByAppChange();
}

// Tells whether a choice can stand, which is wider than whether it reached the disk: a failed save
// still counts when the store reports unsaved settings. The device must not be null; pen 0 is the
// large pen, any other value the thin one.
bool MainWindow::SavePenChoice(CTablet *device, int pen)
{
    if (pen == 0 ? device->SaveLargePenConfig() : device->SaveThinPenConfig())
        return true;
    // A save the disk refused is kept and written with a later try; only a
    // settings file that cannot take the device's settings at all (missing
    // on a full disk, say) leaves the choice with nowhere to go.
    const XMLHelp *store = CGlobalData::g_pxmlHelp;
    // Without a store there is nowhere to keep the choice, so that counts as refused as well.
    return store && store->HasUnsavedSettings();
}

// Stores one button choice. The order matters: the default is resolved first, then the record is
// written, the selector shows it, and the profile is saved; a refused save puts the old assignment
// back. Here pen is 0 or 1 and record is an index into PenBtn, both also used to index the
// selector table.
void MainWindow::ChangePenKey(int pen, int record, short group, short id, const QString &data)
{
    CTablet *device = CurrentDevice();
    tagAppTabletConfigNode *profile = CurrentPenProfile();
    if (!device || !profile) {
        RefusePenChoice("button choice");
        return;
    }
    QString text = data;
    // The request for the default is resolved before the profile is touched, so a device without a
    // default leaves the stored button as it was.
    if (id == kDefaultKeyId) {
        auto defaults = std::make_unique<tagAppTabletConfigNode>();
        if (!GetDefalutTabletAppConfig(defaults.get(), profile, device)) {
            RefusePenChoice("button choice", "the device has no default to take it from");
            return;
        }
        // The names cross over here: a key record's id field holds the group, while its Actid
        // holds the action id.
        const tagKeyNode &from = (pen == 0 ? defaults->LargePen : defaults->ThinPen).PenBtn[record].Key;
        group = from.id;
        id = from.Actid;
        text = assignment::readField(from);
    }
    tagKeyNode &to = (pen == 0 ? profile->LargePen : profile->ThinPen).PenBtn[record].Key;
    // A copy by value, taken before the write, since the reference above shows the new assignment
    // afterwards. A refused save is undone from it.
    const tagKeyNode stored = to;
    // One step against the worker, which copies the button as it goes down.
    writeAssignment(to, group, id, text);
    // Rows are pens, columns are button records, and the values index the selector list below.
    // Large pen record 1 gives 3, the bottom selector; thin pen record 3 gives 5, the top one. A
    // -1 means that no selector shows the record.
    static const int kSelector[2][5] = {{0, 3, 2, 1, -1}, {4, -1, 6, 5, -1}};
    KeyCombox *selectors[] = {ui->LargePenBottomCMB_eraser, ui->LargePenBottomCMB_top, ui->LargePenBottomCMB_middle,
                              ui->LargePenBottomCMB_bottom, ui->ThinPenEraserCMB, ui->ThinPenTopCMB,
                              ui->ThinPenBottomCMB};
    const int which = kSelector[pen][record];
    // record 1 of the large pen is its bottom button, 2 its middle one
    if (which >= 0)
        selectors[which]->SetKeyUIData(to.Actid, to.data);
    // The old assignment goes back through writeAssignment, the same way the new one came in, and
    // only then does the refusal reload the page, so the selector shows the restored button.
    if (!SavePenChoice(device, pen)) {
        writeAssignment(to, stored.id, stored.Actid, assignment::readField(stored));
        RefusePenChoice("button choice", "the settings file cannot take it now");
        return;
    }
    // Record 0 is the eraser, whose mode the device must be told separately. This waits for the
    // save, so a refused choice sends no new mode from here.
    if (record == 0)
        MacDriverHandleClass().sendMouseEvent(pages::EraserModeCommand(pen, to.Actid), true, device->m_nPid);
}

// These slots only turn a selector into a pen and a record number. For the large pen Key1 is
// record 2, Key2 record 3 and Key3 record 1; for the thin pen Key1 is record 2 and Key2 record 3.
void MainWindow::OnLargePenKeyEraserComBoxChange(short group, short id, QString data) { ChangePenKey(0, 0, group, id, data); }
void MainWindow::OnLargePenKey1ComBoxChange(short group, short id, QString data) { ChangePenKey(0, 2, group, id, data); }
void MainWindow::OnLargePenKey2ComBoxChange(short group, short id, QString data) { ChangePenKey(0, 3, group, id, data); }
void MainWindow::OnLargePenKey3ComBoxChange(short group, short id, QString data) { ChangePenKey(0, 1, group, id, data); }
void MainWindow::OnThinPenKeyEraserComBoxChange(short group, short id, QString data) { ChangePenKey(1, 0, group, id, data); }
void MainWindow::OnThinPenKey1ComBoxChange(short group, short id, QString data) { ChangePenKey(1, 2, group, id, data); }
void MainWindow::OnThinPenKey2ComBoxChange(short group, short id, QString data) { ChangePenKey(1, 3, group, id, data); }

bool MainWindow::GetDefalutTabletAppConfig(tagAppTabletConfigNode *out, tagAppTabletConfigNode *profile, CTablet *device)
{
    return pages::PenDefaultProfile(out, profile, device);
}

void MainWindow::UpdatePenImage(int type)
{
    // The type is remembered even when it has no pictures of its own, because RePaintPenLabel
    // builds its picture names from it. In that case the labels keep their present pictures.
    m_pens.m_nPenPictureType = type;
    if (pages::HasPenPictures(type)) {
        const QString suffix = pages::PenPictureSuffix(type);
        ui->label_large_pen_icon->setStyleSheet(QStringLiteral("image: url(:/image/Res/lpen%1.png)").arg(suffix));
        ui->label_thin_pen_icon->setStyleSheet(QStringLiteral("image: url(:/image/Res/tpen%1.png)").arg(suffix));
    }
    ui->label_large_pen_icon->repaint();
    ui->label_thin_pen_icon->repaint();
}

// Shows the pen with one part lit, or the plain pen: without a highlight the part passed on is -1.
void MainWindow::RePaintPenLabel(QLabel *label, bool highlighted, int pen, int part)
{
    const QString name = pages::PenPictureName(pen, highlighted ? part : -1, m_pens.m_nPenPictureType);
    label->setStyleSheet(QStringLiteral("image:url(:/image/Res/") + name + QStringLiteral(".png);"));
    label->repaint();
}

// Picture parts are numbered differently from button records. Here 1 is the middle and 2 the
// bottom, while in the large pen's PenBtn 1 is the bottom and 2 the middle, so the two must not be
// swapped for each other.
void MainWindow::onLargePenEraserLabelHighLight(bool on) { RePaintPenLabel(ui->label_large_pen_icon, on, 0, 0); }
void MainWindow::onLargePenMidLabelHighLight(bool on) { RePaintPenLabel(ui->label_large_pen_icon, on, 0, 1); }
void MainWindow::onLargePenBottomLabelHighLight(bool on) { RePaintPenLabel(ui->label_large_pen_icon, on, 0, 2); }
void MainWindow::onLargePenTopLabelHighLight(bool on) { RePaintPenLabel(ui->label_large_pen_icon, on, 0, 3); }
void MainWindow::onThinPenEraserLabelHighLight(bool on) { RePaintPenLabel(ui->label_thin_pen_icon, on, 1, 0); }
void MainWindow::onThinPenBottomLabelHighLight(bool on) { RePaintPenLabel(ui->label_thin_pen_icon, on, 1, 2); }
void MainWindow::onThinPenTopLabelHighLight(bool on) { RePaintPenLabel(ui->label_thin_pen_icon, on, 1, 3); }

// Rebuilds both strips from the device pages, then picks the pen pictures that suit the current
// device.
void MainWindow::UpdatePenWidgetTabBtn()
{
    for (QList<FixLengTextButton *> *strip : {&m_pens.m_largePenTabs, &m_pens.m_thinPenTabs}) {
        for (FixLengTextButton *button : *strip) {
            // A button sits in only one of the two layouts. Removing it from the other does
            // nothing, so one loop can serve both strips.
            ui->LPenhorizontalLayout->removeWidget(button);
            ui->TPenhorizontalLayout->removeWidget(button);
            // The mapping goes before the button does, so the mapper holds no entry for a deleted
            // button.
            m_pens.m_pPenTabMapper->removeMappings(button);
            delete button;
        }
        strip->clear();
    }
    CTablet *current = CurrentDevice();
    const int n = m_devices.m_devicePages.size();
    if (n > 0) {
        // The strip's width is shared by all pages in whole pixels: 1000 pixels and 3 pages give
        // 333 each. The check above keeps the division away from zero. The large pen's strip sets
        // the width for both.
        const int width = ui->LargePenTabwidget->width() / n;
        for (int i = 0; i < n && i < kMaxPenTabButtons; ++i) {
            CTablet *device = m_devices.m_devicePages[i]->GetWidgetTablet();
            // A page whose device or settings are missing gets no button, but it still uses up its
            // index.
            tagTablet_XMLData *settings = device ? device->GetTabletXMLData() : nullptr;
            if (!settings)
                continue;
            const QString name = CGlobalData::CustomNameText(xmlvalue::fromUtf8(settings->Name));
            const struct
            {
                QWidget *parent;
                QLayout *layout;
                QList<FixLengTextButton *> *strip;
            } sides[] = {{ui->LargePenTabwidget, ui->LPenhorizontalLayout, &m_pens.m_largePenTabs},
                         {ui->ThinPenTabwidget, ui->TPenhorizontalLayout, &m_pens.m_thinPenTabs}};
            for (const auto &side : sides) {
                auto *button = new FixLengTextButton(side.parent);
                button->setMaximumWidth(width);
                button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
                button->setObjectName(device == current ? QStringLiteral("PenTabletSelected")
                                                        : QStringLiteral("PenTabletNormal"));
                button->setText(name);
                side.layout->addWidget(button);
                connect(button, &QPushButton::clicked, m_pens.m_pPenTabMapper, QOverload<>::of(&QSignalMapper::map));
                // The mapped value is the index of the device page, not the button's place in the
                // strip. If page 1 is skipped, the second button carries 2 and still leads to the
                // right page.
                m_pens.m_pPenTabMapper->setMapping(button, i);
                side.strip->append(button);
            }
        }
    }
    // With a single device there is nothing to choose, so the strips appear from two pages on.
    ui->LargePenTabwidget->setVisible(n > 1);
    ui->ThinPenTabwidget->setVisible(n > 1);
    if (!current)
        return;
    int type = current->m_DeviceAttributes.TabletType;
    // A dongle has no pen picture of its own. The first paired device with a type from 16 to 31
    // supplies it; when none is paired, the pictures stay as they are.
    if (type == kClassDongle) {
        type = 0;
        for (const tagDeviceInfo *paired : current->m_DeviceList)
            if (paired && paired->DevType >= 16 && paired->DevType <= 31) {
                type = paired->DevType;
                break;
            }
        if (!type)
            return;
    }
    UpdatePenImage(type);
}

// The index counts device pages, as the tab buttons do. The range check covers a page list that
// has become shorter since the buttons were made.
void MainWindow::onSelectLPenTabWidget(int index)
{
    if (index < 0 || index >= m_devices.m_devicePages.size())
        return;
    ShowDevice(m_devices.m_devicePages[index]->GetWidgetTablet());
}

// Puts one pen of the current app's profile back to its defaults, sends it to the device and saves
// it. The other pen and the other apps' profiles keep their settings. False means that no device,
// profile or default was found and nothing was restored; true says nothing about the save.
bool MainWindow::ResetPenPageSetting(CTablet *device, int pen)
{
    if (!device)
        return false;
    device->SetResetFalg(true);
    tagAppTabletConfigNode *profile = GetTabletAppConfig(currentAppPath(), device);
    auto defaults = std::make_unique<tagAppTabletConfigNode>();
    if (!profile || !GetDefalutTabletAppConfig(defaults.get(), profile, device)) {
        // This early way out has to lower the flag itself.
        device->SetResetFalg(false);
        return false;
    }
    // Only the chosen pen's record is copied, although the defaults hold both pens.
    if (pen == 0)
        copyPenRecord(profile->LargePen, defaults->LargePen);
    else
        copyPenRecord(profile->ThinPen, defaults->ThinPen);
    if (device == CurrentDevice()) {
        // The restored pen and its eraser's own mode reach the device here.
        UpdateTabletPENUIByAppChange();
    } else {
        // Another device's restored pen goes to that device, with its restored
        // eraser's mode.
        tagPenNode &node = pen == 0 ? profile->LargePen : profile->ThinPen;
        // The index must match the pen before the record is sent, as it does when a page is
        // loaded.
        node.PenIndex = int16_t(pen);
        MacDriverHandleClass facade;
        facade.SetPenPressureData(&node, device->m_nPid);
        facade.sendMouseEvent(pages::EraserModeCommand(pen, node.PenBtn[0].Key.Actid), true, device->m_nPid);
    }
    device->SetResetFalg(false);
    if (pen == 0)
        device->SaveLargePenConfig();
    else
        device->SaveThinPenConfig();
    return true;
}

void MainWindow::ResetLPenPageSetting(CTablet *device) { ResetPenPageSetting(device, 0); }
void MainWindow::ResetTPenPageSetting(CTablet *device) { ResetPenPageSetting(device, 1); }

// Asks before a restore and waits for the answer. Only result 1 confirms. The box closes when the
// tablet changes or dialogs are hidden, so the question does not outlive the page it was asked on.
// A null entry just leaves the name empty.
bool MainWindow::ConfirmPenPageReset(QListWidgetItem *entry)
{
    ApplyToAllAPP box(this);
    box.InitLanguageUI(1, entry ? entry->text() : QString());
    connect(this, &MainWindow::PenTabletChange, &box, &QWidget::close);
    connect(this, &MainWindow::HideDialog, &box, &QWidget::close);
    box.ShowDialogInCenter();
    return box.exec() == 1;
}

void MainWindow::on_LPENRestoreBtn_clicked()
{
    // The device is looked up after the box has closed, since another one may have become current
    // while it was open.
    if (ConfirmPenPageReset(m_pLargePenItem))
        ResetLPenPageSetting(CurrentDevice());
}

void MainWindow::on_TPENRestoreBtn_clicked()
{
    if (ConfirmPenPageReset(m_pThinPenItem))
        ResetTPenPageSetting(CurrentDevice());
}

void MainWindow::on_LPENSaveBtn_clicked()
{
    if (CTablet *device = CurrentDevice())
        device->SaveLargePenConfig();
}

void MainWindow::on_TPENSaveBtn_clicked()
{
    if (CTablet *device = CurrentDevice())
        device->SaveThinPenConfig();
}

// ----------------------------------------------------------- pressure settings

void MainWindow::SetLargePenSliderValue(int level)
{
    {
        // Without the blocker, setValue would run PenSliderChanged, which would replace a stored
        // custom curve with the level's preset and save it. Because the signal is held back, the
        // brush picture has to be updated here by hand.
        const QSignalBlocker quiet(ui->horizontalSlider_large);
        ui->horizontalSlider_large->setValue(level);
    }
    ShowBrush(ui->label_brushLargePen, level);
}

void MainWindow::SetThinPenSliderValue(int level)
{
    {
        const QSignalBlocker quiet(ui->horizontalSlider_thin);
        ui->horizontalSlider_thin->setValue(level);
    }
    ShowBrush(ui->label_brushThinPen, level);
}

// Handles a slider the user moved: the level becomes a curve, goes into the profile and to the
// device, and is then saved. Only the main curve changes; the eraser curve stays.
void MainWindow::PenSliderChanged(int pen, int level)
{
    if (level < kMinPressureLevel || level > kMaxPressureLevel)
        return;
    CTablet *device = CurrentDevice();
    tagAppTabletConfigNode *profile = CurrentPenProfile();
    if (!device || !profile) {
        RefusePenChoice("pressure level");
        return;
    }
    tagPenNode &node = pen == 0 ? profile->LargePen : profile->ThinPen;
    const tagPressBezier stored = node.PenCurve;
    tagPressBezier curve;
    PressureLevelCurve(level, curve);
    // Set after PressureLevelCurve has filled the curve, so that call cannot overwrite it and
    // every level is stored with the same p2.
    curve.p2 = 1.0f;
    node.PenCurve = curve;
    node.PenIndex = int16_t(pen);
    // The device gets the curve before the save, so the change is felt at once. If the save is
    // refused, the old curve is put back first and the reload in RefusePenChoice sends it again.
    MacDriverHandleClass().SetPenPressureData(&node, device->m_nPid);
    ShowBrush(pen == 0 ? ui->label_brushLargePen : ui->label_brushThinPen, level);
    if (!SavePenChoice(device, pen)) {
        node.PenCurve = stored;
        RefusePenChoice("pressure level", "the settings file cannot take it now");
    }
}

void MainWindow::on_horizontalSlider_large_valueChanged(int level) { PenSliderChanged(0, level); }
void MainWindow::on_horizontalSlider_thin_valueChanged(int level) { PenSliderChanged(1, level); }

// Looks the record up anew at each call. Callers should use the result at once and not hold it
// across events.
tagPenNode *MainWindow::LivePenRecord(int pen) const
{
    // The open dialog edits the profile it was opened on; live values go
    // nowhere once that profile is gone.
    if (!pages::ProfileHeldBy(m_pens.m_pressureDevice.data(), m_pens.m_pPressureProfile))
        return nullptr;
    return pen == 0 ? &m_pens.m_pPressureProfile->LargePen : &m_pens.m_pPressureProfile->ThinPen;
}

// Runs the pressure dialog to its end. While it is open, its signals change the profile in memory,
// so the user feels each setting live; accepting saves and sends the record, and any other ending
// puts the old values back.
void MainWindow::OpenPressureDialog(int pen)
{
    if (m_pens.m_pPressureDialog)
        m_pens.m_pPressureDialog->onCloseDialog();
    CTablet *device = CurrentDevice();
    tagAppTabletConfigNode *profile = CurrentPenProfile();
    if (!device || !profile)
        return;
    // LivePenRecord reads these two members, so they are set before any dialog signal is
    // connected.
    m_pens.m_pressureDevice = device;
    m_pens.m_pPressureProfile = profile;
    tagPenNode &node = pen == 0 ? profile->LargePen : profile->ThinPen;
    // A full copy, since the live edits change the record itself. The values are restored from it
    // when the dialog is not accepted.
    const tagPenNode saved = node;

    auto *dialog = new PenPressureDialog(ui->tabWidget);
    m_pens.m_pPressureDialog = dialog;
    m_pens.m_nPressurePen = pen;
    dialog->SetApplyButtonVisable(ui->widget_apps->m_iSelectIndex == 1);
    QList<QMetaObject::Connection> links;
    // Builds a slot from a small setter. Each value finds the record again before it is applied,
    // so one that arrives after the profile is gone is dropped.
    auto write = [this, pen](auto apply) {
        return [this, pen, apply](auto value) {
            if (tagPenNode *record = LivePenRecord(pen))
                apply(*record, value);
        };
    };
    links << connect(dialog, &PenPressureDialog::PenPressureChange, this,
                     write([](tagPenNode &r, PRESSBEZIER c) { r.PenCurve = c; }));
    links << connect(dialog, &PenPressureDialog::EraserPressureChange, this, [this, pen](PRESSBEZIER c) {
        if (pen == 0)
            qCDebug(lcAgent) << "on_LargePEraserPressureChange";
        if (tagPenNode *record = LivePenRecord(pen)) {
            if (pen == 1)
                qCDebug(lcAgent) << "on_ThinPEraserPressureChange";
            record->EraseCurve = c;
        }
    });
    links << connect(dialog, &PenPressureDialog::PenPressureApply, this,
                     [this, pen](PRESSBEZIER c) { ApplyPressureToAllApps(pen, c); });
    links << connect(dialog, &PenPressureDialog::PenTiltChange, this, write([](tagPenNode &r, float v) { r.Tilt = v; }));
    links << connect(dialog, &PenPressureDialog::PenHoverClick, this,
                     write([](tagPenNode &r, int v) { r.HoverClick = v; }));
    links << connect(dialog, &PenPressureDialog::PenPressHoldFlag, this,
                     write([](tagPenNode &r, bool v) { r.PressHold = v ? 1 : 0; }));
    links << connect(dialog, &PenPressureDialog::PenDoubleClickDistance, this,
                     write([](tagPenNode &r, float v) { r.Distance = v; }));
    links << connect(dialog, &PenPressureDialog::PenRightMouseSpeed, this,
                     write([](tagPenNode &r, float v) { r.Speed = v; }));
    links << connect(dialog, &PenPressureDialog::PenRightMouseDuration, this,
                     write([](tagPenNode &r, float v) { r.Duration = v; }));
    // A tablet change or the device's leaving closes the dialog, which ends the wait in exec and
    // lets the cleanup below run.
    links << connect(this, &MainWindow::PenTabletChange, dialog, &PenPressureDialog::onCloseDialog);
    links << connect(device, &CTablet::Leaving, dialog, &PenPressureDialog::onCloseDialog);

    QSlider *slider = pen == 0 ? ui->horizontalSlider_large : ui->horizontalSlider_thin;
    dialog->SetPenPoint(node.PenCurve, slider->value());
    dialog->SetEraserPoint(node.EraseCurve);
    dialog->SetPenTiltValue(node.Tilt);
    tagPressHold hold;
    hold.HoverClick = node.HoverClick;
    hold.PressHold = node.PressHold;
    hold.Speed = node.Speed;
    hold.Duration = node.Duration;
    hold.Distance = node.Distance;
    dialog->SetPenOtherFeatures(hold);
    const QString title = pen == 0 ? languageText(QStringLiteral("PenPresDialog.TitleLargePen"),
                                                  QStringLiteral("3-Button Pen Pressures"))
                                   : languageText(QStringLiteral("PenPresDialog.TitleThinPen"),
                                                  QStringLiteral("Thin Pen Pressures"));
    dialog->SetTitleLabelText(title, pen);
    dialog->ShowDialogInCenter();
    // Each acquire is paired with the release after exec. Both endings reach it, so no return may
    // be added in between.
    AcquirePenDataForwarding();
    const int result = dialog->exec();
    // Cleared as soon as exec ends, so RouteLivePenData stops drawing into a dialog that is
    // finished.
    m_pens.m_pPressureDialog = nullptr;

    // The reference taken before exec may be stale by now, so the record is looked up again. If it
    // is gone, neither branch runs and only the cleanup is left.
    tagPenNode *record = LivePenRecord(pen);
    if (result == 1 && record && m_pens.m_pressureDevice) {
        tagPressBezier curve;
        // The dialog returns both the curve and the slider level to show for it. The quiet setters
        // move the slider without swapping the custom curve for the level's preset.
        const int level = dialog->GetPenPressure(&curve);
        record->PenCurve = curve;
        if (pen == 0)
            SetLargePenSliderValue(level);
        else
            SetThinPenSliderValue(level);
        if (pen == 0)
            m_pens.m_pressureDevice->SaveLargePenConfig();
        else
            m_pens.m_pressureDevice->SaveThinPenConfig();
        record->PenIndex = int16_t(pen);
        MacDriverHandleClass().SetPenPressureData(record, m_pens.m_pressureDevice->m_nPid);
    } else if (record) {
        // These eight fields are exactly the ones the live slots can change. A new live setting
        // needs its line here too, or cancelling would keep it.
        record->PenCurve = saved.PenCurve;
        record->EraseCurve = saved.EraseCurve;
        record->Tilt = saved.Tilt;
        record->HoverClick = saved.HoverClick;
        record->PressHold = saved.PressHold;
        record->Speed = saved.Speed;
        record->Duration = saved.Duration;
        record->Distance = saved.Distance;
    }
    ReleasePenDataForwarding();
    // The links are cut before the members are cleared and the dialog is deleted. The dialog goes
    // last, because the accepted branch still reads its curve after exec.
    for (const QMetaObject::Connection &link : links)
        disconnect(link);
    m_pens.m_pressureDevice = nullptr;
    m_pens.m_pPressureProfile = nullptr;
    delete dialog;
}

void MainWindow::on_LargePenPresspushButton_clicked() { OpenPressureDialog(0); }
void MainWindow::on_ThinPenPresspushButton_clicked() { OpenPressureDialog(1); }

// Gives one pen's main curve to every app profile of the dialog's device. It changes memory only
// and leaves the other pen settings alone; empty profile entries are skipped.
void MainWindow::ApplyPressureToAllApps(int pen, const tagPressBezier &curve)
{
    CTablet *device = m_pens.m_pressureDevice.data();
    tagTablet_XMLData *settings = device ? device->GetTabletXMLData() : nullptr;
    if (!settings)
        return;
    for (const TabletProfilePtr &profile : settings->AppConfigs)
        if (profile)
            (pen == 0 ? profile->LargePen : profile->ThinPen).PenCurve = curve;
}

// Compares addresses and never reads through the pointer, so it may be given one whose device is
// already gone. Null is refused first, as it would otherwise match an empty slot.
bool MainWindow::IsHeldDevice(const CTablet *device) const
{
    if (!device)
        return false;
    for (CTablet *held : CGlobalData::TabletArray)
        if (held == device)
            return true;
    return false;
}

// Takes a live pen report, lets it switch the window to the reporting device if that is still
// allowed, and passes it to the open dialog's canvas.
void MainWindow::RouteLivePenData(CTablet *device, const MULTIDRDATA &record, bool eraser, int pen)
{
    if (QApplication::applicationState() != Qt::ApplicationActive || isMinimized() || isHidden())
        return;
    // The report waited in the queue; its device may have left meanwhile.
    if (!IsHeldDevice(device))
        return;
    // Following works once. The first report from another device with settings switches to it and
    // ends the following; a report from the device already shown ends it too. A device without
    // settings leaves the flag up for a later report.
    if (device != CurrentDevice()) {
        if (m_devices.m_bDeviceFollow && device->GetTabletXMLData()) {
            m_devices.m_bDeviceFollow = false;
            SetCurrentDevice(device);
        }
    } else {
        m_devices.m_bDeviceFollow = false;
    }
    // The dialog is tested after a possible switch, which may have closed it. The report is drawn
    // only if the tip or eraser tab in front and the dialog's pen both match it.
    if (m_pens.m_pPressureDialog && m_pens.m_pPressureDialog->isEraserTab() == eraser
        && m_pens.m_pPressureDialog->penIndex() == pen) {
        if (CPenDrawWidget *canvas = m_pens.m_pPressureDialog->currentCanvas())
            canvas->PenEvent(record.bStatus, record.fScreenX, record.fScreenY, uint16_t(record.nPressure));
    }
}

} // namespace quill
