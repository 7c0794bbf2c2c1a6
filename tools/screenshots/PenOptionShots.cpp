// The pen pages' customize menu over the large pen's page, and the mouse-mode
// speed question.

#include "AgentScene.h"
#include "ShotRegistry.h"

#include "agent/pages/devices/CustomizeMenu.h"

#include <QCheckBox>

namespace quill::shots {

namespace {

const RegisterShot customizeMenu("CustomizeMenu_largepen", [] {
    AgentScene scene;
    scene.page(scene.window->largePenItem());
    CustomizeMenu menu(0, scene.window.get());
    menu.row(1)->SetChecked(true);
    menu.row(2)->SetChecked(true);
    menu.move(scene.window->mapToGlobal(QPoint(711, 135)));
    menu.show();
    return grabWithPopups(scene.window.get(), {&menu});
});

const RegisterShot mouseSpeed("MouseModeSpeed", [] {
    AgentScene scene;
    MouseModeSpeed dialog(scene.window.get());
    dialog.SetMouseSpped(7);
    return grabWindow(&dialog);
});

} // namespace

} // namespace quill::shots
