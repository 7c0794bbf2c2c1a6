#pragma once
// Virtual devices: every Unix stream socket in a folder is a device, played by
// whatever program listens on it (the device simulator, a test). A socket
// appearing is an arrival, its connection closing a removal.

#include "platform/HidManager.h"
#include "platform/VirtualHidFrames.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <map>
#include <memory>

class QFileSystemWatcher;
class QLocalSocket;
class QTimer;

namespace quill::platform {

class VirtualHidManager final : public QObject, public HidManager
{
    Q_OBJECT
public:
    explicit VirtualHidManager(const QString &folder);
    ~VirtualHidManager() override;

    bool start() override;
    void stop() override;
    bool isAttached(uint32_t serviceId) const override;
    bool properties(uint32_t serviceId, HidDeviceProperties &out) const override;
    bool canReadDescriptors(uint32_t serviceId) const override;
    int readStringDescriptor(uint32_t serviceId, int index, uint8_t *buffer, size_t length) override;
    int open(uint32_t serviceId) override;
    int writeOutputReport(uint32_t serviceId, const uint8_t *report, size_t length) override;
    void setInputReportCallback(uint32_t serviceId, InputReportCallback cb) override;
    bool holdKernelInput(uint32_t serviceId, bool hold) override;

private:
    struct Connection {
        QString path;
        QLocalSocket *socket = nullptr;
        QByteArray buffer;
        int taken = 0; // the bytes of `buffer` already handled
        bool drainQueued = false;
        bool identified = false;
        uint32_t serviceId = 0; // 0 until it arrived (or when it is not matched)
        VirtualDeviceIdentity identity;
        InputReportCallback onInput;
    };

    void scan();
    void connectTo(const QString &path);
    void onReadyRead(QLocalSocket *socket);
    // Hands on the device's frames, at most kReportsPerTurn input reports in
    // one turn of the event loop.
    void drain(QLocalSocket *socket);
    void onClosed(QLocalSocket *socket);
    void drop(QLocalSocket *socket, bool deliver);
    Connection *byService(uint32_t serviceId);
    const Connection *byService(uint32_t serviceId) const;

    QString m_folder;
    bool m_running = false;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_poll = nullptr;
    ServiceIdPool m_ids;
    std::map<QLocalSocket *, std::unique_ptr<Connection>> m_connections;
    // Sockets that refused or spoke nonsense, by path and file identity, so a
    // stale socket is not retried (and logged) on every scan.
    QSet<QString> m_rejected;
    // Sockets found before their owner listens, logged once and tried again.
    QSet<QString> m_waiting;
    // The connections of the first scan not yet identified or dropped.
    QSet<QLocalSocket *> m_firstScan;
    bool m_scanned = false;
    void settleFirstScan(QLocalSocket *socket);
};

} // namespace quill::platform
