// The first-run guide: each page of the wizard with a pen tablet attached
// and two displays, and the open keyboard-layout menu. The guide runs in a
// folder of its own (home and install root), on the in-process HID double.

#include "ShotRegistry.h"

#include "ui_MainWindow.h"

#include "guide/GlobalData.h"
#include "guide/GuideResources.h"
#include "guide/HidApi.h"
#include "guide/KeyComBox.h"
#include "guide/MainWindow.h"
#include "platform/TestDisplays.h"
#include "platform/TestHidManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace quill::shots {

namespace {

// Builds a USB string descriptor: one byte for the total length, one for the type 0x03, then the
// body. The length counts its own two header bytes, so a body of 12 bytes starts with 14. It has
// to fit in one byte, which limits the body to 253.
std::vector<uint8_t> descriptor(std::vector<uint8_t> body)
{
    body.insert(body.begin(), {uint8_t(body.size() + 2), 0x03});
    return body;
}

// A wizard with one pen tablet and two displays, in a temporary home and
// root; everything is put back when it goes.
class GuideScene
{
public:
    // The old environment values are read in the initialiser list, before the body overwrites
    // them. The body then prepares folders, displays and the HID factory, and creates the window
    // last so that it finds them all in place.
    GuideScene()
        : m_oldHome(qgetenv("HOME")), m_oldRoot(qgetenv("QUILLMERE_ROOT")),
          m_displays({platform::TestDisplays::display(1, 0, 0, 1920, 1080),
                      platform::TestDisplays::display(2, 1920, 0, 1920, 1080)})
    {
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("QUILLMERE_ROOT", m_dir.path().toUtf8());
        const QString user = m_dir.path() + QStringLiteral("/.Quillmere");
        QDir().mkpath(user);
        QFile::copy(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/config.xml"), user + QStringLiteral("/config.xml"));
        QFile::copy(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/Template.xml"), user + QStringLiteral("/Template.xml"));
        // QFile::copy carries over the source's permissions. A read-only source tree would
        // otherwise leave settings that the guide cannot write.
        for (const QString &name : {QStringLiteral("config.xml"), QStringLiteral("Template.xml")})
            QFile(user + QLatin1Char('/') + name).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const QString language = m_dir.path() + QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/Resources/language");
        QDir().mkpath(language);
        QFile::copy(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/language/English.ini"), language + QStringLiteral("/English.ini"));

        guide::initGuideResources();
        platform::setDisplays(&m_displays);
        platform::TestHidManager::Device tablet;
        tablet.properties.vendorId = 0x28BD;
        tablet.properties.productId = 0x5204;
        tablet.properties.maxOutputReportSize = 64;
        tablet.strings[100] = descriptor({0x10, 0x8B, 0xE8, 0x4E, 0, 0, 0xFF, 0x1F, 0xD8, 0x13, 0, 0});
        tablet.strings[103] = descriptor({0x5c, 0x10, 0x28, 0xbd, 0x52, 0x04});
        std::vector<uint8_t> type(56, 0);
        type[1] = 0x14;
        tablet.strings[110] = descriptor(type);
        // The tablet is captured by value because the factory outlives this constructor. Each call
        // builds a new manager with its own copy of the device.
        guide::setHidManagerFactory([tablet] {
            auto manager = std::make_unique<platform::TestHidManager>();
            manager->addDevice(tablet);
            return manager;
        });
        window = std::make_unique<guide::MainWindow>();
        QCoreApplication::processEvents(); // the watcher's first reports
        QFile sheet(QStringLiteral(":/Qss/stylesheet.qss"));
        if (sheet.open(QIODevice::ReadOnly))
            window->setStyleSheet(QString::fromLatin1(sheet.readAll()));
    }
    // The window goes first, while the HID layer and displays it may use still exist. The HID
    // layer is then shut down before its factory is removed, and the displays are unhooked before
    // the member holding them is destroyed.
    ~GuideScene()
    {
        window.reset();
        guide::hidLayerShutdown();
        guide::setHidManagerFactory({});
        platform::setDisplays(nullptr);
        delete guide::CGlobalData::Language_Config;
        // The pointer is global, so it is cleared for the next scene; deleting it when it is
        // already null does nothing.
        guide::CGlobalData::Language_Config = nullptr;
        qputenv("HOME", m_oldHome);
        // An empty saved value stands for a variable that was not set, so it is removed and not
        // left behind as an empty string.
        m_oldRoot.isEmpty() ? qunsetenv("QUILLMERE_ROOT") : qputenv("QUILLMERE_ROOT", m_oldRoot);
    }
    Ui::GuideWizard *ui() const { return window->Form(); }
    // Page 0 is the welcome page and needs no set-up click. The dots cover only the steps on
    // offer, so a page number has to be turned into a dot number. With flags true, false, true,
    // page 3 counts one offered step before it and checks dot 1.
    void showPage(int page)
    {
        if (page >= 1)
            window->on_GuidSetupBtn_clicked();
        // The page's own step dot when the steps offer it, so the bar agrees.
        int dot = 0;
        for (int p = 1; p < page; ++p)
            dot += window->StepFlags()[p - 1] ? 1 : 0;
        if (page >= 1 && window->StepFlags()[page - 1] && window->StepDot(dot))
            window->StepDot(dot)->setChecked(true);
        // Set last and without conditions: a page whose step is not offered is still shown, and
        // whatever checking the dot did to the stack is overridden.
        ui()->stackedWidget->setCurrentIndex(page);
    }

    // As the first member it would be destroyed last, after the displays and the temporary folder,
    // which is why the destructor resets it by hand.
    std::unique_ptr<guide::MainWindow> window;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldRoot;
    platform::TestDisplays m_displays;
};

// Each page gets a fresh scene, so nothing set on one page carries over to the next. The image is
// complete before the scene is torn down.
QImage page(int index)
{
    GuideScene scene;
    scene.showPage(index);
    return grabWindow(scene.window.get());
}

const RegisterShot page0("Guide_page0_welcome", [] { return page(0); });
const RegisterShot page1("Guide_page1_detection", [] { return page(1); });
const RegisterShot page2("Guide_page2_keyboard", [] { return page(2); });
const RegisterShot page3("Guide_page3_tablet_buttons", [] { return page(3); });
const RegisterShot page4("Guide_page4_pressure", [] { return page(4); });
const RegisterShot page5("Guide_page5_mapping", [] { return page(5); });
const RegisterShot page6("Guide_page6_dial", [] { return page(6); });
const RegisterShot page7("Guide_page7_applications", [] { return page(7); });
const RegisterShot page8("Guide_page8_finish", [] { return page(8); });

const RegisterShot layoutMenu("Guide_keyboard_menu", [] {
    GuideScene scene;
    scene.showPage(2);
    grabWindow(scene.window.get());
    QImage image;
    guide::keycombox *combo = scene.ui()->KeyComWidget;
    // The menu runs its own loop inside the click: the picture is taken from
    // within it, then the menu is dismissed.
    QTimer::singleShot(50, [&] {
        // The cast gives null when no popup is open or the popup is not a QMenu; the image then
        // stays null and nothing is closed.
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            image = grabWithPopups(scene.window.get(), {menu});
            menu->close();
        }
    });
    // Does not return until the menu is gone, so the timer has to be started before it. That also
    // keeps the locals captured by reference alive while the timer's code runs.
    combo->onShowMenuListView();
    return image;
});

} // namespace

} // namespace quill::shots
