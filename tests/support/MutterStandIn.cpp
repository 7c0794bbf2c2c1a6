/*
 * Plays GNOME's display configuration on a private bus, with two monitors and their layout held in
 * memory. The service answers calls in a thread of its own while the test reads and changes the
 * same state through MutterStandIn, so both sides take the service's lock. A configuration that is
 * accepted replaces the layout, raises the serial and sends MonitorsChanged; a client then has to
 * read the state again, as its old serial is refused.
 */
#include "support/MutterStandIn.h"

#include "support/PrivateBus.h"

#include <QDBusMessage>
#include <QRect>

#include <algorithm>
#include <climits>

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
    // Two modes, of which the one equal to `current` is marked. The others carry the property too,
    // as false.
    for (const char *id : {"1280x720@60", current}) {
        MutterMode mode;
        mode.id = QLatin1String(id);
        // "1920x1080@60" is cut at the "@" and then at the "x", giving 1920 and 1080.
        const QStringList size = mode.id.section(QLatin1Char('@'), 0, 0).split(QLatin1Char('x'));
        mode.width = size.value(0).toInt();
        mode.height = size.value(1).toInt();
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
    // The second screen starts at 1920, the first one's right edge, so the layout would itself
    // pass refusal().
    logical = {MutterLogicalMonitor{0, 0, 1.0, 0, true, {monitors[0].spec}, {}},
               MutterLogicalMonitor{1920, 0, 1.0, 0, false, {monitors[1].spec}, {}}};
}

uint MutterDisplayConfigService::GetCurrentState(QList<MutterMonitor> &outMonitors,
                                                 QList<MutterLogicalMonitor> &outLogical, QVariantMap &properties)
{
    QMutexLocker locker(&lock);
    // QtDBus sends the returned serial first and then these reference parameters, which makes the
    // four arguments a client expects.
    outMonitors = monitors;
    outLogical = logical;
    properties.insert(QStringLiteral("layout-mode"), 2u);
    // Left out, rather than sent as false, when it is not supported.
    if (supportsChangingLayoutMode)
        properties.insert(QStringLiteral("supports-changing-layout-mode"), true);
    return serial;
}

namespace {

// Why GNOME would refuse `config` over `monitors`; empty when it takes it.
QString refusal(const QList<MutterMonitor> &monitors, const QList<platform::MutterApplyLogicalMonitor> &config)
{
    QList<QRect> rects;
    for (const platform::MutterApplyLogicalMonitor &l : config) {
        QSize size;
        for (const MutterMonitor &m : monitors) {
            for (const MutterMode &mode : m.modes) {
                // The first monitor alone decides the size. An unknown connector or mode leaves it
                // empty, which is refused just below.
                if (!l.monitors.isEmpty() && m.spec.connector == l.monitors[0].connector
                    && mode.id == l.monitors[0].modeId)
                    size = QSize(mode.width, mode.height);
            }
        }
        if (size.isEmpty())
            return QStringLiteral("Invalid mode");
        if (l.transform % 2 != 0)
            size.transpose();
        rects.append(QRect(QPoint(l.x, l.y), size));
    }
    // The leftmost edge and the topmost edge must both be at 0, though not necessarily on the same
    // screen. An empty configuration skips this.
    int minX = INT_MAX, minY = INT_MAX;
    for (const QRect &r : rects) {
        minX = std::min(minX, r.x());
        minY = std::min(minY, r.y());
    }
    if (!rects.isEmpty() && (minX != 0 || minY != 0))
        return QStringLiteral("Logical monitors positions are offset");
    for (int i = 0; i < rects.size(); ++i) {
        // A single screen needs no neighbour; with more, each must touch at least one other.
        bool adjacent = rects.size() == 1;
        for (int j = 0; j < rects.size(); ++j) {
            if (i == j)
                continue;
            if (rects[i].intersects(rects[j]))
                return QStringLiteral("Logical monitors overlap");
            const QRect a = rects[i], b = rects[j];
            // The edges must meet exactly and share some height, so touching at a corner is not
            // enough. If the 1920x1080 screen is turned once and the next stays at x 1920, then
            // 1080 does not meet 1920 and the layout is refused.
            const bool sideBySide = (a.x() + a.width() == b.x() || b.x() + b.width() == a.x())
                && a.y() < b.y() + b.height() && b.y() < a.y() + a.height();
            const bool stacked = (a.y() + a.height() == b.y() || b.y() + b.height() == a.y())
                && a.x() < b.x() + b.width() && b.x() < a.x() + a.width();
            adjacent = adjacent || sideBySide || stacked;
        }
        if (!adjacent)
            return QStringLiteral("Logical monitors not adjacent");
    }
    return QString();
}

} // namespace

void MutterDisplayConfigService::ApplyMonitorsConfig(uint serial, uint method,
                                                     const QList<platform::MutterApplyLogicalMonitor> &config,
                                                     const QVariantMap &properties)
{
    QMutexLocker locker(&lock);
    // Noted before it is judged, so that a test sees refused requests as well.
    applied.append({serial, method, config, properties});
    QString why;
    // The first reason found is the answer: the refusal a test asked for, then an old serial, then
    // the layout mode, and the geometry last.
    if (refuse)
        why = QStringLiteral("Logical monitors not adjacent");
    else if (serial != this->serial)
        why = QStringLiteral("The requested configuration is based on stale information");
    else if (properties.contains(QStringLiteral("layout-mode")) && !supportsChangingLayoutMode)
        why = QStringLiteral("Can't set layout mode");
    else
        why = refusal(monitors, config);
    if (!why.isEmpty()) {
        // Returns with the layout and the serial as they were, and without a signal.
        sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), why);
        return;
    }
    QList<MutterLogicalMonitor> next;
    for (const platform::MutterApplyLogicalMonitor &l : config) {
        MutterLogicalMonitor m{l.x, l.y, l.scale, l.transform, l.primary, {}, {}};
        for (const platform::MutterApplyMonitor &a : l.monitors) {
            for (const MutterMonitor &known : monitors) {
                // The request names a monitor by its connector only; the full spec comes from the
                // known ones. `monitors` itself, with its current modes, is not changed.
                if (known.spec.connector == a.connector)
                    m.monitors.append(known.spec);
            }
        }
        next.append(m);
    }
    logical = next;
    // `this->` is needed, as the parameter of the same name hides the member.
    ++this->serial;
    connection().send(QDBusMessage::createSignal(kPath, kName, QStringLiteral("MonitorsChanged")));
}

MutterStandIn::MutterStandIn(PrivateBus &bus) : m_connection(bus.connect())
{
    m_thread.start();
    // Moved before it is registered, so that calls are handled in the thread. The name is taken
    // last: whoever sees it finds the object already there.
    m_service.moveToThread(&m_thread);
    m_serving = m_connection.registerObject(kPath, &m_service, QDBusConnection::ExportAllSlots)
        && m_connection.registerService(kName);
}

MutterStandIn::~MutterStandIn()
{
    // The name goes first and the object next, so no new calls arrive; the thread has then ended
    // before the service is destroyed.
    stopServing();
    m_connection.unregisterObject(kPath);
    m_thread.quit();
    m_thread.wait();
}

void MutterStandIn::stopServing()
{
    // Gives up only the name and keeps the object. A second call, as from the destructor, does
    // nothing.
    if (m_serving)
        m_connection.unregisterService(kName);
    m_serving = false;
}

QList<MutterDisplayConfigService::Applied> MutterStandIn::applied() const
{
    // Returns a copy, as the service's thread may append to the list meanwhile.
    QMutexLocker locker(&m_service.lock);
    return m_service.applied;
}

void MutterStandIn::setTransform(int logicalMonitor, uint transform)
{
    QMutexLocker locker(&m_service.lock);
    // Neither raises the serial nor sends a signal, unlike changeLayout: a client sees it when it
    // next reads the state. The index must be one of the layout's.
    m_service.logical[logicalMonitor].transform = transform;
}

void MutterStandIn::setSupportsChangingLayoutMode(bool supports)
{
    QMutexLocker locker(&m_service.lock);
    m_service.supportsChangingLayoutMode = supports;
}

QList<MutterLogicalMonitor> MutterStandIn::logicalMonitors() const
{
    QMutexLocker locker(&m_service.lock);
    return m_service.logical;
}

void MutterStandIn::changeLayout(const QList<MutterLogicalMonitor> &logical)
{
    {
        // Held only for the change and released before the signal goes out. The layout is taken as
        // given, without the checks a client's request goes through.
        QMutexLocker locker(&m_service.lock);
        m_service.logical = logical;
        ++m_service.serial;
    }
    m_connection.send(QDBusMessage::createSignal(kPath, kName, QStringLiteral("MonitorsChanged")));
}

void MutterStandIn::setRefuse(bool refuse)
{
    QMutexLocker locker(&m_service.lock);
    // Stays in force until it is set back, and refuses even a valid configuration.
    m_service.refuse = refuse;
}

} // namespace quill::test
