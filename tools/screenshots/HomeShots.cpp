// The home page with a pen tablet of type 0x12, its pens and a remote; the
// banner with three pictures of an installation; the use-the-cable notice;
// a tile's menu.

#include "AgentScene.h"
#include "ShotRegistry.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DeviceArrival.h"
#include "agent/pages/devices/HomePenInfoWidget.h"
#include "agent/pages/devices/ImagePlay.h"
#include "agent/pages/remote/RemoteWidget.h"
#include "agent/shell/MainWindow.h"
#include "agent/store/GlobalData.h"
#include "agent/widgets/WireHPMessage.h"
#include "common/Bytes.h"
#include "platform/NotificationCenter.h"
#include "platform/TestDisplays.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace quill::shots {

namespace {

// A device object as the driver would report it, put in its slot and started
// the way the enumeration starts it: its pages come from its own signals.
CTablet *Attach(MainWindow &window, int slot, uint8_t type, const char *config, const char *key, int productId)
{
    auto *device = new CTablet;
    device->m_nIndex = slot;
    tagDeviceAttributes &a = device->m_DeviceAttributes;
    a.DeviceType[1] = type;
    a.TabletType = type;
    a.vend_vid = 0x28BD;
    a.vend_pid = int16_t(productId);
    putText(a.ConfigName, sizeof a.ConfigName, config);
    putText(a.mac, sizeof a.mac, key);
    device->m_nPid = productId;
    // A pen device has the size of its active area (8 x 5 inches here), as
    // the driver reports it; the mapping panels draw it.
    if (type != 0x21) {
        a.LDPI = 5080;
        a.setTabletSize(40640, 25400);
    }
    CGlobalData::TabletArray[slot] = device;
    devicelink::ConnectDeviceToWindow(device, window);
    const tagDeviceInfo summary = devicelink::DeviceSummaryOf(a);
    device->m_DeviceInfo = summary;
    device->AddDevice(summary);
    return device;
}

// The window with the factory settings in a home of this run, a pen tablet
// of type 0x12 and a remote of type 0x21 attached.
class HomeScene : public AgentScene
{
public:
    HomeScene()
    {
        Attach(*window, 0, 0x12, "PenTablet", "M5c1028bd5201", 0x5201);
        Attach(*window, 1, 0x21, "Tsk_Remote", "M5c1028bd5202", 0x5202);
        window->form()->listWidget_left->setCurrentItem(window->homeItem());
        // A name with descenders, given the way a user gives it, shows
        // whether the tiles and lists keep the letters' tails.
        grabWindow(window.get());
        RenameRemote(QStringLiteral("Gypsy Jpg Remote"));
    }
    void RenameRemote(const QString &name)
    {
        if (window->remotePages().isEmpty())
            return;
        tagRemote_XMLData *record = window->remotePages()[0]->GetRemoteXmlData();
        if (!record)
            return;
        const QMetaObject::Connection opened =
            QObject::connect(window.get(), &MainWindow::remoteRenameOpened, [name](QWidget *dialog) {
                QTimer::singleShot(0, dialog, [dialog, name] {
                    dialog->findChild<QLineEdit *>(QStringLiteral("RenameControllerlineEdit"))->setText(name);
                    dialog->findChild<QPushButton *>(QStringLiteral("RenameControllerOKBtn"))->click();
                });
            });
        window->onRemoteQStringAndIntSignal(QString::fromUtf8(record->name), 100, record);
        QObject::disconnect(opened);
    }
    ~HomeScene()
    {
        window.reset();
        for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
            delete CGlobalData::TabletArray[slot];
            CGlobalData::TabletArray[slot] = nullptr;
        }
    }
};

// The mapping panel of the pen tablet.
const RegisterShot preferences("MainWindow_preferences", [] {
    HomeScene scene;
    return scene.page(scene.window->preferencesItem());
});

const RegisterShot home("MainWindow_home_devices", [] {
    HomeScene scene;
    scene.window->UpdateTabletBatteryDisplay(72, 1, 0);
    return grabWindow(scene.window.get());
});

// The large pen page of two pen tablets: the device strip with the current
// one marked, and the pen picture.
const RegisterShot penStrip("MainWindow_largepen_twotablets", [] {
    HomeScene scene;
    Attach(*scene.window, 2, 0x12, "PenTablet", "M5c1028bd5203", 0x5203);
    scene.window->UpdatePenWidgetTabBtn();
    return scene.page(scene.window->largePenItem());
});

const RegisterShot tileMenu("MainWindow_home_tilemenu", [] {
    HomeScene scene;
    // The first tile shown whose device may be renamed.
    HomePenInfoWidget *tile = nullptr;
    for (HomePenInfoWidget *t : scene.window->findChildren<HomePenInfoWidget *>()) {
        auto *rename = t->findChild<QWidget *>(QStringLiteral("pushButton_editApp_Tablet"));
        if (t->isVisible() && rename && !rename->isHidden() && (!tile || t->x() < tile->x()))
            tile = t;
    }
    if (!tile)
        tile = scene.window->form()->widget_home_1;
    QImage image;
    QObject::connect(tile, &HomePenInfoWidget::menuOpened, [&](QWidget *menu) {
        QTimer::singleShot(0, menu, [&, menu] {
            image = grabWithPopups(scene.window.get(), {menu});
            static_cast<QMenu *>(menu)->close();
        });
    });
    grabWindow(scene.window.get());
    tile->CustomButtonClicked();
    return image;
});

const RegisterShot cableNotice("MainWindow_cablenotice", [] {
    HomeScene scene;
    grabWindow(scene.window.get());
    CTablet *dongle = CGlobalData::TabletArray[1];
    dongle->m_bDongleFlag = 1;
    QImage image;
    QObject::connect(scene.window.get(), &MainWindow::cableNoticeOpened, [&](QWidget *box) {
        QTimer::singleShot(0, box, [&, box] {
            image = grabWindow(box);
            static_cast<WireHPMessage *>(box)->done(0);
        });
    });
    scene.window->onPenTabletDeviceConnect(1, 0);
    for (int i = 0; i < 50 && image.isNull(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return image;
});

// Three pictures and a link file in an install root of this run.
const RegisterShot banner("ImagePlay_three", [] {
    QTemporaryDir root;
    const QByteArray oldRoot = qgetenv("QUILLMERE_ROOT");
    qputenv("QUILLMERE_ROOT", root.path().toUtf8());
    const QString folder = ImagePlay::PictureFolder();
    QDir().mkpath(folder);
    const QColor colours[][2] = {{QColor(0x2E, 0x2F, 0x33), QColor(0xFF, 0xC3, 0x0F)},
                                 {QColor(0x1F, 0x3A, 0x4A), QColor(0x6F, 0xC3, 0xE0)},
                                 {QColor(0x3A, 0x1F, 0x2A), QColor(0xF7, 0x41, 0x2D)}};
    const char *names[] = {"a.png", "b.png", "c.png"};
    for (int i = 0; i < 3; ++i) {
        QImage picture(814, 201, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 814, 201);
        gradient.setColorAt(0, colours[i][0]);
        gradient.setColorAt(1, colours[i][0].lighter(160));
        painter.fillRect(picture.rect(), gradient);
        painter.setPen(QPen(colours[i][1], 6));
        painter.drawArc(QRect(520, 40, 220, 220), 0, 180 * 16);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(30);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRect(60, 60, 500, 80), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Banner picture %1").arg(i + 1));
        painter.end();
        picture.save(QDir(folder).filePath(QLatin1String(names[i])));
    }
    QFile links(QDir(folder).filePath(QStringLiteral("links.ini")));
    if (links.open(QIODevice::WriteOnly))
        links.write("[ClickLink]\na=https://quillmere.example/news\n");
    links.close();
    ImagePlay banner;
    banner.on_ImagePlayNextBtn_clicked();
    QWidget *host = hostWidget(&banner, 834, 221);
    const QImage image = grabWindow(host);
    banner.setParent(nullptr);
    delete host;
    qputenv("QUILLMERE_ROOT", oldRoot);
    return image;
});

} // namespace

} // namespace quill::shots
