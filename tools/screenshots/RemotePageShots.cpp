// The remote's page: set B shown, set D disabled, the four dial-mode tiles
// and a battery level, on a remote of the factory settings.

#include "ShotRegistry.h"

#include "agent/pages/remote/RemoteDialClickSeqWidget.h"
#include "agent/pages/remote/RemoteWidget.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "common/Bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QPushButton>

#include <functional>
#include <memory>

namespace quill::shots {

namespace {

// Takes the remote's page on settings read by the real loader rather than built by hand.
// remotePage copies the shipped XML files to a temporary folder, loads a record through XMLHelp,
// overwrites the parts the picture should show, and only then builds the RemoteWidget on it. The
// page works on a pointer into the record, so the record is declared first and outlives it. An
// optional callback can act on the finished page just before the grab.
void put(char *field, size_t size, const char *text)
{
    putText(field, size, text);
}

QImage remotePage(int orientation, uint8_t type, const std::function<void(RemoteWidget &)> &more = {})
{
    QTemporaryDir dir;
    const QString user = dir.path() + QStringLiteral("/.Quillmere");
    QDir().mkpath(user + QStringLiteral("/apps"));
    // The loader is given paths to these copies only, so the files in the source tree stay as they
    // are; the folder goes away with `dir`.
    for (const char *name : {"config.xml", "Template.xml"})
        QFile::copy(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/") + QLatin1String(name),
                    user + QLatin1Char('/') + QLatin1String(name));
    XMLHelp store(user + QStringLiteral("/config.xml"), user + QStringLiteral("/Template.xml"),
                  user + QStringLiteral("/apps/"));
    tagDevicesXMLData record;
    tagDeviceInfo info;
    info.DevType = type;
    put(info.MacAddr, sizeof info.MacAddr, "M5c1028bd5202");
    // The emptiness test guards first() below, which needs an element. The null image makes main
    // report the shot as not written and fail the run.
    if (!store.LoadConfig(&record, info) || record.RemoteDataList.isEmpty())
        return QImage();
    tagRemote_XMLData *remote = record.RemoteDataList.first().get();
    remote->rotation = int16_t(orientation);
    tagRemoteAppConfigNode &common = remote->CommonAppConfig;
    common.Sets[1].enable = true;
    common.Sets[2].enable = true;
    common.Sets[3].enable = false;
    put(common.Sets[1].name, sizeof common.Sets[1].name, "Brushes");
    const char *keys[8] = {"2|Undo|Command+Z|16777250:55+90:6", "2|Redo|Command+Shift+Z|16777250:55+16777248:56+90:6",
                           "2|Brush|B|66:11", "2|Eraser|E|69:14", "3|Command+Shift|10+1",
                           "2|Hand|Space|32:49", "6|1|Krita|/usr/bin/krita", "2||Command+S|16777250:55+83:1"};
    const int16_t ids[8] = {2, 2, 2, 2, 3, 2, 601, 2};
    for (int k = 0; k < 8; ++k) {
        // Action 601 goes with id 6, the others with id 2: key 6 gets 6 and 601, key 4 gets 2 and
        // 3.
        common.Sets[1].Keys[k].id = ids[k] == 601 ? 6 : 2;
        common.Sets[1].Keys[k].Actid = ids[k];
        put(common.Sets[1].Keys[k].data, sizeof common.Sets[1].Keys[k].data, keys[k]);
    }
    for (int m = 0; m < 4; ++m) {
        // Leaves the third mode disabled. Colours run 0, 2, 4, 6 and the order numbers 1 to 4.
        common.Rings[m].enable = m != 2;
        common.Rings[m].color = int16_t(m * 2);
        common.Rings[m].orderid = int16_t(m + 1);
    }
    common.Rings[3].id = 4;
    // Holds two shortcuts and then their two key codes in the same order; the leading 4 repeats
    // the id set above.
    put(common.Rings[3].data, sizeof common.Rings[3].data,
        "4||Command+Z|Command+Shift+Z|16777250:55+90:6|16777250:55+16777248:56+90:6");
    RemoteWidget page(remote);
    page.SetRemoteWidgetName();
    page.SetKeyTabEnable();
    // Index 1 is the set named and filled above.
    page.OnSelectTabButton(1);
    page.LoadConfigToDialClickSequence();
    page.SetBatteryValue(64, 0);
    // The default callback is empty, and calling an empty std::function would throw.
    if (more)
        more(page);
    return grabWindow(&page);
}

const RegisterShot setB("RemoteWidget_setB", [] { return remotePage(0, 0x20); });
const RegisterShot upright("RemoteWidget_orientation1_model21", [] { return remotePage(1, 0x21); });
// The sort panel open and the second mode's tile hovered: the dial glows.
const RegisterShot dialSort("RemoteWidget_dialSortGlow", [] {
    return remotePage(0, 0x20, [](RemoteWidget &page) {
        page.findChild<QPushButton *>(QStringLiteral("SortPushButton"))->click();
        // Calls the hover handler directly with the tile's own colour, so no mouse pointer is
        // needed.
        page.onDialSeqWidgetHover(page.Tile(1)->CircleColor());
    });
});

} // namespace

} // namespace quill::shots
