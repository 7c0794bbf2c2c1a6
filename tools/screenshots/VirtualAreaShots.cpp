// The pen display's virtual tablet area: the page picture in a fill and a
// frame style, the area dialog on a preset and on Custom, the work-area
// overlay showing and in custom editing, and the screen-area window.

#include "ShotRegistry.h"

#include "agent/devicelink/CTablet.h"
#include "agent/pages/display/EditVirtualControl.h"
#include "agent/pages/display/TeskScreenSelectArea.h"
#include "agent/pages/display/TeskUISelectAreaWidget.h"
#include "agent/pages/display/TeskWorkAreaWidget.h"
#include "agent/pages/display/VirtualArea.h"
#include "agent/store/GlobalData.h"
#include "agent/store/TabletXMLData.h"
#include "common/Bytes.h"

#include <memory>

namespace quill::shots {

namespace {

// A pen display of 1920 x 1080 units whose active surface fills most of the
// 246 x 155 picture. Nothing it saves reaches a file.
std::unique_ptr<CTablet> penDisplay(int preset, int style, float opacity)
{
    auto tablet = std::make_unique<CTablet>();
    tablet->m_DeviceAttributes.TabletType = 0x30;
    tablet->m_DeviceAttributes.Width = 1920;
    tablet->m_DeviceAttributes.Height = 1080;
    putText(tablet->m_DeviceAttributes.ConfigName, sizeof tablet->m_DeviceAttributes.ConfigName,
            "DisplayTabletZiruz");
    tagDeviceInfo info;
    info.DevType = 0x30;
    tablet->m_DeviceList.append(new tagDeviceInfo(info));
    tablet->m_pDevicesXMLData->pTabletData = std::make_unique<tagTablet_XMLData>();
    tablet->SetResetFalg(true);
    tagTabletConfig &c = tablet->m_pDevicesXMLData->pTabletData->TabletConfig;
    c.PannelId = int16_t(preset);
    c.PannelStyle = int16_t(style);
    c.Opacity = opacity;
    c.PictureRect[0] = {36, 10, 180, 104};
    return tablet;
}

QImage picture(int preset, int style, float opacity)
{
    auto *widget = new TeskUISelectAreaWidget;
    widget->SetDisplayType(QStringLiteral("DisplayTabletZiruz"));
    widget->SetYellowStyleUpdate(virtualarea::pageStyleSheet(style, opacity));
    const QRectF a = virtualarea::presetArea(preset, 1920, 1080);
    widget->SetYellowAreaItem(virtualarea::pictureArea(
        QRect(int(a.x()), int(a.y()), int(a.width()), int(a.height())), QRect(36, 10, 180, 104), 1920, 1080));
    QWidget *host = hostWidget(widget, 266, 175);
    const QImage image = grabWindow(host);
    delete host;
    return image;
}

const RegisterShot pictureFill("TeskUISelectAreaWidget_fill", [] { return picture(1, 6, 0.6f); });
const RegisterShot pictureFrame("TeskUISelectAreaWidget_frame", [] { return picture(3, 4, 0.7f); });

QImage dialogShot(bool custom)
{
    std::unique_ptr<CTablet> tablet = penDisplay(2, 0, 0.7f);
    EditVirtualControl dialog(nullptr);
    dialog.InitPentablet(tablet.get(), custom);
    return grabWindow(&dialog);
}

const RegisterShot dialogPreset("EditVirtualControl_preset", [] { return dialogShot(false); });
const RegisterShot dialogCustom("EditVirtualControl_custom", [] { return dialogShot(true); });

// The overlay on the pen display's screen (1280 x 800 at 100, 100) with
// the name or the custom-editing hint at the screen's top, over a desktop
// with something on it: the picture is the screen and a margin around it.
QImage overlayShot(bool custom)
{
    const QRect screen(100, 100, 1280, 800);
    CGlobalData::LogicScreenArray[1] = screen;
    ShotDesktop desktop(screen.adjusted(-40, -40, 40, 40));
    auto *overlay = new TeskWorkAreaWidget(0);
    overlay->SetBackColorStyle(0, 0.7f);
    overlay->SetInCustomResizeMode(custom, 1);
    overlay->SetWorkArea(QRectF(300, 380, 640, 360), QStringLiteral("Studio Monitor"), screen.left(), screen.top());
    overlay->show();
    const QImage image = desktop.grab(overlay, {}, screen.adjusted(-40, -40, 40, 40));
    overlay->CloseWidget();
    delete overlay;
    CGlobalData::LogicScreenArray[1] = QRect();
    return image;
}

const RegisterShot overlayShowing("TeskWorkAreaWidget_showing", [] { return overlayShot(false); });
const RegisterShot overlayCustom("TeskWorkAreaWidget_custom", [] { return overlayShot(true); });

const RegisterShot screenArea("TeskScreenSelectArea", [] {
    const QRect screen(100, 100, 480, 270);
    ShotDesktop desktop(screen.adjusted(-40, -40, 40, 40));
    auto *window = new TeskScreenSelectArea;
    window->SetBackColorStyle(0, 0.7f);
    window->SetScreenArea(screen, QStringLiteral("Studio Monitor"), false);
    window->show();
    const QImage image = desktop.grab(window, {}, screen.adjusted(-40, -40, 40, 40));
    window->CloseWidget();
    delete window;
    return image;
});

} // namespace

} // namespace quill::shots
