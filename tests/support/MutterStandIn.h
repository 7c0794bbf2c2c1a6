#pragma once
// GNOME's display configuration (org.gnome.Mutter.DisplayConfig) as a test
// serves it on its private bus: two monitors side by side, the built-in one
// ("eDP-1", 1920x1080) primary, the pen display ("DP-1", "Pen DisplayNessa",
// 2560x1440) to its right at x 1920. It answers on a thread of its own, so
// that a caller's blocking calls from the test's main thread are served.
//
// It refuses what GNOME refuses: a stale serial, the layout-mode property
// where it did not report supports-changing-layout-mode, logical monitors
// that overlap, are not adjacent or do not start at 0,0. What it accepts it
// takes as its layout, with a new serial and MonitorsChanged.

#include "platform/DisplayRotation.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <memory>

namespace quill::test {

class PrivateBus;

class MutterDisplayConfigService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.DisplayConfig")
public:
    MutterDisplayConfigService();

    struct Applied
    {
        uint serial, method;
        QList<platform::MutterApplyLogicalMonitor> logical;
        QVariantMap properties;
    };

    mutable QMutex lock; // guards everything below
    QList<platform::MutterMonitor> monitors;
    QList<platform::MutterLogicalMonitor> logical;
    bool refuse = false;
    bool supportsChangingLayoutMode = false;
    uint serial = 7;
    QList<Applied> applied;

public slots:
    uint GetCurrentState(QList<quill::platform::MutterMonitor> &outMonitors,
                         QList<quill::platform::MutterLogicalMonitor> &outLogical, QVariantMap &properties);
    void ApplyMonitorsConfig(uint serial, uint method, const QList<quill::platform::MutterApplyLogicalMonitor> &config,
                             const QVariantMap &properties);
};

class MutterStandIn
{
public:
    explicit MutterStandIn(PrivateBus &bus);
    ~MutterStandIn();
    MutterStandIn(const MutterStandIn &) = delete;
    MutterStandIn &operator=(const MutterStandIn &) = delete;

    bool isServing() const { return m_serving; }
    void stopServing(); // the name goes: GNOME is not there

    QList<MutterDisplayConfigService::Applied> applied() const;
    void setTransform(int logicalMonitor, uint transform);
    void setRefuse(bool refuse);
    void setSupportsChangingLayoutMode(bool supports);
    QList<platform::MutterLogicalMonitor> logicalMonitors() const;
    // GNOME changing its layout by itself (turning back a turn nobody kept):
    // the new layout, a new serial and MonitorsChanged.
    void changeLayout(const QList<platform::MutterLogicalMonitor> &logical);

private:
    QThread m_thread;
    MutterDisplayConfigService m_service;
    QDBusConnection m_connection;
    bool m_serving = false;
};

} // namespace quill::test
