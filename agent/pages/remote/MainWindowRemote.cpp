// The window's side of a remote page's key-set Copy and Paste: one clipboard
// of a set's twenty key slots, shared by every remote page, so a set copied
// on one remote can be pasted on another.

#include "agent/shell/MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/pages/remote/RemoteWidget.h"
#include "agent/store/GlobalData.h"
#include "platform/LogCategories.h"

#include <QDebug>
#include <QMutexLocker>

namespace quill {

void MainWindow::onRemoteCopyAndPasteFun(bool copy, int set)
{
    RemoteWidget *page = m_devices.m_pCurRemotePage;
    tagRemoteAppConfigNode *profile = page ? page->GetCurAppConfig() : nullptr;
    if (!profile || set < 0 || set >= kRemoteSetCount) {
        qCDebug(lcAgent) << "remote key-set" << (copy ? "copy" : "paste") << ": no remote page shown";
        return;
    }
    bool pasted = false;
    {
        QMutexLocker lock(&CGlobalData::RemoteMutex);
        if (copy)
            m_remote.copyKeySet(profile->Sets[set]);
        else
            pasted = m_remote.pasteKeySet(profile->Sets[set]);
    }
    if (pasted) {
        page->OnSelectTabButton(set);
        if (set == remotestate::KeySet(*profile))
            page->ReFlashOLEDForReset();
    }
    if (CTablet *device = page->ServingDevice())
        device->SaveRemoteConfig(page->GetRemoteXmlData(), profile);
}

} // namespace quill
