#include "platform/VirtualHidManager.h"

#include "platform/LogCategories.h"

#include <QDebug>
#include <QDir>
#include <QFileSystemWatcher>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cstring>
#include <sys/stat.h>

namespace quill::platform {

namespace {

// What a device's socket may hold read and not yet handed on: some
// thousands of reports.
constexpr qint64 kReadBufferBytes = 64 * 1024;

// A socket file's identity, so that a new socket under an old name is tried.
QString socketKey(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return QString();
    return QStringLiteral("%1|%2|%3").arg(path).arg(qulonglong(st.st_ino)).arg(qlonglong(st.st_mtime));
}

} // namespace

VirtualHidManager::VirtualHidManager(const QString &folder) : m_folder(folder) {}

VirtualHidManager::~VirtualHidManager()
{
    stop();
}

bool VirtualHidManager::start()
{
    if (m_running)
        return true;
    if (!QDir().mkpath(m_folder)) {
        qWarning() << "The virtual device folder cannot be made:" << m_folder;
        return false;
    }
    m_running = true;
    m_watcher = new QFileSystemWatcher(QStringList{m_folder}, this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { scan(); });
    // The watcher can miss a socket made right after the folder changed, and
    // some file systems do not report at all: a short poll covers both.
    m_poll = new QTimer(this);
    m_poll->setInterval(200);
    connect(m_poll, &QTimer::timeout, this, [this] { scan(); });
    m_poll->start();
    // The devices already there arrive like later ones, from the event loop.
    QTimer::singleShot(0, this, [this] { scan(); });
    return true;
}

void VirtualHidManager::stop()
{
    if (!m_running)
        return;
    m_running = false;
    delete m_watcher;
    m_watcher = nullptr;
    delete m_poll;
    m_poll = nullptr;
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (auto &c : connections) {
        c.first->disconnect(this);
        c.first->abort();
        c.first->deleteLater();
        if (c.second->serviceId)
            m_ids.release(c.second->serviceId);
    }
}

void VirtualHidManager::scan()
{
    if (!m_running)
        return;
    QSet<QString> present;
    const QDir dir(m_folder);
    for (const QString &name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = dir.absoluteFilePath(name);
        const QString key = socketKey(path);
        if (key.isEmpty())
            continue;
        present.insert(key);
        if (m_rejected.contains(key))
            continue;
        bool known = false;
        for (const auto &c : m_connections)
            known |= c.second->path == path;
        if (!known)
            connectTo(path);
    }
    if (!m_scanned) {
        m_scanned = true;
        for (const auto &c : m_connections)
            m_firstScan.insert(c.first);
        settleFirstScan(nullptr);
    }
    // Forget rejections of sockets that are gone, so a new one is tried.
    for (QSet<QString> *keys : {&m_rejected, &m_waiting}) {
        for (auto it = keys->begin(); it != keys->end();)
            it = present.contains(*it) ? std::next(it) : keys->erase(it);
    }
}

void VirtualHidManager::connectTo(const QString &path)
{
    auto *socket = new QLocalSocket(this);
    auto c = std::make_unique<Connection>();
    c->path = path;
    c->socket = socket;
    m_connections[socket] = std::move(c);
    socket->setReadBufferSize(kReadBufferBytes);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    // Removal is handled from the event loop, never inside a write or a
    // callback of the code that uses the device.
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { onClosed(socket); }, Qt::QueuedConnection);
    connect(socket, &QLocalSocket::errorOccurred, this,
            [this, socket, path](QLocalSocket::LocalSocketError e) {
                if (e == QLocalSocket::PeerClosedError)
                    return;
                auto it = m_connections.find(socket);
                if (it == m_connections.end())
                    return;
                if (!it->second->identified) {
                    const QString key = socketKey(path);
                    if (e == QLocalSocket::ConnectionRefusedError || e == QLocalSocket::ServerNotFoundError) {
                        // Bound but not listening yet (or a device that crashed):
                        // tried again on every scan, logged once.
                        if (!m_waiting.contains(key)) {
                            m_waiting.insert(key);
                            qCDebug(lcPlatform) << "Virtual device" << path << "does not listen yet; it is tried again";
                        }
                    } else {
                        qWarning() << "Virtual device" << path << "cannot be reached:" << socket->errorString();
                        m_rejected.insert(key);
                    }
                }
                QMetaObject::invokeMethod(this, [this, socket] { onClosed(socket); }, Qt::QueuedConnection);
            });
    socket->connectToServer(path);
}

void VirtualHidManager::onReadyRead(QLocalSocket *socket)
{
    drain(socket);
}

void VirtualHidManager::drain(QLocalSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection *c = it->second.get();
    c->drainQueued = false;
    for (int handed = 0;;) {
        char type = 0;
        const char *payload = nullptr;
        int length = 0;
        const FrameStatus status = readFrame(c->buffer, c->taken, type, payload, length);
        if (status == FrameStatus::NeedMore) {
            // Only what is taken is read: the socket's own buffer is bounded,
            // so a device that sends faster than its reports are handled
            // waits in its own sending, never in this program's memory.
            if (socket->bytesAvailable() <= 0)
                return;
            c->buffer.remove(0, c->taken);
            c->taken = 0;
            c->buffer += socket->readAll();
            continue;
        }
        if (status == FrameStatus::Corrupt) {
            qWarning() << "Virtual device" << c->path << "sent a broken frame; it is dropped";
            m_rejected.insert(socketKey(c->path));
            drop(socket, true);
            return;
        }
        if (!c->identified) {
            QString error;
            if (type != kFrameIdentity || !identityFromJson(QByteArray(payload, length), c->identity, &error)) {
                qWarning() << "Virtual device" << c->path << "did not identify itself:"
                           << (type != kFrameIdentity ? QStringLiteral("first frame is not 'D'") : error);
                m_rejected.insert(socketKey(c->path));
                drop(socket, false);
                return;
            }
            c->identified = true;
            const HidDeviceProperties &p = c->identity.properties;
            if (!matches(p.vendorId, p.productId)) {
                settleFirstScan(socket);
                continue; // not ours: stays connected so that it is not retried
            }
            c->serviceId = m_ids.take();
            if (!c->serviceId) {
                qWarning() << "No service id left for" << c->path;
                settleFirstScan(socket);
                continue;
            }
            const uint32_t id = c->serviceId;
            deliverArrival(id);
            settleFirstScan(socket);
        } else if (type == kFrameInput) {
            if (c->serviceId && c->onInput && length > 0) {
                // A hidraw read into a buffer of the declared size cuts a longer
                // report the same way.
                const int declared = c->identity.properties.maxInputReportSize;
                const int size = std::min(length, declared > 0 ? declared : kMaxReportSize);
                const InputReportCallback cb = c->onInput; // the callback may replace itself
                cb(c->serviceId, reinterpret_cast<const uint8_t *>(payload), static_cast<size_t>(size));
            }
            ++handed;
        } else {
            qWarning() << "Virtual device" << c->path << "sent an unknown frame type" << int(type);
        }
        // A callback may have stopped the manager or dropped this device.
        it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        c = it->second.get();
        if (handed == kReportsPerTurn) {
            // The rest waits for the next turn of the event loop, so that what
            // came meanwhile (a command, another device) is not held up by a
            // device that floods.
            if (!c->drainQueued) {
                c->drainQueued = true;
                QMetaObject::invokeMethod(this, [this, socket] { drain(socket); }, Qt::QueuedConnection);
            }
            return;
        }
    }
}

void VirtualHidManager::settleFirstScan(QLocalSocket *socket)
{
    if (!m_scanned || firstScanDone())
        return;
    m_firstScan.remove(socket);
    if (m_firstScan.isEmpty())
        markFirstScanDone();
}

void VirtualHidManager::onClosed(QLocalSocket *socket)
{
    drop(socket, true);
}

void VirtualHidManager::drop(QLocalSocket *socket, bool deliver)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    std::unique_ptr<Connection> c = std::move(it->second);
    m_connections.erase(it);
    settleFirstScan(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (c->serviceId) {
        m_ids.release(c->serviceId);
        if (deliver)
            deliverRemoval(c->serviceId);
    }
}

VirtualHidManager::Connection *VirtualHidManager::byService(uint32_t serviceId)
{
    if (!serviceId)
        return nullptr;
    for (auto &c : m_connections) {
        if (c.second->serviceId == serviceId)
            return c.second.get();
    }
    return nullptr;
}

const VirtualHidManager::Connection *VirtualHidManager::byService(uint32_t serviceId) const
{
    return const_cast<VirtualHidManager *>(this)->byService(serviceId);
}

bool VirtualHidManager::isAttached(uint32_t serviceId) const
{
    return byService(serviceId) != nullptr;
}

bool VirtualHidManager::properties(uint32_t serviceId, HidDeviceProperties &out) const
{
    const Connection *c = byService(serviceId);
    if (!c)
        return false;
    out = c->identity.properties;
    return true;
}

bool VirtualHidManager::canReadDescriptors(uint32_t serviceId) const
{
    const Connection *c = byService(serviceId);
    return c && c->identity.hasStrings;
}

int VirtualHidManager::readStringDescriptor(uint32_t serviceId, int index, uint8_t *buffer, size_t length)
{
    const Connection *c = byService(serviceId);
    if (!c)
        return kHidNoDevice;
    if (!c->identity.hasStrings)
        return kHidNotOpen;
    auto it = c->identity.strings.find(index);
    if (it == c->identity.strings.end() || it->second.empty())
        return kHidNoDescriptor;
    const size_t n = std::min(length, it->second.size());
    std::memcpy(buffer, it->second.data(), n);
    return static_cast<int>(n);
}

int VirtualHidManager::open(uint32_t serviceId)
{
    return byService(serviceId) ? kHidOk : kHidNoDevice;
}

int VirtualHidManager::writeOutputReport(uint32_t serviceId, const uint8_t *report, size_t length)
{
    Connection *c = byService(serviceId);
    if (!c)
        return kHidNoDevice;
    if (!report || length == 0 || length > kMaxFrameLength - 1)
        return kHidBadArgument;
    if (c->socket->state() != QLocalSocket::ConnectedState)
        return kHidIoError;
    const QByteArray frame = encodeFrame(kFrameOutput, report, length);
    if (c->socket->write(frame) != frame.size())
        return kHidIoError;
    c->socket->flush();
    return kHidOk;
}

void VirtualHidManager::setInputReportCallback(uint32_t serviceId, InputReportCallback cb)
{
    if (Connection *c = byService(serviceId))
        c->onInput = std::move(cb);
}

bool VirtualHidManager::holdKernelInput(uint32_t serviceId, bool)
{
    // A device played over a socket has no input nodes of the kernel's.
    return byService(serviceId) != nullptr;
}

} // namespace quill::platform
