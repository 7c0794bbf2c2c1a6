#pragma once
// A driver played in-process behind the local Apple Event double: it lists
// devices, records every command it receives and answers as it is told.
// The platform services the client touches are doubles for the fixture's
// lifetime.

#include "agent/devicelink/QuillmereDriverSDK.h"
#include "agent/devicelink/TabletDeviceIOControl.h"
#include "common/Bytes.h"
#include "common/DeviceKey.h"
#include "common/DeviceTable.h"
#include "common/DriverRecords.h"
#include "platform/AppleEvents.h"
#include "platform/NotificationCenter.h"
#include "platform/Processes.h"
#include "platform/Workspace.h"

#include <QMutex>
#include <QtEndian>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace quill::test {

struct FakeDevice
{
    uint64_t handle;
    int16_t productId;
    const char *key;
    const char *path;
    // Fills the rest of the identity the driver replies with.
    std::function<void(tagDeviceAttributes &)> fill = nullptr;
};

// A device as the driver lists it: its type, resolution, size, product-id
// text and the address its key names.
inline FakeDevice listedDevice(uint64_t handle, int productId, const char *key, const char *path, uint8_t type,
                               int vendor = kVendorId)
{
    return FakeDevice{handle, int16_t(productId), key, path, [=](tagDeviceAttributes &a) {
                          a.vend_vid = int16_t(vendor);
                          a.DeviceType[1] = type;
                          a.LDPI = 5080;
                          a.Width = 1000;
                          a.Height = 625;
                          std::snprintf(a.Pid, sizeof a.Pid, "PID_%04X", productId);
                          std::array<uint8_t, 6> address{};
                          addressFromDeviceKey(key, address);
                          std::memcpy(a.origin_mac, address.data(), 6);
                      }};
}

struct Command
{
    QString code;
    QByteArray input;
    bool hasInput = false;
};

class FakeDriver
{
public:
    static constexpr qint64 kDriverPid = 4242;

    FakeDriver() : m_server(QStringLiteral("QuillmereDriver"))
    {
        m_server.handlers().install(platform::fourCC("tBcl"), platform::fourCC("tbCt"),
                                    [this](const platform::AppleEvent &e, platform::AEParams &reply) {
                                        return handle(e, reply);
                                    });
        m_server.start();
        platform::setAppleEventClient(&m_client);
        platform::setNotificationCenter(&center);
        platform::setWorkspace(&workspace);
        processes.running = {{kDriverPid, QStringLiteral("QuillmereDriver")}, {77, QStringLiteral("Quillmere")},
                             {99, QStringLiteral("Stranger")}};
        platform::setProcesses(&processes);
    }

    ~FakeDriver()
    {
        m_client.waitForSent();
        m_server.stop();
        platform::setAppleEventClient(nullptr);
        platform::setNotificationCenter(nullptr);
        platform::setWorkspace(nullptr);
        platform::setProcesses(nullptr);
    }

    // What the driver has received, once it has taken every command sent
    // without waiting.
    QList<Command> commands() const
    {
        m_client.waitForSent();
        QMutexLocker locker(&m_lock);
        return m_commands;
    }
    QList<Command> commandsOf(const char *code) const
    {
        QList<Command> out;
        for (const Command &c : commands())
            if (c.code == QLatin1String(code))
                out << c;
        return out;
    }
    // Returns once the driver has taken every command sent without waiting:
    // a test may then change how it answers, which it reads while it serves.
    void waitUntilServed() const { m_client.waitForSent(); }
    void clear()
    {
        m_client.waitForSent();
        QMutexLocker locker(&m_lock);
        m_commands.clear();
    }

    // The devices the driver lists, in order.
    QList<FakeDevice> devices;
    // Handles 'TbID' fails for; 'tbF6' replies with an empty key this many
    // times per handle before it answers properly.
    QList<uint64_t> failingIds;
    QMap<uint64_t, int> emptyKeyReplies;
    // Handles of devices that left after 'TbID' gave them out: 'tbF6' with
    // one is refused, as the driver refuses a handle it no longer lists.
    QList<uint64_t> leftIds;
    // Overrides the reply of one code: fills `reply` itself.
    QMap<QString, std::function<void(platform::AEParams &reply)>> replies;

    platform::LocalNotificationCenter center;
    platform::TestWorkspace workspace;
    platform::TestProcesses processes;

    // A notification as the driver posts it (object and sender pid).
    void post(const char *name, const QVariantMap &info, qint64 pid = kDriverPid,
              const QString &object = QStringLiteral("QuillmereDriver"))
    {
        platform::Notification n{QLatin1String(name), object, info, pid};
        center.post(n);
    }

    static QByteArray le64(uint64_t v)
    {
        QByteArray b(8, '\0');
        for (int i = 0; i < 8; ++i)
            b[i] = char(v >> (8 * i));
        return b;
    }

private:
    int handle(const platform::AppleEvent &e, platform::AEParams &reply)
    {
        uint32_t code = 0;
        if (!platform::codeFromData(e.params.value(QStringLiteral("tbCm")), &code))
            return platform::errAEDescNotFound;
        const QString name = platform::fourCharCode(code);
        const QByteArray input = e.params.value(QStringLiteral("tbCD"));
        {
            QMutexLocker locker(&m_lock);
            m_commands << Command{name, input, e.params.contains(QStringLiteral("tbCD"))};
        }
        reply.insert(QStringLiteral("tbRC"), platform::codeData(platform::fourCC("trOK")));
        if (replies.contains(name)) {
            replies.value(name)(reply);
            return 0;
        }
        const uint64_t selector = input.size() >= 8 ? qFromLittleEndian<uint64_t>(input.constData()) : 0;
        if (name == QLatin1String("TDvg")) {
            QByteArray count(4, '\0');
            qToLittleEndian<int32_t>(devices.size(), count.data());
            reply.insert(QStringLiteral("tbCD"), count);
        } else if (name == QLatin1String("TbID")) {
            if (selector < uint64_t(devices.size()) && !failingIds.contains(devices[int(selector)].handle))
                reply.insert(QStringLiteral("tbCD"), le64(devices[int(selector)].handle));
        } else if (name == QLatin1String("tbF6")) {
            if (leftIds.contains(selector)) {
                reply.insert(QStringLiteral("tbRC"), platform::codeData(kResultError));
                return 0;
            }
            for (const FakeDevice &d : devices) {
                if (d.handle != selector)
                    continue;
                tagDeviceAttributes a;
                a.vend_pid = d.productId;
                if (emptyKeyReplies.value(d.handle) > 0)
                    --emptyKeyReplies[d.handle];
                else
                    putText(a.mac, sizeof a.mac, d.key);
                putText(a.DevicePath, sizeof a.DevicePath, d.path);
                if (d.fill)
                    d.fill(a);
                const DeviceAttributesBytes bytes = encode(a);
                reply.insert(QStringLiteral("tbCD"), QByteArray(reinterpret_cast<const char *>(bytes.data()),
                                                                int(bytes.size())));
            }
        }
        return 0;
    }

    platform::LocalAppleEventServer m_server;
    platform::LocalAppleEventClient m_client;
    mutable QMutex m_lock;
    QList<Command> m_commands;
};

} // namespace quill::test
