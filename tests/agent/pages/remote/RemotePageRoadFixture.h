#pragma once
// A remote page on a simulated remote that the real driver serves: the
// driver started with a tablet and the remote, the remote's record loaded
// by the agent's device link, and the page built on it for its slot.

#include "agent/functions/RemoteRoadFixture.h"
#include "agent/pages/remote/RemoteWidget.h"

#include <memory>

namespace quill::test {

class RemotePageRoad : public RemoteRoadTest
{
protected:
    tagRemote_XMLData *record = nullptr;
    std::unique_ptr<RemoteWidget> page;

    // Leaves `page` null when the remote was not heard in time.
    void startPage()
    {
        startWithTabletAndRemote();
        if (!spinUntil([&] { return remoteIsHeard(); }, 15000) || !spinUntil([&] { return remoteSlot() >= 0; }, 15000))
            return;
        const int slot = remoteSlot();
        record = CGlobalData::TabletArray[slot]->m_pDevicesXMLData->RemoteDataList.first().get();
        page = std::make_unique<RemoteWidget>(record);
        page->SetCurrentDeviceNum(slot);
    }

    void TearDown() override
    {
        page.reset();
        RemoteRoadTest::TearDown();
    }
};

} // namespace quill::test
