#pragma once
// The real main window on the real driver: a private bus, simulated devices,
// the factory settings in the test's home (so that devices get their
// settings records), one test display, and the window receiving the devices.

#include "agent/devicelink/RealDriverFixture.h"

#include "platform/TestDisplays.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace quill::test {

template <typename Window>
class RealWindowTest : public RealDriverTest
{
protected:
    devicelink::DeviceLinkReceiver placeholder; // until the window takes over
    devicelink::DeviceLinkReceiver &window() override { return placeholder; }
    platform::TestDisplays displays;
    std::unique_ptr<Window> main;

    void SetUp() override
    {
        RealDriverTest::SetUp();
        platform::setDisplays(&displays);
        const QString folder = env.home() + QStringLiteral("/.Quillmere");
        QDir().mkpath(folder);
        const QString resources = qEnvironmentVariable("QUILLMERE_SOURCE_DIR") + QStringLiteral("/resources/");
        for (const char *file : {"config.xml", "Template.xml"})
            QFile::copy(resources + QLatin1String(file), folder + QLatin1Char('/') + QLatin1String(file));
        main = std::make_unique<Window>();
    }

    void TearDown() override
    {
        RealDriverTest::TearDown();
        main.reset();
        platform::setDisplays(nullptr);
    }
};

} // namespace quill::test
