// The agent's settings window on its pages, and its settings menu open, with
// the factory settings in a home of this run.

#include "AgentScene.h"
#include "ShotRegistry.h"

#include "agent/shell/MainWindow.h"
#include "agent/shell/SettingMenuList.h"
#include "platform/NotificationCenter.h"
#include "platform/TestDisplays.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace quill::shots {

namespace {

// The scene lives inside the lambda, so its window and temporary home go when the shot ends.
// Scenes must not overlap: each one sets HOME and the process-wide displays, and its destructor
// resets them.
const RegisterShot home("MainWindow_home", [] {
    AgentScene scene;
    return scene.page(scene.window->homeItem());
});

const RegisterShot largePen("MainWindow_largepen", [] {
    AgentScene scene;
    return scene.page(scene.window->largePenItem());
});

const RegisterShot thinPen("MainWindow_thinpen", [] {
    AgentScene scene;
    return scene.page(scene.window->thinPenItem());
});

const RegisterShot radialMenu("MainWindow_radialmenu", [] {
    AgentScene scene;
    // The image returned here is dropped; the call is made to select the pen's entry before the
    // tab is changed.
    scene.page(scene.window->largePenItem());
    scene.window->form()->tabWidget->setCurrentWidget(scene.window->form()->tab_RadialMenu);
    return grabWindow(scene.window.get());
});

// The pen-display page, on each of its three tabs.
QImage displayTab(int tab)
{
    AgentScene scene;
    scene.page(scene.window->preferencesItem());
    Ui::MainWindow *ui = scene.window->form();
    // Set by hand after the entry is selected, so the shot shows this page whichever one the
    // selection brought up.
    ui->stackedWidget->setCurrentWidget(ui->DisplayPage);
    ui->PreferDisplayTabWidget->setCurrentIndex(tab);
    return grabWindow(scene.window.get());
}

const RegisterShot displayQuick("MainWindow_display_quickactions", [] { return displayTab(0); });
const RegisterShot displayColour("MainWindow_display_colorsettings", [] { return displayTab(1); });
const RegisterShot displayControls("MainWindow_display_displaycontrols", [] { return displayTab(2); });

const RegisterShot settingMenu("MainWindow_settingmenu", [] {
    AgentScene scene;
    scene.page(scene.window->largePenItem());
    scene.window->setSelectedAppIndex(2);
    QImage image;
    // Connected before the click below, which sets the signal off. The cast is unchecked, so the
    // signal must carry a SettingMenuList.
    QObject::connect(scene.window.get(), &MainWindow::settingMenuOpened, [&](QWidget *widget) {
        auto *menu = static_cast<SettingMenuList *>(widget)->menu();
        // The zero timer puts the grab off until an event loop runs. `menu` is copied because it
        // is a local of the handler, which has returned by then; `image` and `scene` belong to the
        // outer lambda, so the timer has to fire before that returns.
        QTimer::singleShot(0, menu, [&, menu] {
            image = grabWithPopups(scene.window.get(), {menu});
            // Hiding the menu also ends a QMenu::exec() that may be showing it.
            menu->hide();
        });
    });
    scene.window->on_btn_setting_clicked();
    return image;
});

} // namespace

} // namespace quill::shots
