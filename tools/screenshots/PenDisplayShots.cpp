// The pen-display page on its three tabs with a pen display attached, and the
// page's dialogs and windows: the user colour mode (full and compact), the
// cursor offset, calibration and precision mode.

#include "AgentScene.h"
#include "ShotRegistry.h"

#include "agent/devicelink/CTablet.h"
#include "agent/pages/display/CursorOffset.h"
#include "agent/pages/display/JingXiMode.h"
#include "agent/pages/display/ModePreference.h"
#include "agent/pages/display/ScreenCalibrate.h"
#include "agent/shell/MainWindow.h"
#include "agent/store/GlobalData.h"
#include "agent/store/TabletXMLData.h"
#include "common/Bytes.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QCursor>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>

#include <memory>

namespace quill::shots {

namespace {

// The window with a pen display of type 0x30 as its current device, on two
// screens, the display being the second.
class PenDisplayScene
{
public:
    // The window already exists here, since m_scene is built before this body runs. The device and
    // the screen tables are filled in first and handed over last, so the window does not meet a
    // half-filled device.
    PenDisplayScene()
    {
        m_unit.DevType = 0x30;
        putText(m_unit.MacAddr, sizeof m_unit.MacAddr, "M5c1028bd5200");
        // This is the address of a member and not a heap object, so the destructor takes it out of
        // the list again.
        m_device.m_DeviceList.append(&m_unit);
        m_device.m_DeviceAttributes.TabletType = 0x30;
        m_device.m_pDevicesXMLData->pTabletData = std::make_unique<tagTablet_XMLData>();
        tagTablet_XMLData &record = *m_device.m_pDevicesXMLData->pTabletData;
        putText(record.Name, sizeof record.Name, "Pen Display Ziruz");
        putText(record.DisplayName, sizeof record.DisplayName, "Pen Display 24");
        record.ColorNotes = QStringLiteral("Matched to the studio's print proofs.");
        m_device.m_nColorPreset = 9;
        m_device.m_nBright = 75;
        m_device.m_nContrast = 50;
        m_device.m_nWakeWithPen = 1;

        CGlobalData::ScreenNum = 2;
        // The screen tables are used from index 1, and the empty first name only fills slot 0. For
        // k = 2 the screen starts at x = 1920, right beside the first.
        const char *names[] = {"", "Studio Monitor", "Pen Display 24"};
        for (int k = 1; k <= 2; ++k) {
            CGlobalData::LogicScreenArray[k] = QRect(1920 * (k - 1), 0, 1920, 1080);
            putText(CGlobalData::DisplayContentArray[k].Name, sizeof CGlobalData::DisplayContentArray[k].Name, names[k]);
        }
        // Picks the second entry filled above, which bears the same name as the record's
        // DisplayName.
        m_device.m_nScreenIndex = 2;
        m_scene.window->SetCurrentDevice(&m_device);
    }
    // The window holds a pointer to m_device, so it has to go before the device does. The screen
    // count and names are global and are reset so that later shots do not inherit them.
    ~PenDisplayScene()
    {
        m_scene.window.reset();
        // Clearing a list of pointers does not delete what they point to; m_unit is destroyed as a
        // member.
        m_device.m_DeviceList.clear();
        CGlobalData::ScreenNum = 0;
        for (auto &d : CGlobalData::DisplayContentArray)
            d = tagDisplayContent();
    }
    // The side-list item and the stacked page are set first, then the page is refreshed from the
    // current device. The tab is chosen last, so the refresh cannot change which one is pictured.
    QImage tab(int index)
    {
        MainWindow *window = m_scene.window.get();
        window->form()->listWidget_left->setCurrentItem(window->preferencesItem());
        window->form()->stackedWidget->setCurrentIndex(1);
        window->UpdatePreferenceUI();
        window->form()->PreferDisplayTabWidget->setCurrentIndex(index);
        return grabWindow(window);
    }

private:
    // Members are destroyed in reverse order, so the scene would outlast m_device; resetting the
    // window in the destructor makes up for that.
    AgentScene m_scene;
    tagDeviceInfo m_unit;
    CTablet m_device;
};

const RegisterShot general("MainWindow_pendisplay_general", [] {
    PenDisplayScene scene;
    return scene.tab(0);
});

const RegisterShot colour("MainWindow_pendisplay_colour", [] {
    PenDisplayScene scene;
    return scene.tab(1);
});

const RegisterShot display("MainWindow_pendisplay_display", [] {
    PenDisplayScene scene;
    return scene.tab(2);
});

// Shared by the full and the compact shot, so that the two differ in nothing but the layout. The
// last call runs the index handler directly, with no selection made in the dialog.
void loadUserMode(ModePreference &dialog)
{
    dialog.LoadRGBAndBCG(236, 228, 255, 75, 50, 2.2f);
    dialog.LoadNotes(QStringLiteral("Set on 2026-12-16."), 3);
    dialog.on_IndexChanged(0);
}

const RegisterShot userMode("ModePreference", [] {
    ModePreference dialog(nullptr);
    loadUserMode(dialog);
    return grabWindow(&dialog);
});

const RegisterShot userModeCompact("ModePreference_compact", [] {
    ModePreference dialog(nullptr);
    loadUserMode(dialog);
    // Calls the button's handler directly once the values are loaded, so the compact form is
    // pictured with the same data as the full one.
    dialog.on_ModePreferenceMin_clicked();
    return grabWindow(&dialog);
});

const RegisterShot cursorOffset("CursorOffset", [] {
    CursorOffset dialog(nullptr);
    // One positive and one negative value, so the picture shows both signs.
    dialog.SetOffSetXYValue(18, -12);
    return grabWindow(&dialog);
});

const RegisterShot calibrate("ScreenCalibrate", [] {
    ScreenCalibrate window;
    window.SetScreenArea(QRect(0, 0, 1280, 720));
    return grabWindow(&window);
});

const RegisterShot precision("JingXiMode", [] {
    // The array is global and may still hold screens from an earlier shot. The loop variable is a
    // reference, as a copy would leave the entries unchanged.
    for (QRect &r : CGlobalData::ScreenArray)
        r = QRect();
    // The middle of the 1280 x 720 area below, set before the window is created so that the
    // picture does not depend on where the mouse happened to be.
    QCursor::setPos(640, 360);
    JingXiMode window(QRect(0, 0, 1280, 720));
    return grabWindow(&window);
});

} // namespace

} // namespace quill::shots
