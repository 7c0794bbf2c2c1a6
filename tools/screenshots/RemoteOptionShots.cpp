// The remote page's options and customize menus, the all-sets dialog with a
// disabled set, and both pages of the copy-settings dialog.

#include "ShotRegistry.h"

#include "agent/devicelink/CTablet.h"
#include "agent/pages/remote/CopyDeviceSettings.h"
#include "agent/pages/remote/RemoteKeyAllSetsView.h"
#include "agent/pages/remote/RemotePageMenus.h"
#include "agent/store/GlobalData.h"
#include "common/Bytes.h"
#include "ui_CopyDeviceSettings.h"

#include <QMenu>
#include <QPushButton>

#include <memory>

namespace quill::shots {

namespace {

// Takes the remote's pop-up menus through one helper and its two dialogs on data built in memory,
// with no settings file read. A menu shot builds the object that owns the menus, marks entries
// where needed, and hands one QMenu to menuShot, which opens, grabs and closes it. The copy dialog
// finds its remotes through the global device table, so copyShot lends slot 0 a local device and
// takes it back before returning.
template <typename Menu>
QImage menuShot(Menu &menu, QMenu *shown)
{
    // popup() returns at once, where exec() would wait for a choice and the picture would never be
    // taken.
    shown->popup(QPoint(40, 40));
    const QImage image = grabWindow(shown);
    // A window still visible after its shot is reported by main as lingering and fails the run.
    shown->close();
    (void)menu;
    return image;
}

const RegisterShot options("RemoteOptionMenuList", [] {
    const QString names[5] = {"Set A", "Brushes", "Set C", "Set D", "Set E"};
    RemoteOptionMenuList menu(1, names);
    menu.SetMutMenuShow(true);
    return menuShot(menu, menu.menu());
});

const RegisterShot optionsReplace("RemoteOptionMenuList_replace", [] {
    const QString names[5] = {"Set A", "Brushes", "Set C", "Set D", "Set E"};
    RemoteOptionMenuList menu(1, names);
    return menuShot(menu, menu.replaceMenu());
});

const RegisterShot customize("RemoteCustomizeMenuList", [] {
    RemoteCustomizeMenuList menu;
    return menuShot(menu, menu.menu());
});

// The orientation rows with 180° marked, and the sleep entries with 60 mins.
const RegisterShot customizeRotate("RemoteCustomizeMenuList_rotate", [] {
    RemoteCustomizeMenuList menu;
    // 103 is the number of the 180° entry, not an angle.
    menu.CheckRemoteRotateSelected(103);
    return menuShot(menu, menu.rotateMenu());
});

const RegisterShot customizeSleep("RemoteCustomizeMenuList_sleep", [] {
    RemoteCustomizeMenuList menu;
    // 302 likewise names the 60 mins entry and is not a count of minutes.
    menu.CheckSleepSelected(302);
    return menuShot(menu, menu.sleepMenu());
});

const RegisterShot allSets("RemoteKeyAllSetsView_setDDisabled", [] {
    RemoteKeyAllSetsView view(nullptr);
    auto profile = std::make_unique<tagRemoteAppConfigNode>();
    putText(profile->path, sizeof profile->path, "/Applications/Photoshop.app");
    const char *keys[4] = {"2|Undo|Command+Z|16777250:55+90:6", "2|Brush|B|66:11", "2|Eraser|E|69:14",
                           "2|Hand|Space|32:49"};
    for (int s = 0; s < 5; ++s) {
        // Sets count from 0, so index 3 is set D.
        profile->Sets[s].enable = s != 3;
        for (int k = 0; k < 4; ++k) {
            profile->Sets[s].Keys[k].id = 2;
            profile->Sets[s].Keys[k].Actid = 2;
            // Shifts the four keys by one from set to set, so neighbouring sets differ: set 0
            // starts with Undo, set 1 with Brush and ends with Undo, as (3 + 1) % 4 is 0. Set 4
            // comes out like set 0.
            putText(profile->Sets[s].Keys[k].data, sizeof profile->Sets[s].Keys[k].data, keys[(k + s) % 4]);
        }
    }
    putText(profile->Sets[1].name, sizeof profile->Sets[1].name, "Brushes");
    auto defaults = std::make_unique<tagRemoteKeySet[]>(5);
    // Both blocks are passed as plain pointers and stay owned here until after the picture is
    // taken.
    view.LoadAppConfigForUI(profile.get(), defaults.get());
    return grabWindow(&view);
});

// Two other remotes known beside this one.
QImage copyShot(bool confirm)
{
    CTablet device;
    device.m_pDevicesXMLData = std::make_unique<tagDevicesXMLData>();
    for (const char *name : {"My Keyvane", "Studio Keyvane", "Travel Keyvane"}) {
        auto remote = std::make_shared<tagRemote_XMLData>();
        putText(remote->name, sizeof remote->name, name);
        device.m_pDevicesXMLData->RemoteDataList.append(remote);
    }
    // The table only borrows this local device. Code that deletes the table's entries, as
    // withDevices does, must not run meanwhile.
    CGlobalData::TabletArray[0] = &device;
    CopyDeviceSettings dialog(nullptr);
    dialog.EmumRemote(QStringLiteral("My Keyvane"));
    // click() runs directly connected slots before it returns, so the picture shows the dialog
    // after the OK button's work.
    if (confirm)
        dialog.form()->CopyDeviceSettingsOKBtn->click();
    const QImage image = grabWindow(&dialog);
    // The device ends with this function; without the reset the table would keep a dangling
    // pointer.
    CGlobalData::TabletArray[0] = nullptr;
    return image;
}

const RegisterShot copyPick("CopyDeviceSettings_pick", [] { return copyShot(false); });
const RegisterShot copyConfirm("CopyDeviceSettings_confirm", [] { return copyShot(true); });

} // namespace

} // namespace quill::shots
