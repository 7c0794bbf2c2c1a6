// The tablet mapping page on two screens with a drawn portion, and its two
// editors: the screen-area editor and the tablet work-area editor.

#include "ShotRegistry.h"

#include "agent/devicelink/CTablet.h"
#include "agent/pages/display/PreferencesMapping.h"
#include "agent/pages/display/ScreenSettingDialog.h"
#include "agent/pages/display/ScreenTables.h"
#include "agent/pages/display/SelectScreenArea.h"
#include "agent/pages/display/WorkareaSettingDlg.h"
#include "agent/store/GlobalData.h"
#include "common/Bytes.h"
#include "platform/TestDisplays.h"

#include <memory>

namespace quill::shots {

namespace {

// Two 1920 x 1080 screens side by side, for as long as the shot runs.
struct TwoScreens
{
    platform::TestDisplays displays{{platform::TestDisplays::display(1, 0, 0, 1920, 1080, QStringLiteral("Office Monitor")),
                                     platform::TestDisplays::display(2, 1920, 0, 1920, 1080, QStringLiteral("Studio Monitor"))}};
    TwoScreens()
    {
        platform::setDisplays(&displays);
        EnumerateScreens(true, nullptr);
    }
    ~TwoScreens() { platform::setDisplays(nullptr); }
};

// A pen tablet mapped to a portion of the second screen, its active area
// with that portion's proportions. Nothing it saves reaches a file.
std::unique_ptr<CTablet> mappedTablet()
{
    auto tablet = std::make_unique<CTablet>();
    tablet->m_DeviceAttributes.TabletType = 0x10;
    tablet->m_DeviceAttributes.Width = 1000;
    tablet->m_DeviceAttributes.Height = 625;
    putText(tablet->m_DeviceAttributes.ConfigName, sizeof tablet->m_DeviceAttributes.ConfigName, "PenTablet");
    tagDeviceInfo info;
    info.DevType = 0x10;
    tablet->m_DeviceList.append(new tagDeviceInfo(info));
    tablet->m_pDevicesXMLData->pTabletData = std::make_unique<tagTablet_XMLData>();
    tablet->SetResetFalg(true);
    tagTabletConfig &c = tablet->m_pDevicesXMLData->pTabletData->TabletConfig;
    c.ScreenId = 3;
    c.SX = 2000;
    c.SY = 100;
    c.SW = 1200;
    c.SH = 800;
    c.TX = 31;
    c.TY = 0;
    c.TW = 937;
    c.TH = 625;
    // No stored picture rectangle, as the factory settings have it: the
    // page finds the surface in its own drawing.
    return tablet;
}

const RegisterShot mappingPage("PreferencesMapping_portion", [] {
    TwoScreens screens;
    std::unique_ptr<CTablet> tablet = mappedTablet();
    auto *page = new PreferencesMapping;
    page->InitTablet(tablet.get(), false);
    QWidget *host = hostWidget(page, 830, 390);
    const QImage image = grabWindow(host);
    delete host;
    return image;
});

const RegisterShot screenEditor("ScreenSettingDialog_portion", [] {
    TwoScreens screens;
    ScreenSettingDialog dialog(nullptr);
    int n = CGlobalData::ScreenNum;
    dialog.InitUI(CGlobalData::ScreenArray, n, QRect(2000, 100, 1200, 800), nullptr);
    return grabWindow(&dialog);
});

// "define screen area": the screens under a thin grey on which two corners
// are clicked, over a desktop with something on it.
const RegisterShot selectScreenArea("SelectScreenArea", [] {
    const QRect screen(100, 100, 960, 600);
    ShotDesktop desktop(screen.adjusted(-40, -40, 40, 40));
    auto *overlay = new SelectScreenArea;
    overlay->SetScreenArea(screen);
    const QImage image = desktop.grab(overlay, {}, screen.adjusted(-40, -40, 40, 40));
    overlay->close();
    return image;
});

const RegisterShot workAreaEditor("WorkareaSettingDlg_portion", [] {
    std::unique_ptr<CTablet> tablet = mappedTablet();
    WorkareaSettingDlg dialog(nullptr);
    dialog.InitUI(tablet.get(), QRect(0, 0, 1000, 625), QRectF(100, 80, 600, 400), QRect(42, 104, 161, 100),
                  QStringLiteral(":/image/Res/PenTablet_mapping.png"), 0);
    return grabWindow(&dialog);
});

} // namespace

} // namespace quill::shots
