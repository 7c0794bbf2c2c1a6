#pragma once
// What the agent does when the driver opens or loses a device: on arrival a
// device object in the lowest free slot, named, wired to the window and sent
// its first commands; on removal the matching slots emptied and the window
// told.

#include "common/DriverRecords.h"

#include <cstdint>

namespace quill {
class CTablet;
struct tagOketDevice;
}

namespace quill::devicelink {

class DeviceLinkReceiver;

// The device callback's target: state 1 arrival, 2 removal, 0 nothing.
void ReceviceTabletAddRemove(char *path, int state, const char *address);

// The window's handling of one notification (a path and state 1: arrival;
// anything else: removal).
void ReceiveTabletAddRemoveDeviceNotification(DeviceLinkReceiver &window, char *path, int state,
                                              const char *address);

// The device object's connections to the window, made in two steps around
// the object's first connect signals.
void ConnectDeviceToWindow(CTablet *tablet, DeviceLinkReceiver &window);
void ConnectDeviceMessagesToWindow(CTablet *tablet, DeviceLinkReceiver &window);

class MacDriverHandleClass;

// A new device object for `identity` (the driver's, of the product `row`
// and `productId`) in `slot`, named from the table and wired to the window.
// The window owns it: it is a child of the window's signal context, so one
// still attached goes with the window (at the program's end at the latest),
// and one that leaves is deleted by the removal.
CTablet *PlaceDevice(DeviceLinkReceiver &window, int slot, tagDeviceAttributes identity, const tagOketDevice &row,
                     int32_t productId);

// The table row's configuration name and the product's title from
// name_config.ini (empty when it has none), cut to their fields.
void NameDeviceFromTable(tagDeviceAttributes &identity, const tagOketDevice &row);
// The summary the device object keeps of the device it stands for.
tagDeviceInfo DeviceSummaryOf(const tagDeviceAttributes &identity);
// Asks a dongle for the devices paired to it (02 B8 01).
void ScanDongle(MacDriverHandleClass &facade, const tagDeviceInfo &summary);
// A pen display seen without its pen area (vendor id 0): the window offers
// the use-the-cable notice for it.
bool NeedsCableNotice(const tagDeviceAttributes &identity);
// The device table's row for a device that arrives, null when it is not
// served: a product of the table with our vendor id, or with vendor id 0
// when it is a pen display seen without its pen area (the driver clears the
// id then; the start-up listing, which compares the product id only, serves
// it as well).
const tagOketDevice *ArrivingRow(const tagDeviceAttributes &identity);

// Whether a device object with this device path and address is in a slot.
bool DeviceInSlots(const char *path, const char *address);

// The driver left the bus: every device object leaves through the removal
// path. When it is back, the receiver lists the devices again
// (DeviceLinkReceiver::ReceiveDriverStarted).
void DriverWentAway();

// The lowest empty slot of CGlobalData::TabletArray, -1 when all five are taken.
int FreeTabletSlot();

} // namespace quill::devicelink
