#pragma once
// The agent's client of the driver, one per process: the list of tablets the
// driver reported, the choice of the tablet a command is meant for, the
// notification observers that feed the callback table, the mouse-data post
// to the driver, the key map learned from the agent's own key presses and
// the hand-off to the key player.
//
// Commands come from the main thread and the worker: a tablet is chosen
// under m_lock and kept by a shared pointer for the send, which runs outside
// the lock, so a slow driver holds up only the thread that waits for it and
// the list never changes under a walk.

#include "agent/devicelink/CTabletInfo.h"
#include "agent/devicelink/HotCellHotKey.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quill::platform {
struct Notification;
class ProgramPresence;
class NotificationCenter;
class Workspace;
}

namespace quill::devicelink {

// Notification names of the driver link.
extern const char *const kDeviceArrived;
extern const char *const kDeviceRemoved;
extern const char *const kDevicePacket;
extern const char *const kScreenChange;
extern const char *const kShowUI;
extern const char *const kHideUI;
extern const char *const kPostMouseData;
extern const char *const kLauncherProcessName; // "Quillmere"
extern const char *const kAgentProcessName;    // "QuillmereAgent"

// The leading decimal number of a text (sign allowed, clamped to int); 0
// when it has none.
int leadingInteger(const QString &text);

class QuillmereDriverSDK : public QObject
{
    Q_OBJECT
public:
    // Registers the observers and, when an application object exists, the
    // key monitor.
    QuillmereDriverSDK();
    ~QuillmereDriverSDK() override;

    // The process's client, created on first use. Used on the main thread,
    // it listens to the services in use at that moment (see listen).
    static QuillmereDriverSDK *shareInstance();

    // Rebuilds the tablet list from the driver; the driver's device count,
    // or -1, with the list left as it was, when the driver did not answer.
    // A device whose handle or identity the driver does not give (one that
    // left meanwhile) is not listed. `complete`, when given, says whether
    // the driver answered every question of the rebuild (the count, each
    // handle, each identity).
    int getConnectCount(bool *complete = nullptr);
    // Copies the identity of list position n ("PID_" followed by n) or of
    // the tablet whose device path equals `path`. False when none matches;
    // `out` is then untouched. `key` is not used.
    bool getHardDeviceInformation(tagDeviceAttributes *out, const char *path, const char *key);

    // Each returns the transport status, or procNotFound when no listed
    // tablet has the product id (and key); nothing is sent then.
    int32_t SendTabletDataXmlConfigueToDriver(tagTabletConfig *config, int productId);
    int32_t SetChangeScreenArea(tagTabletConfig *config, int productId);
    int32_t SetNotFoundScreenArea(tagTabletConfig *config, int productId);
    int32_t SetChangeTabletWorkArea(tagTabletConfig *config, int productId);
    int32_t SendMouseMode(tagTabletConfig *config, int productId);
    int32_t SetMacPenPressureData(tagPenNode *pen, int productId);
    int32_t SetChangeBEMode(uint32_t flag, int productId);
    int32_t setPenPressureHold(uint32_t flag, int productId);
    int32_t SendOpenRadioMenuStatus(uint32_t flag, int productId);
    int32_t setScanGongleDevice(const uint8_t report[32], int productId, const char *key);
    int32_t setOtherHandler(const uint8_t report[32], int productId, const char *key);
    int32_t setRemoteTabletColor(const uint8_t report[32], int productId, const char *key);
    int32_t setPenTabletColor(const uint8_t report[32], int productId, const char *key);
    int32_t setUSBPairDevice(const uint8_t report[32], int productId, const char *key);

    // Posts "OnPostMouseDataToDriver"; safe from any thread.
    void sendMacMouseEvent(int flag, uint32_t state, int productId);
    // Hands a chord to the key player; safe from any thread.
    void sendMacKeysEvent(const unsigned long keys[5], bool press, int productId);
    // The key code last typed for `text` (upper case); -1 when none.
    long GetKeyCharToKeyCode(const char *text) const;

    // For tests and the device list: the listed tablets' identities.
    std::vector<tagDeviceAttributes> listedTablets() const;

    std::atomic<int> deviceCount{0};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using TabletPtr = std::shared_ptr<CTabletInfo>;
    // The first listed tablet with the product id (and key); none when no
    // entry matches. Called with m_lock held.
    TabletPtr getCurrentTablet(int productId, const char *key);
    int32_t withTablet(int productId, const char *key, const std::function<int32_t(CTabletInfo &)> &send,
                       const char *command);
    int32_t sendConfig(tagTabletConfig *config, int productId, int32_t (CTabletInfo::*send)(tagTabletConfig *),
                       const char *command);
    int32_t sendReport(const uint8_t report[32], int productId, const char *key,
                       int32_t (CTabletInfo::*send)(tagPenTabletColor *), const char *command);

    // Registers the observers with the notification centre, the program
    // presence and the workspace in use now, leaving those it registered with
    // before when they were replaced; nothing when they are the same.
    // Main thread only.
    void listen();
    void registerObservers();
    void unregisterObservers();
    bool fromProcess(const platform::Notification &n, const char *processName) const;
    bool fromDriver(const platform::Notification &n) const;
    void OnTabletDeviceArrived(const platform::Notification &n);
    void OnTabletDeviceRemoved(const platform::Notification &n);
    void OnTabletDeviceReceivedPacketData(const platform::Notification &n);
    void OnTabletDeviceScreenChange(const platform::Notification &n);
    // The driver left the bus (its devices leave with it) or serves again
    // (they are listed as at start).
    void OnDriverPresence(qint64 pid, bool running);

    mutable QMutex m_lock;
    std::vector<TabletPtr> deviceArray;
    TabletPtr mTabletInfo;

    mutable QMutex m_keyLock;
    QHash<QString, uint16_t> keyCodeDict;
    HotCellHotKey mCellHotKey;

    // Where the observers were registered, to take them out again there
    // while those services still exist.
    platform::NotificationCenter *m_center = nullptr;
    platform::Workspace *m_workspace = nullptr;
    platform::ProgramPresence *m_presence = nullptr;
    std::weak_ptr<const void> m_centerLife;
    std::weak_ptr<const void> m_workspaceLife;
    std::weak_ptr<const void> m_presenceLife;
    std::vector<int> m_observerIds;
    std::vector<int> m_workspaceObserverIds;
    int m_presenceObserverId = 0;
};

} // namespace quill::devicelink
