// The window's picture of the displays: the screen tables and the menu in
// which the user names the pen display's screen, the settle after the
// driver reports a change of the layout, and the precision rectangle.

#include "agent/shell/MainWindow.h"
#include "platform/LogCategories.h"
#include "ui_MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/pages/display/PreferencesMapping.h"
#include "agent/pages/display/ScreenTables.h"
#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"
#include "agent/widgets/MenuCombox.h"
#include "common/DeviceTable.h"

#include <QDebug>
#include <QSignalBlocker>

#include <cstring>

namespace quill {

using devicelink::MacDriverHandleClass;

namespace {

int productIdOf(const CTablet *device)
{
    // Keeps the low 16 bits: 0x12340042 gives 0x0042. The device must not be null.
    return uint16_t(device->m_DeviceAttributes.vend_pid);
}

bool isPenDisplay(const CTablet *device)
{
    return isPenDisplayClass(uint8_t(device->m_DeviceAttributes.TabletType));
}

void writeScreenArea(tagTabletConfig &config, const QRect &r)
{
    // The configuration holds 16-bit fields, so positions and sizes have to fit into -32768 to
    // 32767.
    config.SX = int16_t(r.left());
    config.SY = int16_t(r.top());
    config.SW = int16_t(r.width());
    config.SH = int16_t(r.height());
}

} // namespace

void MainWindow::SortQRectRect(QRect *source, QRect *sorted, int n, bool moveEntries, bool followPrimary)
{
    SortScreens(source, sorted, n, moveEntries, followPrimary);
}

void MainWindow::EnumDisplay(bool keepSwitchFlags)
{
    MenuCombox *menu = ui->comboBox_mapping_display;
    {
        // Emptying and refilling the menu moves its current index. Unblocked, that would run
        // on_mapping_display_IndexChanged and bind the pen display to a screen the user did not
        // choose. The label stays visible unless the enumeration below finds the pen's screen.
        const QSignalBlocker blocker(menu);
        menu->ClearMenuItem();
        ui->DisplaySwitchLabelwidget->show();
    }
    const ScreenEnumeration screens = EnumerateScreens(keepSwitchFlags, CGlobalData::g_pxmlHelp);
    if (!screens.penScreenFound)
        emit TskDisConnect();
    for (const QString &name : screens.names) {
        const QSignalBlocker blocker(menu);
        menu->addMenuItem(name);
    }
    if (screens.penScreenFound)
        ui->DisplaySwitchLabelwidget->hide();
    // Comes after the enumeration so that the positions are read for the new layout.
    ReadScreenPositions(m_screenPositions, CGlobalData::ScreenNum);
}

void MainWindow::ReceviceScreenChangeHandleNoti(int productId)
{
    qCDebug(lcAgent, "ReceviceScreenChangeHandleNoti------------");
    onDeskScreenChanged(productId);
}

void MainWindow::ReceviceScreenChangeTimeout()
{
    RecvScreenChangeTimeout();
}

void MainWindow::onDeskScreenChanged(int productId)
{
    // The first notification after a wake is the wake itself.
    if (m_screens.m_afterWake && m_screens.m_wakeChangeCount++ == 0)
        return;
    if (CTablet *device = CurrentDevice()) {
        // A pen display is bound to its screen again right away; for other devices the mapping is
        // left to the timeout requested below.
        if (isPenDisplay(device) && !RebindScreens())
            emit TskDisConnect();
        MacDriverHandleClass().ScreenChangeTimeout(m_screens.m_afterWake && productId != 0 ? 1 : 0);
    }
    UpdatePreferenceUI();
}

bool MainWindow::RebindScreens()
{
    EnumDisplay(false);
    bool bound = false;
    // Slots are filled from the front, so the first empty one ends the loop. The call stands
    // before the || so that every device is bound; with bound first, the loop would stop binding
    // after the first success.
    for (int slot = 0; slot < kUsedTabletSlots && CGlobalData::TabletArray[slot]; ++slot)
        bound = CGlobalData::TabletArray[slot]->BindScreenIDWithScreenDevice(-1) || bound;
    return CGlobalData::TabletArray[0] && bound;
}

void MainWindow::FollowDisplays()
{
    // The driver's word of a change may come before this program's own
    // picture of the displays has it, or, for names the compositor gave late,
    // not at all: the pen displays follow the picture itself. A pen tablet's
    // mapping waits for the driver's word (onDeskScreenChanged).
    QVector<CTablet *> penDisplays;
    // Collected first so that, with no pen display attached, the screens are not enumerated for
    // nothing.
    for (int slot = 0; slot < kUsedTabletSlots && CGlobalData::TabletArray[slot]; ++slot)
        if (isPenDisplay(CGlobalData::TabletArray[slot]))
            penDisplays << CGlobalData::TabletArray[slot];
    if (penDisplays.isEmpty())
        return;
    if (!RebindScreens())
        emit TskDisConnect();
    for (CTablet *device : penDisplays)
        GetDisplaySwitchCMBIndex(device);
    UpdatePreferenceUI();
}

void MainWindow::RecvScreenChangeTimeout()
{
    // While the displays sleep the layout is not acted on, and the wake state is left as it is.
    if (m_screens.m_displaysAsleep)
        return;
    qCDebug(lcAgent, "RecvScreenChangeTimeout");
    EnumDisplay(false);
    CTablet *device = CurrentDevice();
    if (!device) {
        m_screens.m_afterWake = false;
        return;
    }
    PreferencesMapping *page = ui->widget_mapping;
    // After a wake the comparison uses the union of the screens from before the sleep; otherwise
    // it uses the first rectangle the page remembers.
    const QRect reference = m_screens.m_afterWake ? m_screens.m_unionBeforeSleep : page->rememberedScreens()[0];
    tagTablet_XMLData *record = device->GetTabletXMLData();

    if (isPenDisplay(device)) {
        if (!record)
            return;
        // Binding is the screen's number, counted from 1. With 0 or a number above kMaxScreens
        // there is no rectangle to write, so neither the record nor the driver is updated.
        const int own = CGlobalData::DisplayContentArray[0].Binding;
        if (own > 0 && own <= kMaxScreens) {
            // The new area goes through changeMapping into the record, and the configuration it
            // returns is what the driver receives, so both hold the same values.
            tagTabletConfig config = changeMapping(*record, [own](tagTabletConfig &c, bool &) {
                                         writeScreenArea(c, CGlobalData::ScreenArray[own]);
                                     }).config;
            MacDriverHandleClass().SetChangeScreenArea(&config, productIdOf(device), config.ScreenId);
        }
        if (!readMapping(*record).screenActive)
            return;
        // The old marking is closed even when it is not drawn again: with a single screen there is
        // nothing to tell apart.
        CloseTskYellowArea();
        if (CGlobalData::ScreenNum >= 2)
            RePaintScreenYellowArea(device);
        return;
    }

    const MappingRecheck recheck = DecideMappingRecheck(reference, CGlobalData::ScreenArray, CGlobalData::ScreenNum,
                                                        page->rememberedScreens(), page->rememberedScreenCount());
    // Leaving here keeps m_afterWake set, so the next change is still compared with the union from
    // before the sleep.
    if (recheck.skip)
        return;
    // The address may fill its array without a terminating zero, so its length is capped at the
    // array's size.
    const QString key = QString::fromLatin1(device->m_DeviceInfo.MacAddr,
                                            int(strnlen(device->m_DeviceInfo.MacAddr, sizeof device->m_DeviceInfo.MacAddr)));
    // A screen went away: the mapping the device had with this many screens
    // comes back when one is stored; only without one is it reset, so the
    // reset never overwrites what the user chose for this layout.
    const bool stored = CTablet::HasLastScreenMapping(key);
    device->LoadLastScreemMapping(key);
    if (recheck.rechecked)
        m_screens.m_mappingRechecked = true;
    // Initialising the page and resetting the mapping are separate decisions: with a stored
    // mapping the page is still set up again, but from what was loaded.
    if (recheck.reinit)
        page->InitTablet(device, recheck.reset && !stored);
    m_screens.m_afterWake = false;
}

void MainWindow::on_mapping_display_IndexChanged(int index)
{
    // An emptied menu reports -1. The upper limit keeps index + 1 within the screens that exist
    // and within the table.
    if (index < 0 || index >= std::min(CGlobalData::ScreenNum, kMaxScreens))
        return;
    tagDisplayContent &own = CGlobalData::DisplayContentArray[0];
    // Entry 0 describes the pen display's own binding and the screens follow from 1, so menu index
    // 2 means table entry 3.
    const tagDisplayContent &chosen = CGlobalData::DisplayContentArray[index + 1];
    own.Binding = int16_t(index + 1);
    own.Rotation = chosen.Rotation;
    own.Width = chosen.Width;
    own.Height = chosen.Height;
    own.Enabled = 1;
    CTablet *device = CurrentDevice();
    tagTablet_XMLData *record = device ? device->GetTabletXMLData() : nullptr;
    if (!record)
        return;
    // The driver maps to the named screen; the stored mapping stays as it is.
    tagTabletConfig copy = readMapping(*record).config;
    // Changing a copy lets the driver get the chosen screen's area without touching the record.
    writeScreenArea(copy, CGlobalData::ScreenArray[index + 1]);
    MacDriverHandleClass().sendNotFoundScreenConfig(&copy, productIdOf(device));
}

void MainWindow::GetBERect(QRect rect)
{
    // Writes the rectangle into the record as left, top, width and height, then sends the
    // resulting configuration to the driver.
    auto store = [&](CTablet *device, tagTablet_XMLData *record) {
        tagTabletConfig config = changeMapping(*record, [&](tagTabletConfig &c, bool &) {
                                     c.PrecisionRect[0] = int16_t(rect.left());
                                     c.PrecisionRect[1] = int16_t(rect.top());
                                     c.PrecisionRect[2] = int16_t(rect.width());
                                     c.PrecisionRect[3] = int16_t(rect.height());
                                 }).config;
        MacDriverHandleClass().SetChangeScreenArea(&config, productIdOf(device), config.ScreenId);
    };
    if (CTablet *device = CurrentDevice()) {
        tagTablet_XMLData *record = device->GetTabletXMLData();
        // The current device comes first. If it is not in precision mode, the first slot that is
        // takes the rectangle. One device at most is changed, and with none in precision mode the
        // rectangle is dropped.
        if (record && record->TabletConfig.PrecisionMode) {
            store(device, record);
            return;
        }
    }
    for (int slot = 0; slot < kUsedTabletSlots && CGlobalData::TabletArray[slot]; ++slot) {
        CTablet *device = CGlobalData::TabletArray[slot];
        tagTablet_XMLData *record = device->GetTabletXMLData();
        if (record && record->TabletConfig.PrecisionMode) {
            store(device, record);
            return;
        }
    }
}

} // namespace quill
