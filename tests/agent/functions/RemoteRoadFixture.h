#pragma once
// The road of the remote's reports through the agent: a simulated remote
// played to the real driver, the agent's packet entry, ring and worker, the
// executor and the key player, in a settings folder of the test's own.
// What reaches the desktop is read from the agent's event log, what reaches
// the remote from its output reports.

#include "ActionFixture.h"

#include "agent/devicelink/DataAction.h"
#include "agent/devicelink/PacketRing.h"
#include "agent/devicelink/RealDriverFixture.h"
#include "platform/SystemEventSink.h"
#include "platform/Workspace.h"
#include "support/ProcessStateGuard.h"
#include "support/Spin.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>

namespace quill::test {

class RemoteRoadTest : public RealDriverTest
{
protected:
    struct Window : devicelink::DeviceLinkReceiver
    {
    };

    Window received;
    platform::TestWorkspace workspace;
    std::unique_ptr<XMLHelp> store;
    devicelink::PacketWorker worker;
    // The agent posts key strokes itself; its own event log.
    QString agentLogPath;
    std::unique_ptr<platform::SystemEventSink> agentSink;
    // Last, so the process-wide state goes back before the members it names go.
    test::ProcessStateGuard processState;

    devicelink::DeviceLinkReceiver &window() override { return received; }

    // Puts config.xml and Template.xml into the settings folder: the
    // factory files, unless a test has settings of its own.
    virtual bool writeSettings(const QString &folder)
    {
        for (const char *name : {"config.xml", "Template.xml"}) {
            const QString target = folder + QLatin1Char('/') + QLatin1String(name);
            if (!QFile::copy(sourcePath(QStringLiteral("resources/") + QLatin1String(name)), target))
                return false;
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
        return true;
    }

    void SetUp() override
    {
        const QString folder = env.home() + QStringLiteral("/.Quillmere");
        QDir().mkpath(folder + QStringLiteral("/apps"));
        ASSERT_TRUE(writeSettings(folder));
        store = std::make_unique<XMLHelp>(folder + QStringLiteral("/config.xml"), folder + QStringLiteral("/Template.xml"),
                                          folder + QStringLiteral("/apps/"));
        CGlobalData::g_pxmlHelp = store.get();
        store->LoadApplist();
        useLanguageFile(sourcePath(QStringLiteral("resources/language/English.ini")));
        workspace.setFrontApplicationPath(QStringLiteral("/usr/bin/krita"));
        platform::setWorkspace(&workspace);
        agentLogPath = env.path() + QStringLiteral("/agent-events.jsonl");
        agentSink = std::make_unique<platform::SystemEventSink>(agentLogPath, false);
        platform::setEventSink(agentSink.get());
        RealDriverTest::SetUp();
        worker = devicelink::StartPacketWorker(received);
    }

    void TearDown() override
    {
        EXPECT_TRUE(devicelink::StopPacketWorker(worker));
        RealDriverTest::TearDown();
        for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
            delete CGlobalData::TabletArray[slot];
            CGlobalData::TabletArray[slot] = nullptr;
        }
        useLanguageFile(QString());
    }

    // The first slot whose device object holds a remote's record, -1 while
    // none does.
    static int remoteSlot()
    {
        for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
            CTablet *t = CGlobalData::TabletArray[slot];
            if (t && t->m_pDevicesXMLData && !t->m_pDevicesXMLData->RemoteDataList.isEmpty())
                return slot;
        }
        return -1;
    }

    // A key and dial report of the remote: keys 1 to 8 in `keys`, 9 and 10
    // in `more`, the dial in `dial`.
    void report(uint8_t keys, uint8_t more, uint8_t dial)
    {
        QByteArray r = hex("02 F0") + QByteArray(30, '\0');
        r[2] = char(keys);
        r[3] = char(more);
        r[7] = char(dial);
        r.replace(12, 6, hex("5c 10 28 bd 52 02"));
        remote->sendInputReport(r);
    }

    // The reports the remote received after the first `from`, described.
    QStringList screen(int from) const
    {
        QStringList out = describeRemoteReports(remoteReceived.mid(from));
        out.removeAll(QStringLiteral("other"));
        return out;
    }

    // The keys the agent's key events leave held down, by key code.
    QStringList heldKeys() const
    {
        QStringList down;
        for (const QString &event : keyLog()) {
            const QString code = event.chopped(1);
            if (event.endsWith(QLatin1Char('v'))) {
                if (!down.contains(code))
                    down << code;
            } else {
                down.removeAll(code);
            }
        }
        return down;
    }

    // The agent's key events: key code, then "v" down or "^" up.
    QStringList keyLog() const
    {
        QStringList out;
        for (const QJsonObject &o : readEventLog(agentLogPath))
            if (o.value(QStringLiteral("kind")).toString() == QLatin1String("key"))
                out << QString::number(o.value(QStringLiteral("keyCode")).toInt()) +
                           (o.value(QStringLiteral("down")).toBool() ? QLatin1Char('v') : QLatin1Char('^'));
        return out;
    }
};

} // namespace quill::test
