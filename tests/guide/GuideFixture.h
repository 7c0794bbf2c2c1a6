#pragma once
// A guide in a test: temporary home and install root with the agent's
// resources and the user's settings folder in place, the HID layer on the
// in-process HID double, two displays, and the launcher, workspace and
// browser seams recorded.

#include "guide/GuideRecords.h"
#include "platform/Displays.h"
#include "platform/Processes.h"
#include "platform/TestDisplays.h"
#include "platform/TestHidManager.h"
#include "platform/Workspace.h"
#include "support/TempEnvironment.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace quill::test {

using Address = std::array<uint8_t, 6>;

// A device of the family as the HID double plays it: descriptor 100 with
// the geometry, 103 with the address, 110 with the type and key count.
platform::TestHidManager::Device guideDevice(uint16_t productId, uint8_t type, const Address &address,
                                             uint32_t maxX = 0x8B10, uint32_t maxY = 0x4EE8,
                                             uint16_t resolution = 5080, int maxOutput = 64);
// A wireless connect or disconnect report of the receiver.
std::vector<uint8_t> wirelessReport(uint8_t state, uint8_t slot, uint8_t type, const Address &address);
QString keyOf(const Address &address);

class GuideFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Attaches a device (its arrival reaches the layer at once).
    uint32_t attach(const platform::TestHidManager::Device &device);
    void detach(uint32_t serviceId);
    void inject(uint32_t serviceId, const std::vector<uint8_t> &report);
    std::vector<std::vector<uint8_t>> writesTo(uint32_t serviceId);
    // Two 1920x1080 displays side by side, or one.
    void useDisplays(int count);
    // The registration and help pages' hosts in WebHosts.ini, or none.
    void setWebHosts(bool set);

    // The agent's bundle resources and the user's folder, as installed and
    // as the launcher seeds it; the installed flag file with "guide" 0.
    void installFiles();
    QString userFile(const QString &name) const;
    QString agentResources() const;
    QByteArray readFile(const QString &path) const;

    std::unique_ptr<TempEnvironment> env;
    platform::TestHidManager *hid = nullptr;
    platform::TestDisplays displays;
    platform::TestProcesses processes;
    platform::TestWorkspace workspace;
    QList<QUrl> opened;
};

} // namespace quill::test
