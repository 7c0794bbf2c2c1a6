// The remote's dial modes: the click-sequence dialog on a Keystroke mode,
// the keystroke dialog with both sequences, and the function and options
// menus.

#include "ShotRegistry.h"

#include "agent/pages/remote/DiaClickSequenceSettings.h"
#include "agent/pages/remote/DialModeEditing.h"
#include "agent/pages/remote/DialPopupMenus.h"
#include "agent/pages/remote/RemoteKeystoreDia.h"

#include <QMenu>

#include <memory>

namespace quill::shots {

namespace {

// Six fields parted by bars: the leading 4, a name, two readable sequences and their two code
// lists. The profile below and the keystroke dialog share it, so both pictures show the same mode.
const QString kUndoRedo = QStringLiteral("4|Undo and redo|Command+Z|Command+Shift+Z|16777250:55+90:6|16777250:55+16777248:56+90:6");

// Four modes as a remote leaves the factory, mode 2 a key stroke.
std::unique_ptr<tagRemoteAppConfigNode> dialProfile()
{
    auto profile = std::make_unique<tagRemoteAppConfigNode>();
    // The second entry, 4, belongs to Rings[1] and equals the leading field of the text put there
    // after the loop. Change them together.
    const int16_t functions[] = {2, 4, 1, 3};
    const int16_t colours[] = {4, 5, 6, 7};
    for (int i = 0; i < 4; ++i) {
        tagRingNode &ring = profile->Rings[i];
        // The last ring alone is switched off, so the dialog has both states to show.
        ring.enable = i != 3;
        ring.id = functions[i];
        ring.color = colours[i];
        ring.colorbright = 3;
        ring.speed = 3;
        // Order numbers start at one: Rings[1] has orderid 2.
        ring.orderid = int16_t(i + 1);
    }
    dialmodes::putData(profile->Rings[1], kUndoRedo);
    dialmodes::putName(profile->Rings[1], QStringLiteral("History"));
    profile->wid = 1;
    return profile;
}

const RegisterShot clickSequence("DiaClickSequenceSettings_keystroke", [] {
    // The dialog gets a raw pointer to the profile, which therefore has to be declared first and
    // so outlive it.
    auto profile = dialProfile();
    DiaClickSequenceSettings dialog(nullptr);
    dialog.SetClickSeqSetDialWheelWidgetImage(32);
    dialog.InitUIForCurrenAPP(profile.get(), nullptr, 2);
    return grabWindow(&dialog);
});

const RegisterShot keystroke("RemoteKeystoreDia", [] {
    RemoteKeystoreDia dialog(nullptr);
    dialog.LoadDataForDialog(kUndoRedo);
    // 5 and 3 are the colour and brightness that dialProfile() gives the keystroke ring, so the
    // two dialogs match.
    dialog.onWheelColorToggled(dialmodes::previewColour(5, 3));
    return grabWindow(&dialog);
});

// Works for any wrapper whose menu() returns the menu. popup() does not block, so the grab runs
// while the menu is open, and the menu is closed afterwards so it cannot appear in a later
// picture.
template <typename Menu>
QImage menuShot(Menu &menu)
{
    menu.menu()->popup(QPoint(40, 40));
    const QImage image = grabWindow(menu.menu());
    menu.menu()->close();
    return image;
}

const RegisterShot functions("ZoomComboList", [] {
    ZoomComboList menu;
    return menuShot(menu);
});

const RegisterShot options("DialClickSeqSettiOptionMenuList", [] {
    DialClickSeqSettiOptionMenuList menu(QStringLiteral("History"));
    menu.SetCurrerntTabState(true);
    return menuShot(menu);
});

} // namespace

} // namespace quill::shots
