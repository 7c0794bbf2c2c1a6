/*
 * Keeps one process-wide table of callback pointers; a register call overwrites its own entry, and
 * a reference handed out earlier shows the change.
 */
#include "agent/devicelink/DriverCallbacks.h"

namespace quill::devicelink {

namespace {
// The entries start as null, so a notification that comes before registration finds an empty entry
// rather than a stray pointer.
CallBackTable g_table;
}

const CallBackTable &callBackTable() { return g_table; }

void registerCallBack(TabletAddRemoveCallBack callBack) { g_table.g_callBack = callBack; }
void registerTabletPacketCallBack(TabletPacketCallBack callBack) { g_table.g_packet_callBack = callBack; }
void registerApplicationCallBack(ApplicationCallBack callBack) { g_table.g_app_callBack = callBack; }
void registerAppShowUICallBack(AppShowUICallBack callBack) { g_table.g_app_showUI_callBack = callBack; }
void registerAppHideUICallBack(AppHideUICallBack callBack) { g_table.g_app_hideUI_callBack = callBack; }
void registerWakeUpCallBack(WakeUpCallBack callBack) { g_table.g_wake_up_callBack = callBack; }
void registerScreenChangeCallBack(ScreenChangeCallBack callBack) { g_table.g_screen_change_callBack = callBack; }

} // namespace quill::devicelink
