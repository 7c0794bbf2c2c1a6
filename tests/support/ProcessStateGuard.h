#pragma once
// The agent's process-wide state, saved when a test starts and put back when
// it ends: the fields of CGlobalData a test sets, the packet ring (empty on
// both sides of the test) and the seams a test swaps (the action sink, the
// device-link receiver and sleeper, and every service of platform/ a test
// can stand in for), which go back to the system's own. A fixture holds one as a member, so no test leaves
// state behind for the next and no fixture resets it by hand.
//
// Header-only: it names the agent's libraries, which only the tests that use
// it link.

#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/devicelink/DevicePause.h"
#include "agent/devicelink/PacketRing.h"
#include "agent/functions/CAction.h"
#include "agent/store/GlobalData.h"
#include "platform/AppleEvents.h"
#include "platform/Authorization.h"
#include "platform/Clock.h"
#include "platform/Displays.h"
#include "platform/EventSink.h"
#include "platform/LoginSession.h"
#include "platform/MainThread.h"
#include "platform/ModifierMonitor.h"
#include "platform/NotificationCenter.h"
#include "platform/Opener.h"
#include "platform/Processes.h"
#include "platform/ProgramPresence.h"
#include "platform/VirtualInput.h"
#include "platform/VirtualPen.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <iterator>

namespace quill::test {

class ProcessStateGuard
{
public:
    ProcessStateGuard()
    {
        std::copy(std::begin(CGlobalData::TabletArray), std::end(CGlobalData::TabletArray), std::begin(m_tablets));
        std::copy(std::begin(CGlobalData::ScreenArray), std::end(CGlobalData::ScreenArray), std::begin(m_screens));
        std::copy(std::begin(CGlobalData::LogicScreenArray), std::end(CGlobalData::LogicScreenArray),
                  std::begin(m_logicScreens));
        std::copy(std::begin(CGlobalData::DisplayContentArray), std::end(CGlobalData::DisplayContentArray),
                  std::begin(m_contents));
        devicelink::ResetPacketRing();
    }

    ~ProcessStateGuard()
    {
        setActionSink(nullptr);
        devicelink::setDeviceLinkReceiver(nullptr);
        devicelink::setSleeper(nullptr);
        platform::setAppleEventClient(nullptr);
        platform::setAuthorization(nullptr);
        platform::setClock(nullptr);
        platform::setManualMainQueue(nullptr);
        platform::setDisplays(nullptr);
        platform::setDocumentOpener(nullptr);
        platform::setEventSink(nullptr);
        platform::setLoginSession(nullptr);
        platform::setModifierMonitor(nullptr);
        platform::setNotificationCenter(nullptr);
        platform::setProcesses(nullptr);
        platform::setProgramPresence(nullptr);
        platform::setWorkspace(nullptr);
        platform::setVirtualPenFactory({});
        platform::setVirtualInputFactory({});
        devicelink::ResetPacketRing();
        CGlobalData::strCurFocusAPPName = m_focusApp;
        CGlobalData::TabletMap = m_tabletMap;
        CGlobalData::PreDefaultAppMap = m_defaultApps;
        CGlobalData::EditAppMap = m_editApps;
        CGlobalData::g_Applist = m_appList;
        CGlobalData::g_pxmlHelp = m_store;
        CGlobalData::Language_Config = m_texts;
        CGlobalData::Name_Config = m_names;
        CGlobalData::Show_Info = m_caption;
        std::copy(std::begin(m_tablets), std::end(m_tablets), std::begin(CGlobalData::TabletArray));
        CGlobalData::ScreenNum = m_screenNum;
        CGlobalData::PrimaryID = m_primary;
        std::copy(std::begin(m_screens), std::end(m_screens), std::begin(CGlobalData::ScreenArray));
        std::copy(std::begin(m_logicScreens), std::end(m_logicScreens), std::begin(CGlobalData::LogicScreenArray));
        std::copy(std::begin(m_contents), std::end(m_contents), std::begin(CGlobalData::DisplayContentArray));
        CGlobalData::g_key_select = m_keySelect;
    }

    ProcessStateGuard(const ProcessStateGuard &) = delete;
    ProcessStateGuard &operator=(const ProcessStateGuard &) = delete;

private:
    QString m_focusApp = CGlobalData::strCurFocusAPPName;
    QMap<QString, CTablet *> m_tabletMap = CGlobalData::TabletMap;
    QMap<QString, PreDefaultAppPtr> m_defaultApps = CGlobalData::PreDefaultAppMap;
    QMap<QString, tagEditAppNode> m_editApps = CGlobalData::EditAppMap;
    QStringList m_appList = CGlobalData::g_Applist;
    XMLHelp *m_store = CGlobalData::g_pxmlHelp;
    QSettings *m_texts = CGlobalData::Language_Config;
    QSettings *m_names = CGlobalData::Name_Config;
    MyLrc *m_caption = CGlobalData::Show_Info;
    CTablet *m_tablets[kTabletSlots] = {};
    int m_screenNum = CGlobalData::ScreenNum;
    int m_primary = CGlobalData::PrimaryID;
    QRect m_screens[kDisplayEntries];
    QRect m_logicScreens[kDisplayEntries];
    tagDisplayContent m_contents[kDisplayEntries];
    int m_keySelect = CGlobalData::g_key_select;
};

} // namespace quill::test
