#include "platform/DisplayRotation.h"

#include "platform/Processes.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDebug>
#include <QRegularExpression>

namespace quill::platform {

namespace {

const QString kMutterService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kMutterPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
constexpr uint kMutterPersistent = 2; // kept over the next login, as the desktop's own settings keep it
constexpr int kCallTimeoutMs = 5000;

// Wayland's transforms turn counter-clockwise; the display service speaks
// clockwise degrees. -1 for an angle that is no quarter turn.
int transformFor(int degrees)
{
    if (degrees % 90 != 0)
        return -1;
    return ((360 - ((degrees % 360) + 360) % 360) % 360) / 90;
}

// The connector of the monitor that is `display`: by connector name, else (an
// older XWayland names its outputs after itself) by the monitor's name.
QString connectorOf(const QList<MutterMonitor> &monitors, const DisplayRecord &display)
{
    for (const MutterMonitor &m : monitors) {
        if (!display.outputName.isEmpty() && m.spec.connector == display.outputName)
            return m.spec.connector;
    }
    for (const MutterMonitor &m : monitors) {
        if (!display.productName.isEmpty()
            && (m.spec.product == display.productName
                || m.properties.value(QStringLiteral("display-name")).toString() == display.productName))
            return m.spec.connector;
    }
    return QString();
}

QString currentModeOf(const QList<MutterMonitor> &monitors, const QString &connector)
{
    for (const MutterMonitor &m : monitors) {
        if (m.spec.connector != connector)
            continue;
        for (const MutterMode &mode : m.modes) {
            if (mode.properties.value(QStringLiteral("is-current")).toBool())
                return mode.id;
        }
    }
    return QString();
}

} // namespace

RotationWay rotationWayFor(const QProcessEnvironment &environment)
{
    const bool wayland = environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland")
        || !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (wayland) {
        const QStringList desktops = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"))
                                         .split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString &desktop : desktops) {
            if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
                return RotationWay::MutterDisplayConfig;
            if (desktop.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
                return RotationWay::KScreenDoctor;
        }
        return RotationWay::None;
    }
    return environment.value(QStringLiteral("DISPLAY")).isEmpty() ? RotationWay::None : RotationWay::RandR;
}

const char *rotationWayName(RotationWay way)
{
    switch (way) {
    case RotationWay::RandR: return "X11 RandR";
    case RotationWay::MutterDisplayConfig: return "GNOME's display configuration";
    case RotationWay::KScreenDoctor: return "kscreen-doctor";
    case RotationWay::None: break;
    }
    return "none";
}

bool rotateThroughMutter(const QDBusConnection &bus, const DisplayRecord &display, int degrees)
{
    registerMutterTypes();
    const int transform = transformFor(degrees);
    if (transform < 0) {
        qWarning("Displays: %d degrees is not a quarter turn; %s stays as it is", degrees,
                 qUtf8Printable(display.productName));
        return false;
    }
    QDBusConnection connection(bus);
    const QDBusMessage state = connection.call(
        QDBusMessage::createMethodCall(kMutterService, kMutterPath, kMutterService, QStringLiteral("GetCurrentState")),
        QDBus::Block, kCallTimeoutMs);
    if (state.type() != QDBusMessage::ReplyMessage || state.arguments().size() != 4
        || state.signature() != QLatin1String("ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}")) {
        qWarning("Displays: GNOME's display configuration gives no current state (%s)",
                 qUtf8Printable(state.errorMessage().isEmpty() ? state.signature() : state.errorMessage()));
        return false;
    }
    const uint serial = state.arguments().at(0).toUInt();
    const auto monitors = qdbus_cast<QList<MutterMonitor>>(state.arguments().at(1));
    const auto logical = qdbus_cast<QList<MutterLogicalMonitor>>(state.arguments().at(2));
    const auto properties = qdbus_cast<QVariantMap>(state.arguments().at(3));

    const QString connector = connectorOf(monitors, display);
    if (connector.isEmpty()) {
        qWarning("Displays: GNOME knows no display %s", qUtf8Printable(display.outputName.isEmpty()
                                                                           ? display.productName
                                                                           : display.outputName));
        return false;
    }

    // The whole layout goes back as it is, with the one transform changed.
    QList<MutterApplyLogicalMonitor> config;
    bool turned = false;
    for (const MutterLogicalMonitor &l : logical) {
        MutterApplyLogicalMonitor a;
        a.x = l.x;
        a.y = l.y;
        a.scale = l.scale;
        a.transform = l.transform;
        a.primary = l.primary;
        for (const MutterMonitorSpec &spec : l.monitors) {
            const QString mode = currentModeOf(monitors, spec.connector);
            if (mode.isEmpty()) {
                qWarning("Displays: GNOME gives no current mode for %s", qUtf8Printable(spec.connector));
                return false;
            }
            a.monitors.append({spec.connector, mode, {}});
            if (spec.connector == connector) {
                if (a.transform == uint(transform))
                    return true; // turned so already
                a.transform = uint(transform);
                turned = true;
            }
        }
        config.append(a);
    }
    if (!turned) {
        qWarning("Displays: %s is not in use; it is not turned", qUtf8Printable(connector));
        return false;
    }
    QVariantMap applyProperties;
    if (properties.contains(QStringLiteral("layout-mode")))
        applyProperties.insert(QStringLiteral("layout-mode"), properties.value(QStringLiteral("layout-mode")));
    QDBusMessage apply = QDBusMessage::createMethodCall(kMutterService, kMutterPath, kMutterService,
                                                       QStringLiteral("ApplyMonitorsConfig"));
    apply << serial << kMutterPersistent << QVariant::fromValue(config) << applyProperties;
    const QDBusMessage reply = connection.call(apply, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning("Displays: GNOME did not turn %s to %d degrees: %s", qUtf8Printable(connector), degrees,
                 qUtf8Printable(reply.errorMessage()));
        return false;
    }
    return true;
}

bool rotateThroughKScreenDoctor(const DisplayRecord &display, int degrees)
{
    const QString name = display.outputName.isEmpty() ? display.productName : display.outputName;
    // The tool reads its argument as dot-separated words: an output name is
    // one word of letters, digits and dashes, as connector names are.
    static const QRegularExpression outputWord(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!outputWord.match(name).hasMatch()) {
        qWarning("Displays: \"%s\" is no output name kscreen-doctor takes", qUtf8Printable(name));
        return false;
    }
    const char *word = nullptr;
    switch (((degrees % 360) + 360) % 360) {
    case 0: word = "normal"; break;
    case 90: word = "right"; break;
    case 180: word = "inverted"; break;
    case 270: word = "left"; break;
    default:
        qWarning("Displays: %d degrees is not a quarter turn; %s stays as it is", degrees, qUtf8Printable(name));
        return false;
    }
    const int status = processes().startAndWait(
        QStringLiteral("kscreen-doctor"),
        {QStringLiteral("output.%1.rotation.%2").arg(name, QLatin1String(word))}, kCallTimeoutMs * 2);
    if (status != 0) {
        qWarning("Displays: kscreen-doctor did not turn %s (status %d)", qUtf8Printable(name), status);
        return false;
    }
    return true;
}

bool rotateThroughCompositor(const std::vector<DisplayRecord> &layout, uint32_t id, int degrees, bool *handled)
{
    const RotationWay way = rotationWayFor(QProcessEnvironment::systemEnvironment());
    *handled = way == RotationWay::MutterDisplayConfig || way == RotationWay::KScreenDoctor;
    if (!*handled)
        return false;
    for (const DisplayRecord &d : layout) {
        if (d.info.id != id)
            continue;
        return way == RotationWay::MutterDisplayConfig ? rotateThroughMutter(QDBusConnection::sessionBus(), d, degrees)
                                                       : rotateThroughKScreenDoctor(d, degrees);
    }
    qWarning("Displays: no display %u to turn", id);
    return false;
}

void registerMutterTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<MutterMonitorSpec>();
        qDBusRegisterMetaType<QList<MutterMonitorSpec>>();
        qDBusRegisterMetaType<MutterMode>();
        qDBusRegisterMetaType<QList<MutterMode>>();
        qDBusRegisterMetaType<MutterMonitor>();
        qDBusRegisterMetaType<QList<MutterMonitor>>();
        qDBusRegisterMetaType<MutterLogicalMonitor>();
        qDBusRegisterMetaType<QList<MutterLogicalMonitor>>();
        qDBusRegisterMetaType<MutterApplyMonitor>();
        qDBusRegisterMetaType<QList<MutterApplyMonitor>>();
        qDBusRegisterMetaType<MutterApplyLogicalMonitor>();
        qDBusRegisterMetaType<QList<MutterApplyLogicalMonitor>>();
        qDBusRegisterMetaType<QList<double>>();
        return true;
    }();
    Q_UNUSED(registered);
}

QDBusArgument &operator<<(QDBusArgument &a, const MutterMonitorSpec &v)
{
    a.beginStructure();
    a << v.connector << v.vendor << v.product << v.serial;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, MutterMonitorSpec &v)
{
    a.beginStructure();
    a >> v.connector >> v.vendor >> v.product >> v.serial;
    a.endStructure();
    return a;
}

QDBusArgument &operator<<(QDBusArgument &a, const MutterMode &v)
{
    a.beginStructure();
    a << v.id << v.width << v.height << v.refreshRate << v.preferredScale << v.supportedScales << v.properties;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, MutterMode &v)
{
    a.beginStructure();
    a >> v.id >> v.width >> v.height >> v.refreshRate >> v.preferredScale >> v.supportedScales >> v.properties;
    a.endStructure();
    return a;
}

QDBusArgument &operator<<(QDBusArgument &a, const MutterMonitor &v)
{
    a.beginStructure();
    a << v.spec << v.modes << v.properties;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, MutterMonitor &v)
{
    a.beginStructure();
    a >> v.spec >> v.modes >> v.properties;
    a.endStructure();
    return a;
}

QDBusArgument &operator<<(QDBusArgument &a, const MutterLogicalMonitor &v)
{
    a.beginStructure();
    a << v.x << v.y << v.scale << v.transform << v.primary << v.monitors << v.properties;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, MutterLogicalMonitor &v)
{
    a.beginStructure();
    a >> v.x >> v.y >> v.scale >> v.transform >> v.primary >> v.monitors >> v.properties;
    a.endStructure();
    return a;
}

QDBusArgument &operator<<(QDBusArgument &a, const MutterApplyMonitor &v)
{
    a.beginStructure();
    a << v.connector << v.modeId << v.properties;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, MutterApplyMonitor &v)
{
    a.beginStructure();
    a >> v.connector >> v.modeId >> v.properties;
    a.endStructure();
    return a;
}

QDBusArgument &operator<<(QDBusArgument &a, const MutterApplyLogicalMonitor &v)
{
    a.beginStructure();
    a << v.x << v.y << v.scale << v.transform << v.primary << v.monitors;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, MutterApplyLogicalMonitor &v)
{
    a.beginStructure();
    a >> v.x >> v.y >> v.scale >> v.transform >> v.primary >> v.monitors;
    a.endStructure();
    return a;
}

} // namespace quill::platform
