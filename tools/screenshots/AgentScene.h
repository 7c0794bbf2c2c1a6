#pragma once
// The agent's settings window for a shot: a home with the factory settings,
// one display and a notification centre of this process, for as long as a
// shot takes.

#include "ShotRegistry.h"

#include "agent/shell/MainWindow.h"
#include "platform/NotificationCenter.h"
#include "platform/TestDisplays.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <memory>

namespace quill::shots {

class AgentScene
{
public:
    AgentScene() : m_oldHome(qgetenv("HOME"))
    {
        qputenv("HOME", m_dir.path().toUtf8());
        const QString user = m_dir.path() + QStringLiteral("/.Quillmere");
        QDir().mkpath(user);
        for (const char *name : {"config.xml", "Template.xml"})
            QFile::copy(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/") + QLatin1String(name),
                        user + QLatin1Char('/') + QLatin1String(name));
        platform::setDisplays(&m_displays);
        platform::setNotificationCenter(&m_center);
        window = std::make_unique<MainWindow>();
        window->form()->listWidget_left->setEnabled(true);
    }
    ~AgentScene()
    {
        window.reset();
        platform::setNotificationCenter(nullptr);
        platform::setDisplays(nullptr);
        qputenv("HOME", m_oldHome);
    }
    // Shows the page of a left-list entry, putting the entry in the list
    // first when it is one that comes with a device.
    QImage page(QListWidgetItem *item)
    {
        if (!item->listWidget())
            window->form()->listWidget_left->insertItem(1, item);
        item->setHidden(false);
        window->form()->listWidget_left->setCurrentItem(item);
        return grabWindow(window.get());
    }

    std::unique_ptr<MainWindow> window;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    platform::TestDisplays m_displays;
    platform::LocalNotificationCenter m_center;
};

} // namespace quill::shots
