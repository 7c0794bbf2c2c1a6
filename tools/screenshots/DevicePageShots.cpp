// The device pages: the tablet-key page of a pen tablet and of both pen
// displays, and the pressure dialog's three tabs with a curve at level 1 and
// a stroke drawn on the test canvas.

#include "ShotRegistry.h"

#include "agent/devicelink/CTablet.h"
#include "agent/pages/devices/CPenDrawWidget.h"
#include "agent/pages/devices/EditDeviceName.h"
#include "agent/pages/devices/PenPressureDialog.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/store/GlobalData.h"
#include "common/Bytes.h"
#include "ui_PenPressureDialog.h"

#include <QApplication>
#include <QCursor>
#include <QTabWidget>

#include <cmath>
#include <memory>

namespace quill::shots {

namespace {

// As the key nodes are laid out, group is stored in id and the id argument in Actid: the third key
// below gets id 6 and Actid 601. putText receives the buffer's size along with the text.
void putKey(tagKeyItemNode &key, int16_t group, int16_t id, const char *data)
{
    key.id = group;
    key.Actid = id;
    putText(key.data, sizeof key.data, data);
}

// A device object of `type` with a settings record of its own (no store,
// no driver: nothing it sends goes anywhere).
std::unique_ptr<CTablet> device(uint8_t type, const char *configName, const char *name)
{
    auto tablet = std::make_unique<CTablet>();
    // The type is written here and again into the summary's DevType, and page() passes it once
    // more to the widget. Keep the three equal, or parts of the page may see different devices.
    tablet->m_DeviceAttributes.DeviceType[1] = type;
    putText(tablet->m_DeviceAttributes.ConfigName, sizeof tablet->m_DeviceAttributes.ConfigName, configName);
    tagDeviceInfo info;
    info.DevType = type;
    putText(info.MacAddr, sizeof info.MacAddr, "M5c1028bd5201");
    // The list stores a pointer, so it gets a heap copy; the local info is gone when this function
    // returns.
    tablet->m_DeviceList.append(new tagDeviceInfo(info));
    tablet->m_pDevicesXMLData->pTabletData = std::make_unique<tagTablet_XMLData>();
    // The reference is taken after the record has been created. Replacing pTabletData later would
    // leave it dangling.
    tagTablet_XMLData &record = *tablet->m_pDevicesXMLData->pTabletData;
    putText(record.Name, sizeof record.Name, name);
    tagAppTabletConfigNode &common = record.CommonAppConfig;
    common.ColorId = 3;
    common.ColorBright = 2;
    // The first and third keys carry text and the second has none, so one picture covers both
    // cases.
    putKey(common.Keys[0], 1, 2, "2|Undo|Cmd+Z|90:6,16777249:55");
    putKey(common.Keys[1], 1, 102, "");
    putKey(common.Keys[2], 6, 601, "6|1|Krita|/Applications/Krita.app");
    return tablet;
}

QImage page(uint8_t type, const char *configName, const char *name)
{
    // Declared before the widget, so it is destroyed after it; the widget works with a raw pointer
    // to this tablet.
    std::unique_ptr<CTablet> tablet = device(type, configName, name);
    PentabletWidget widget(tablet.get(), type);
    widget.OnSelectAppItem(QStringLiteral("All other applications"), 1, false);
    return grabWindow(&widget);
}

// The four pages share the keys and colours set in device(). What differs between them comes from
// the type, the configuration name and the display name.
const RegisterShot tabletPage("PentabletWidget_tablet", [] { return page(0x10, "PenTablet", "Pen Tablet Vale"); });
const RegisterShot briskPage("PentabletWidget_brisk", [] { return page(0x11, "PenTabletBrisk", "Pen Tablet Brisk"); });
const RegisterShot displayPage("PentabletWidget_display", [] {
    return page(0x30, "DisplayTabletZiruz", "Pen Display Ziruz");
});
const RegisterShot keylessPage("PentabletWidget_keyless", [] {
    return page(0x32, "DisplayTabletQZ", "Pen Display Nessa");
});

// The dialog on `tab` with the pen tip's curve at level 1 and, on the tab's
// canvas, one stroke from light to full pressure.
QImage pressureDialog(int tab)
{
    PenPressureDialog dialog(nullptr);
    dialog.SetApplyButtonVisable(true);
    dialog.SetPenPoint({0.05f, 0.56f, 0.65f, 1}, 1);
    dialog.SetEraserPoint({0, 0.3f, 0.4f, 1});
    dialog.SetPenTiltValue(1.5f);
    dialog.SetTitleLabelText(QStringLiteral("3-Button Pen Pressures"), 0);
    // The tab is chosen before currentCanvas() is asked for, since that call answers for the
    // current tab.
    dialog.form()->PenPressDTabWidget->setCurrentIndex(tab);
    dialog.move(40, 40);
    dialog.show();
    // The dialog has to be shown and laid out before the canvas position is read, otherwise
    // mapToGlobal could give a place it has not yet settled in.
    QApplication::processEvents();
    // The third tab gets no stroke, and neither does a tab for which no canvas is returned.
    if (CPenDrawWidget *canvas = dialog.currentCanvas(); canvas && tab != 2) {
        // These arrays are global and outlive the dialog, so copies are kept and put back after
        // the stroke.
        const QRect savedScreen = CGlobalData::ScreenArray[1], savedLogic = CGlobalData::LogicScreenArray[1];
        CGlobalData::ScreenArray[1] = QRect(0, 0, 1920, 1080);
        // Both arrays get the same rectangle, so a conversion from one to the other leaves the
        // coordinates unchanged.
        CGlobalData::LogicScreenArray[1] = QRect(0, 0, 1920, 1080);
        const QPoint origin = canvas->mapToGlobal(QPoint(0, 0));
        QCursor::setPos(origin + QPoint(20, 20));
        const int steps = 40;
        // The end is included, which gives 41 points with t from 0 to 1. At i = 20, t is 0.5: x
        // lies 145 right of the canvas edge, y about 4 below its middle, and the pressure is 4495
        // after the cast cuts off the half.
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            const double x = origin.x() + 30 + t * 230;
            const double y = origin.y() + canvas->height() / 2.0 + 30 * std::sin(t * 6.0);
            // Positions are in global coordinates, hence the origin added above. Pressure climbs
            // from 800 to 8191.
            canvas->PenEvent(1, x, y, (unsigned short)(800 + t * 7391));
        }
        // The stroke ends with a first argument of 0 and no pressure, at the x of the last point,
        // 260.
        canvas->PenEvent(0, origin.x() + 260, origin.y() + 40, 0);
        CGlobalData::ScreenArray[1] = savedScreen;
        CGlobalData::LogicScreenArray[1] = savedLogic;
    }
    return grabWindow(&dialog);
}

const RegisterShot pressureTip("PenPressureDialog_pentip", [] { return pressureDialog(0); });
const RegisterShot pressureEraser("PenPressureDialog_eraser", [] { return pressureDialog(1); });
const RegisterShot pressureMore("PenPressureDialog_more", [] { return pressureDialog(2); });

const RegisterShot rename("EditDeviceName", [] {
    EditDeviceName dialog(nullptr);
    dialog.LoadName(QStringLiteral("Stifttablett Zoë"), QStringLiteral("Desk in the studio, left of the screen"));
    return grabWindow(&dialog);
});

} // namespace

} // namespace quill::shots
