#include "support/MutterStandIn.h"

#include "support/PrivateBus.h"

namespace quill::test {

using platform::MutterLogicalMonitor;
using platform::MutterMode;
using platform::MutterMonitor;

namespace {

const QString kName = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");

MutterMonitor monitor(const char *connector, const char *product, const char *current)
{
    MutterMonitor m;
    m.spec = {QLatin1String(connector), QStringLiteral("QMR"), QLatin1String(product), QStringLiteral("0001")};
    for (const char *id : {"1280x720@60", current}) {
        MutterMode mode;
        mode.id = QLatin1String(id);
        mode.width = 1280;
        mode.height = 720;
        mode.refreshRate = 60;
        mode.supportedScales = {1.0, 2.0};
        mode.properties.insert(QStringLiteral("is-current"), QByteArray(id) == current);
        m.modes.append(mode);
    }
    m.properties.insert(QStringLiteral("display-name"), QLatin1String(product));
    return m;
}

} // namespace

MutterDisplayConfigService::MutterDisplayConfigService()
{
    platform::registerMutterTypes();
    monitors = {monitor("eDP-1", "Built-in display", "1920x1080@60"),
                monitor("DP-1", "Pen DisplayNessa", "2560x1440@60")};
    logical = {MutterLogicalMonitor{0, 0, 1.0, 0, true, {monitors[0].spec}, {}},
               MutterLogicalMonitor{1920, 0, 1.0, 0, false, {monitors[1].spec}, {}}};
}

uint MutterDisplayConfigService::GetCurrentState(QList<MutterMonitor> &outMonitors,
                                                 QList<MutterLogicalMonitor> &outLogical, QVariantMap &properties)
{
    QMutexLocker locker(&lock);
    outMonitors = monitors;
    outLogical = logical;
    properties.insert(QStringLiteral("layout-mode"), 1u);
    return 7;
}

void MutterDisplayConfigService::ApplyMonitorsConfig(uint serial, uint method,
                                                     const QList<platform::MutterApplyLogicalMonitor> &config,
                                                     const QVariantMap &properties)
{
    QMutexLocker locker(&lock);
    applied.append({serial, method, config, properties});
    if (refuse)
        sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                       QStringLiteral("Logical monitors not adjacent"));
}

MutterStandIn::MutterStandIn(PrivateBus &bus) : m_connection(bus.connect())
{
    m_thread.start();
    m_service.moveToThread(&m_thread);
    m_serving = m_connection.registerObject(kPath, &m_service, QDBusConnection::ExportAllSlots)
        && m_connection.registerService(kName);
}

MutterStandIn::~MutterStandIn()
{
    stopServing();
    m_connection.unregisterObject(kPath);
    m_thread.quit();
    m_thread.wait();
}

void MutterStandIn::stopServing()
{
    if (m_serving)
        m_connection.unregisterService(kName);
    m_serving = false;
}

QList<MutterDisplayConfigService::Applied> MutterStandIn::applied() const
{
    QMutexLocker locker(&m_service.lock);
    return m_service.applied;
}

void MutterStandIn::setTransform(int logicalMonitor, uint transform)
{
    QMutexLocker locker(&m_service.lock);
    m_service.logical[logicalMonitor].transform = transform;
}

void MutterStandIn::setRefuse(bool refuse)
{
    QMutexLocker locker(&m_service.lock);
    m_service.refuse = refuse;
}

} // namespace quill::test
