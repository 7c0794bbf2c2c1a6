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
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace quill::shots {

namespace {

const RegisterShot home("MainWindow_home", [] {
    AgentScene scene;
    return scene.page(scene.window->homeItem());
});

const RegisterShot largePen("MainWindow_largepen", [] {
    AgentScene scene;
    return scene.page(scene.window->largePenItem());
});

const RegisterShot preferences("MainWindow_preferences", [] {
    AgentScene scene;
    return scene.page(scene.window->preferencesItem());
});

const RegisterShot settingMenu("MainWindow_settingmenu", [] {
    AgentScene scene;
    scene.page(scene.window->largePenItem());
    scene.window->setSelectedAppIndex(2);
    QImage image;
    QObject::connect(scene.window.get(), &MainWindow::settingMenuOpened, [&](QWidget *widget) {
        auto *menu = static_cast<SettingMenuList *>(widget)->menu();
        QTimer::singleShot(0, menu, [&, menu] {
            image = grabWithPopups(scene.window.get(), {menu});
            menu->hide();
        });
    });
    scene.window->on_btn_setting_clicked();
    return image;
});

} // namespace

} // namespace quill::shots
