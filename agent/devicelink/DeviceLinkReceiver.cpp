#include "agent/devicelink/DeviceLinkReceiver.h"

#include "agent/devicelink/DeviceArrival.h"
#include "agent/devicelink/PacketEntry.h"
#include "agent/store/GlobalData.h"

namespace quill::devicelink {

namespace {

// Stands in while the program has no window: nothing arrives anywhere.
class NoWindow final : public DeviceLinkReceiver
{
public:
    void ReceviceTabletAddRemove(char *, int, const char *) override {}
    void ReceviceTabletHotKeyData(unsigned char *, int, int, const char *) override {}
};

DeviceLinkReceiver *g_receiver = nullptr;

} // namespace

void DeviceLinkReceiver::ReceviceTabletAddRemove(char *devicePath, int state, const char *deviceKey)
{
    ReceiveTabletAddRemoveDeviceNotification(*this, devicePath, state, deviceKey);
}

void DeviceLinkReceiver::ReceviceTabletHotKeyData(unsigned char *report, int length, int productId,
                                                  const char *deviceKey)
{
    // The qualified name picks the free function; unqualified, the call would find this member
    // again and recurse without end.
    devicelink::ReceviceTabletHotKeyData(report, length, productId, deviceKey);
}

QString DeviceLinkReceiver::DeleteMapItem(CTablet *tablet)
{
    for (auto it = CGlobalData::TabletMap.begin(); it != CGlobalData::TabletMap.end(); ++it) {
        if (it.value() == tablet) {
            // Copied before the erase, which destroys the entry that holds the key.
            const QString name = it.key();
            CGlobalData::TabletMap.erase(it);
            return name;
        }
    }
    return QString();
}

DeviceLinkReceiver &deviceLinkReceiver()
{
    static NoWindow nothing;
    return g_receiver ? *g_receiver : nothing;
}

void setDeviceLinkReceiver(DeviceLinkReceiver *receiver)
{
    g_receiver = receiver;
}

bool hasDeviceLinkReceiver()
{
    return g_receiver != nullptr;
}

} // namespace quill::devicelink
