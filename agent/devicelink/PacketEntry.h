#pragma once
// The packet entry: every input report that the driver passes on, on the
// agent's main thread. A device report travels this road, file by file; the
// hops in brackets are indirect, so a search for the next name finds nothing:
//   driver/CTabletHid.cpp         the HID manager's input callback hands the report to
//                                 CTablet::OnEventCallBackEx
//   driver/CTabletReports.cpp     RouteReport: the pen path posts its events in the driver;
//                                 a report the agent wants goes on
//   driver/CTabletNotifications.cpp  SendPostNotifactionToUI posts it as the notification
//                                 kDevicePacket, over the session bus
//                                 (platform/DBusNotificationCenter.h)
//   agent/devicelink/QuillmereDriverSDK.cpp  its observer OnTabletDeviceReceivedPacketData
//                                 copies the bytes and calls [the callback table]
//                                 g_packet_callBack (DriverCallbacks.h), which
//                                 MacDriverHandleClass::InitMacDriver filled
//   agent/devicelink/MacDriverHandleClass.cpp  ReceviceTabletPacketData hands it to
//                                 [the receiver] deviceLinkReceiver(): the main window, whose
//                                 ReceviceTabletHotKeyData (DeviceLinkReceiver.cpp) calls
//   agent/devicelink/PacketEntry.cpp  this entry: a status report goes to its device object
//                                 (CTablet::ReceiveTabletPackets), any other is parsed
//                                 (CParseTabletData) into
//   agent/devicelink/PacketRing.cpp  the ring (in its next slot, or through PutPacket while a
//                                 flood's drops are settled), which the worker empties (TakePacket)
//   agent/devicelink/DataAction.cpp  the worker: DataAction::Handle finds the device and its
//                                 settings and runs
//   agent/functions/CAction.cpp   the executor (AnalysisTabletData, ActionTabletData;
//                                 PenDecoding.cpp), which hands each assignment to
//                                 [the sink] actionSink() (a test's recorder, else the runner)
//   agent/functions/ActionFunctions.cpp  runs it: a key through
//                                 MacDriverHandleClass::sendMacKeyEvents and [sdk()], the
//                                 process's QuillmereDriverSDK, to the key player
//                                 (HotCellHotKey.cpp), which posts it through
//                                 platform::eventSink(); a device command through
//                                 MacDriverHandleClass and sdk() onto the setting's road
//                                 (DataAction.h).
// What the windows show of a report (live pen data, action messages) goes
// back from the worker to the receiver as queued signals (StartPacketWorker).

namespace quill::devicelink {

// Finds the device object of the report by product id and exact address.
// Its status reports (second byte 0xF8 or 0xB5) go to that object; any other
// report is parsed with the sending device's parser and queued for the
// packet worker. A report that no object holds is dropped. Allocates nothing.
void ReceviceTabletHotKeyData(unsigned char *data, int length, int productId, const char *address);

} // namespace quill::devicelink
