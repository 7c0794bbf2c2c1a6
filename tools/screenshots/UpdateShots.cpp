// The window's left column with both update buttons offered.

#include "AgentScene.h"
#include "ShotRegistry.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QPushButton>

namespace quill::shots {

namespace {

const RegisterShot updateButtons("MainWindow_updates", [] {
    AgentScene scene;
    scene.window->form()->btn_update->show();
    scene.window->form()->btn_firmwareupdate->show();
    return grabWindow(scene.window.get());
});

} // namespace

} // namespace quill::shots
