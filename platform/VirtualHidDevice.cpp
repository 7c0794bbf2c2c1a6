/*
 * Serves one virtual device on a local socket to any number of hosts. plugIn starts listening, and
 * each new connection gets the identity frame before anything else; after that sendInputReport
 * writes to all connected hosts, while onReadyRead cuts their bytes into frames and emits the
 * output reports. m_hosts is the one list of live connections, and slots may change it, so
 * handlers look a socket up again instead of keeping a position in it.
 */
#include "platform/VirtualHidDevice.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

namespace quill::platform {

VirtualHidDevice::VirtualHidDevice(const VirtualDeviceIdentity &identity, QObject *parent)
    : QObject(parent), m_identity(identity)
{
}

VirtualHidDevice::~VirtualHidDevice()
{
    unplug();
}

bool VirtualHidDevice::plugIn(const QString &folder, const QString &name)
{
    // Plugging in again first ends the earlier socket and its hosts.
    unplug();
    if (!QDir().mkpath(folder)) {
        qWarning() << "The virtual device folder cannot be made:" << folder;
        return false;
    }
    const QString path = QDir(folder).absoluteFilePath(name);
    m_server = new QLocalServer(this);
    // The options take effect only when set before listen.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a device that crashed would stop this one.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        qWarning() << "The virtual device socket cannot be made:" << path << m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    m_path = path;
    connect(m_server, &QLocalServer::newConnection, this, &VirtualHidDevice::onNewConnection);
    return true;
}

void VirtualHidDevice::unplug()
{
    if (m_server) {
        // The socket goes first, so that no host reconnects to a device that
        // is leaving.
        m_server->close();
        QFile::remove(m_path);
        delete m_server;
        m_server = nullptr;
    }
    // The list is emptied before any socket is closed or signal sent, so a slot already sees no
    // hosts. However many there were, hostDisconnected comes once.
    auto hosts = std::move(m_hosts);
    m_hosts.clear();
    for (Host &h : hosts) {
        // Stops the socket from calling back into dropHost; a call already queued finds no host
        // and returns.
        h.socket->disconnect(this);
        h.socket->flush();
        h.socket->disconnectFromServer();
        // Deleted later because unplug may run in a slot called from this very socket's readyRead.
        h.socket->deleteLater();
    }
    if (!hosts.empty())
        emit hostDisconnected();
}

bool VirtualHidDevice::isPluggedIn() const
{
    return m_server != nullptr;
}

void VirtualHidDevice::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this); // the server would delete it with itself
        m_hosts.push_back({socket, QByteArray()});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Queued, so that a disconnect noticed during a write cannot erase from m_hosts while
        // sendInputReport walks it.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { dropHost(socket); }, Qt::QueuedConnection);
        // Written before hostConnected is emitted: a slot may send a report at once, and hosts
        // expect the identity as the first frame.
        socket->write(encodeFrame(kFrameIdentity, identityToJson(m_identity)));
        socket->flush();
        emit hostConnected();
    }
}

void VirtualHidDevice::onReadyRead(QLocalSocket *socket)
{
    auto it = std::find_if(m_hosts.begin(), m_hosts.end(), [socket](const Host &h) { return h.socket == socket; });
    if (it == m_hosts.end())
        return;
    // Bytes of an unfinished frame stay in the host's buffer until the rest comes.
    it->buffer += socket->readAll();
    for (;;) {
        char type = 0;
        QByteArray payload;
        const FrameStatus status = takeFrame(it->buffer, type, payload);
        if (status == FrameStatus::NeedMore)
            return;
        if (status == FrameStatus::Corrupt) {
            qWarning() << "A host sent a broken frame; its connection is closed";
            // Once a length is wrong there is no way to find the next frame's start, so the
            // connection ends.
            dropHost(socket);
            return;
        }
        if (type == kFrameOutput)
            emit outputReport(payload);
        else
            qWarning() << "A host sent an unknown frame type" << int(type);
        // A slot may have unplugged the device.
        it = std::find_if(m_hosts.begin(), m_hosts.end(), [socket](const Host &h) { return h.socket == socket; });
        if (it == m_hosts.end())
            return;
    }
}

void VirtualHidDevice::dropHost(QLocalSocket *socket)
{
    auto it = std::find_if(m_hosts.begin(), m_hosts.end(), [socket](const Host &h) { return h.socket == socket; });
    if (it == m_hosts.end())
        return;
    // Taken off the list first, so hostCount is right when the signal goes out and a second call
    // for the same socket does nothing.
    m_hosts.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    emit hostDisconnected();
}

int VirtualHidDevice::sendInputReport(const QByteArray &report)
{
    const QByteArray frame = encodeFrame(kFrameInput, report);
    int sent = 0;
    for (Host &h : m_hosts) {
        // Counts hosts whose socket accepted the whole frame, which does not mean they have read
        // it.
        if (h.socket->state() == QLocalSocket::ConnectedState && h.socket->write(frame) == frame.size()) {
            h.socket->flush();
            ++sent;
        }
    }
    return sent;
}

} // namespace quill::platform
