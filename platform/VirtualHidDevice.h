#pragma once
// The device end of a virtual HID device: listens on a Unix socket in the
// virtual device folder, announces its identity to every host that connects,
// sends input reports to all of them and reports the output reports they
// write. Plays a device for the simulator and for end-to-end tests.

#include "platform/VirtualHidFrames.h"

#include <QObject>
#include <QString>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace quill::platform {

class VirtualHidDevice final : public QObject
{
    Q_OBJECT
public:
    explicit VirtualHidDevice(const VirtualDeviceIdentity &identity, QObject *parent = nullptr);
    ~VirtualHidDevice() override;

    // Plugs the device in: a socket named `name` in `folder`. False, with a
    // log line, when the socket cannot be made.
    bool plugIn(const QString &folder, const QString &name);
    // Closes the socket and every connection: the hosts see a removal.
    void unplug();
    bool isPluggedIn() const;
    QString socketPath() const { return m_path; }

    int hostCount() const { return static_cast<int>(m_hosts.size()); }
    // Sends one input report (report id first) to every connected host;
    // returns the number of hosts it went to.
    int sendInputReport(const QByteArray &report);

    const VirtualDeviceIdentity &identity() const { return m_identity; }

signals:
    void hostConnected();
    void hostDisconnected();
    void outputReport(const QByteArray &report);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    void dropHost(QLocalSocket *socket);

    VirtualDeviceIdentity m_identity;
    QLocalServer *m_server = nullptr;
    QString m_path;
    struct Host {
        QLocalSocket *socket;
        QByteArray buffer;
    };
    std::vector<Host> m_hosts;
};

} // namespace quill::platform
