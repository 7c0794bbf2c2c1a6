#pragma once
// The callback table: seven plain function pointers that the notification
// observers call on the main thread. The facade fills it once at start-up
// (MacDriverHandleClass::InitMacDriver); an empty entry is skipped.

namespace quill::devicelink {

// state 1 arrival, 2 removal.
using TabletAddRemoveCallBack = void (*)(char *devicePath, int state, const char *deviceKey);
// The report lives only for the call.
using TabletPacketCallBack = void (*)(unsigned char *report, int length, int productId, const char *deviceKey);
using ApplicationCallBack = void (*)(const char *applicationName);
using AppShowUICallBack = void (*)(const char *text);
using AppHideUICallBack = void (*)(const char *text);
// 1 the system woke, 2 the displays went to sleep.
using WakeUpCallBack = void (*)(int event);
using ScreenChangeCallBack = void (*)(int productId);

void registerCallBack(TabletAddRemoveCallBack callBack);
void registerTabletPacketCallBack(TabletPacketCallBack callBack);
void registerApplicationCallBack(ApplicationCallBack callBack);
void registerAppShowUICallBack(AppShowUICallBack callBack);
void registerAppHideUICallBack(AppHideUICallBack callBack);
void registerWakeUpCallBack(WakeUpCallBack callBack);
void registerScreenChangeCallBack(ScreenChangeCallBack callBack);

// What the observers read.
struct CallBackTable
{
    TabletAddRemoveCallBack g_callBack = nullptr;
    TabletPacketCallBack g_packet_callBack = nullptr;
    ApplicationCallBack g_app_callBack = nullptr;
    AppShowUICallBack g_app_showUI_callBack = nullptr;
    AppHideUICallBack g_app_hideUI_callBack = nullptr;
    WakeUpCallBack g_wake_up_callBack = nullptr;
    ScreenChangeCallBack g_screen_change_callBack = nullptr;
};
const CallBackTable &callBackTable();

} // namespace quill::devicelink
