/*
 * Turns a display by asking the running desktop's compositor, and reads back where the compositor
 * has placed its outputs. rotationWayFor picks the way from the environment; the dispatching
 * functions then go either to Mutter over D-Bus or to the kscreen-doctor program. Both ways run
 * the same course: read the current layout, find the caller's display in it, work out the new
 * places with placesAfterTurn, and send the change. Nothing read is kept between calls, so each
 * turn starts from a fresh layout. The stream operators at the end define the D-Bus form of the
 * Mutter structures.
 */
#include "platform/DisplayRotation.h"

#include "platform/Processes.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace quill::platform {

namespace {

// Mutter gives its interface the same name as its service, so this one constant is passed for both
// in the calls and in the signal connection.
const QString kMutterService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kMutterPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
// As GNOME's own display settings turn a display: kept over the next login
// once the user answers GNOME's confirmation, turned back by GNOME otherwise.
constexpr uint kMutterPersistent = 2;
// The value of Mutter's "layout-mode" property under which places and sizes are counted after
// scaling; in the other mode they are counted in the mode's own pixels.
constexpr uint kMutterLayoutLogical = 1;
// For D-Bus calls; a run of kscreen-doctor is given twice as long.
constexpr int kCallTimeoutMs = 5000;

// Wayland's transforms turn the picture counter-clockwise, as the display
// service's degrees do. -1 for an angle that is no quarter turn.
int transformFor(int degrees)
{
    if (degrees % 90 != 0)
        return -1;
    // A C++ remainder keeps the sign of its left side, so a full turn is added before the second
    // remainder: -90 becomes 270 and gives 3, and 450 becomes 90 and gives 1.
    return ((degrees % 360) + 360) % 360 / 90;
}

// Transforms 4 to 7 are the mirrored forms of 0 to 3. The remainder drops the mirroring and keeps
// the turn, so 1 and 5 both give 90.
int degreesFor(uint transform)
{
    return int(transform % 4) * 90;
}

// True when width and height are swapped against the unturned picture: 90 and 270 give the odd
// quotients 1 and 3, while 0 and 180 give 0 and 2.
bool sideways(int degrees)
{
    return ((degrees / 90) % 2) != 0;
}

// One answer of GetCurrentState. The serial belongs to exactly this answer and goes back with
// ApplyMonitorsConfig, by which Mutter refuses a change worked out from a layout that is no longer
// current.
struct MutterState
{
    uint serial = 0;
    QList<MutterMonitor> monitors;
    QList<MutterLogicalMonitor> logical;
    QVariantMap properties;
};

// Leaves `state` untouched on failure. The types must be registered before the casts below, and
// also before rotateThroughMutter marshals its configuration, which relies on this call having
// been made first.
bool readMutterState(const QDBusConnection &bus, MutterState *state, bool quiet = false)
{
    registerMutterTypes();
    QDBusConnection connection(bus);
    const QDBusMessage reply = connection.call(
        QDBusMessage::createMethodCall(kMutterService, kMutterPath, kMutterService, QStringLiteral("GetCurrentState")),
        QDBus::Block, kCallTimeoutMs);
    // The casts below take the arguments by position and do not report a mismatch, so the whole
    // signature is compared first. A reply of another shape carries no error message; the warning
    // then shows its signature instead.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 4
        || reply.signature() != QLatin1String("ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}")) {
        if (!quiet)
            qWarning("Displays: GNOME's display configuration gives no current state (%s)",
                     qUtf8Printable(reply.errorMessage().isEmpty() ? reply.signature() : reply.errorMessage()));
        return false;
    }
    state->serial = reply.arguments().at(0).toUInt();
    state->monitors = qdbus_cast<QList<MutterMonitor>>(reply.arguments().at(1));
    state->logical = qdbus_cast<QList<MutterLogicalMonitor>>(reply.arguments().at(2));
    state->properties = qdbus_cast<QVariantMap>(reply.arguments().at(3));
    return true;
}

// The result points into `monitors` and holds only as long as that list lives unchanged. It is
// null when the connector is unknown or when none of its modes is marked current, as for a monitor
// that is switched off.
const MutterMode *currentModeOf(const QList<MutterMonitor> &monitors, const QString &connector)
{
    for (const MutterMonitor &m : monitors) {
        if (m.spec.connector != connector)
            continue;
        for (const MutterMode &mode : m.modes) {
            if (mode.properties.value(QStringLiteral("is-current")).toBool())
                return &mode;
        }
    }
    return nullptr;
}

// Each logical monitor as an output: named after its first monitor (the
// others, showing the same picture, are its mirrors), as big
// as that monitor's current mode (divided by its scale where the layout is
// logical), turned by its transform. An output without a current mode is
// left out of the list, so the lists' places may differ: `logicalIndex`
// gives each output's logical monitor.
QList<CompositorOutput> outputsOf(const MutterState &state, QList<int> *logicalIndex = nullptr)
{
    // A missing property reads as 0, which is not the logical mode, so sizes then stay undivided.
    const bool logicalLayout = state.properties.value(QStringLiteral("layout-mode")).toUInt() == kMutterLayoutLogical;
    QList<CompositorOutput> out;
    for (int i = 0; i < state.logical.size(); ++i) {
        const MutterLogicalMonitor &l = state.logical[i];
        const MutterMode *mode = l.monitors.isEmpty() ? nullptr : currentModeOf(state.monitors, l.monitors[0].connector);
        if (!mode)
            continue;
        const double scale = logicalLayout && l.scale > 0 ? l.scale : 1.0;
        // A 3840x2160 mode at scale 1.5 takes up 2560x1440 in a logical layout. The mode describes
        // the unturned picture, so an odd transform, a quarter turn either way, swaps this to
        // 1440x2560 below.
        QSize size(qRound(mode->width / scale), qRound(mode->height / scale));
        if (l.transform % 2 != 0)
            size.transpose();
        QStringList mirrors;
        for (int m = 1; m < l.monitors.size(); ++m)
            mirrors << l.monitors[m].connector;
        out.append({l.monitors[0].connector, QRect(QPoint(l.x, l.y), size), degreesFor(l.transform), mirrors});
        if (logicalIndex)
            logicalIndex->append(i);
    }
    return out;
}

// The logical monitor that is `display`: by connector, place and size, else
// (an older XWayland names its outputs after the monitor) by monitor name.
int logicalMonitorOf(const MutterState &state, const DisplayRecord &display)
{
    QList<int> logicalIndex;
    const QList<CompositorOutput> outputs = outputsOf(state, &logicalIndex);
    // This search covers all connectors of each logical monitor, so a display that is a mirror is
    // found here, though outputsOf names an output only after the first. It also finds monitors
    // that outputsOf left out for want of a current mode.
    for (int i = 0; i < state.logical.size(); ++i) {
        for (const MutterMonitorSpec &spec : state.logical[i].monitors) {
            if (!display.outputName.isEmpty() && spec.connector == display.outputName)
                return i;
        }
    }
    // Here the match can only come from place and size, as the names were tried above. The
    // position found counts in `outputs` and has to be translated to one in state.logical.
    const int found = compositorOutputFor(outputs, display);
    if (found >= 0)
        return logicalIndex[found];
    if (display.productName.isEmpty())
        return -1;
    // A monitor may be known by its product or by its display name. One that matches but belongs
    // to no logical monitor is passed over, and the search goes on with the next.
    for (const MutterMonitor &m : state.monitors) {
        if (m.spec.product != display.productName
            && m.properties.value(QStringLiteral("display-name")).toString() != display.productName)
            continue;
        for (int i = 0; i < state.logical.size(); ++i) {
            for (const MutterMonitorSpec &spec : state.logical[i].monitors) {
                if (spec.connector == m.spec.connector)
                    return i;
            }
        }
    }
    return -1;
}

QString nameOf(const DisplayRecord &display)
{
    return display.outputName.isEmpty() ? display.productName : display.outputName;
}

// kscreen-doctor reads its arguments as dot-separated words: an output name
// is one word of letters, digits and dashes, as connector names are.
bool isOutputWord(const QString &name)
{
    static const QRegularExpression outputWord(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return outputWord.match(name).hasMatch();
}

// kscreen-doctor's rotation flags: none 1, left 2 (the picture turned
// counter-clockwise), inverted 4, right 8.
int degreesForKScreenRotation(int rotation)
{
    // A missing "rotation" in the JSON arrives here as 0 and so counts as not turned.
    switch (rotation) {
    case 2: return 90;
    case 4: return 180;
    case 8: return 270;
    default: return 0;
    }
}

// Run as a Wayland client of the compositor whatever platform the calling
// program itself uses: on another, the tool reads another backend's outputs.
const QStringList kKScreenDoctorPlatform = {QStringLiteral("-platform"), QStringLiteral("wayland")};

} // namespace

RotationWay rotationWayFor(const QProcessEnvironment &environment)
{
    // Wayland is tested before DISPLAY because a Wayland session usually sets DISPLAY as well, for
    // XWayland, and RandR requests there do not turn the compositor's real outputs.
    const bool wayland = environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland")
        || !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (wayland) {
        const QStringList desktops = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"))
                                         .split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // The variable lists several names, so "ubuntu:GNOME" finds no match in its first word and
        // chooses Mutter by its second. A Wayland desktop that is neither of the two gets None,
        // even with DISPLAY set.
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

// Returns a position in `outputs`, or -1. Tries three matches in falling order of certainty: the
// name, the exact bounds, then the bounds with width and height swapped. Each one goes through the
// whole list before the next begins, so an exact match late in the list beats a swapped one early
// in it.
int compositorOutputFor(const QList<CompositorOutput> &outputs, const DisplayRecord &display)
{
    if (!display.outputName.isEmpty()) {
        for (int i = 0; i < outputs.size(); ++i) {
            if (outputs[i].name == display.outputName)
                return i;
        }
    }
    const QRect bounds(qRound(display.info.x), qRound(display.info.y), qRound(display.info.width),
                       qRound(display.info.height));
    for (int i = 0; i < outputs.size(); ++i) {
        if (outputs[i].bounds == bounds)
            return i;
    }
    // Turned since this layout was read.
    const QRect turned(bounds.topLeft(), bounds.size().transposed());
    // A display recorded as 1920x1080 at 0,0 thus still matches an output that is now 1080x1920 at
    // 0,0. The top left corner has to be the same.
    for (int i = 0; i < outputs.size(); ++i) {
        if (outputs[i].bounds == turned)
            return i;
    }
    return -1;
}

// Gives the new top left corner of every rectangle, in the order of `rects`. The turned one keeps
// its corner; those that start at or beyond its old right or bottom edge move by the change in its
// width or height. An index outside the list moves nothing.
QList<QPoint> placesAfterTurn(const QList<QRect> &rects, int index, const QSize &turnedSize)
{
    QList<QPoint> places;
    if (index < 0 || index >= rects.size()) {
        for (const QRect &r : rects)
            places.append(r.topLeft());
        return places;
    }
    const QRect old = rects[index];
    // Computed from the size because QRect::right() and bottom() give the last pixel inside, one
    // less than the edge where a neighbour starts.
    const int right = old.x() + old.width(), bottom = old.y() + old.height();
    // Turning 1920x1080 at 0,0 to 1080x1920 gives dx = -840 and dy = 840. A neighbour at 1920,0
    // moves to 1080,0, and one at 0,1080 moves to 0,1920. One at 1920,1080 is beyond both edges
    // and moves both ways.
    const int dx = turnedSize.width() - old.width(), dy = turnedSize.height() - old.height();
    for (int i = 0; i < rects.size(); ++i) {
        QPoint p = rects[i].topLeft();
        if (i != index) {
            if (p.x() >= right)
                p.rx() += dx;
            if (p.y() >= bottom)
                p.ry() += dy;
        }
        places.append(p);
    }
    return places;
}

// `out` is written only on success. It holds no entry for a logical monitor without a current
// mode, so it can be shorter than GNOME's own list.
bool mutterOutputs(const QDBusConnection &bus, QList<CompositorOutput> *out, bool quiet)
{
    MutterState state;
    if (!readMutterState(bus, &state, quiet))
        return false;
    *out = outputsOf(state);
    return true;
}

// Reads the state, finds the display in it, and sends the complete layout back under the same
// serial. Every check comes before ApplyMonitorsConfig, so a false return from any of them has
// changed nothing on the desktop.
bool rotateThroughMutter(const QDBusConnection &bus, const DisplayRecord &display, int degrees)
{
    const int transform = transformFor(degrees);
    if (transform < 0) {
        qWarning("Displays: %d degrees is not a quarter turn; %s stays as it is", degrees,
                 qUtf8Printable(nameOf(display)));
        return false;
    }
    MutterState state;
    if (!readMutterState(bus, &state))
        return false;
    const int index = logicalMonitorOf(state, display);
    if (index < 0) {
        qWarning("Displays: GNOME knows no display %s", qUtf8Printable(nameOf(display)));
        return false;
    }
    if (state.logical[index].transform == uint(transform))
        return true; // turned so already

    QList<int> logicalIndex;
    const QList<CompositorOutput> outputs = outputsOf(state, &logicalIndex);
    // `index` counts in state.logical but is used below on `outputs`, `rects` and `places` too.
    // That holds only when outputsOf skipped nothing; with equal sizes the two lists match place
    // for place.
    if (outputs.size() != state.logical.size()) {
        qWarning("Displays: GNOME gives no current mode for every display; %s is not turned",
                 qUtf8Printable(nameOf(display)));
        return false;
    }
    QList<QRect> rects;
    for (const CompositorOutput &o : outputs)
        rects.append(o.bounds);
    QSize turnedSize = rects[index].size();
    // The size in `rects` already reflects the present transform, so only a change between even
    // and odd swaps it: 0 to 1 does, while 0 to 2 or 1 to 3 keeps width and height.
    if ((state.logical[index].transform % 2) != uint(transform % 2))
        turnedSize.transpose();
    const QList<QPoint> places = placesAfterTurn(rects, index, turnedSize);

    // The whole layout goes back with the one transform changed and the
    // displays beyond it moved to stay beside it.
    QList<MutterApplyLogicalMonitor> config;
    for (int i = 0; i < state.logical.size(); ++i) {
        const MutterLogicalMonitor &l = state.logical[i];
        MutterApplyLogicalMonitor a;
        a.x = places[i].x();
        a.y = places[i].y();
        a.scale = l.scale;
        a.transform = i == index ? uint(transform) : l.transform;
        a.primary = l.primary;
        for (const MutterMonitorSpec &spec : l.monitors) {
            // Each mirror needs the id of its own mode. The size check above vouched only for the
            // first monitor of each logical one, so a mirror may still lack a current mode here.
            const MutterMode *mode = currentModeOf(state.monitors, spec.connector);
            if (!mode) {
                qWarning("Displays: GNOME gives no current mode for %s", qUtf8Printable(spec.connector));
                return false;
            }
            a.monitors.append({spec.connector, mode->id, {}});
        }
        config.append(a);
    }
    // GNOME refuses a layout mode it did not offer to change.
    QVariantMap applyProperties;
    if (state.properties.value(QStringLiteral("supports-changing-layout-mode")).toBool()
        && state.properties.contains(QStringLiteral("layout-mode")))
        applyProperties.insert(QStringLiteral("layout-mode"), state.properties.value(QStringLiteral("layout-mode")));
    QDBusMessage apply = QDBusMessage::createMethodCall(kMutterService, kMutterPath, kMutterService,
                                                       QStringLiteral("ApplyMonitorsConfig"));
    // The order is that of the method's arguments: serial, way of applying, logical monitors,
    // properties. QVariant::fromValue is what lets the list of our own structures be marshalled
    // through the registered operators.
    apply << state.serial << kMutterPersistent << QVariant::fromValue(config) << applyProperties;
    QDBusConnection connection(bus);
    const QDBusMessage reply = connection.call(apply, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning("Displays: GNOME did not turn %s to %d degrees: %s", qUtf8Printable(outputs[index].name), degrees,
                 qUtf8Printable(reply.errorMessage()));
        return false;
    }
    return true;
}

// Keeps the outputs that are enabled and connected and have a usable name, size and scale. `out`
// is cleared only once the document has the expected shape, so a failed parse leaves the caller's
// list as it was.
bool parseKScreenDoctorJson(const QByteArray &json, QList<CompositorOutput> *out)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value(QStringLiteral("outputs")).isArray()) {
        qWarning("Displays: kscreen-doctor gave no list of outputs (%s)", qUtf8Printable(error.errorString()));
        return false;
    }
    out->clear();
    const QJsonArray outputs = document.object().value(QStringLiteral("outputs")).toArray();
    for (const QJsonValue &value : outputs) {
        const QJsonObject o = value.toObject();
        // The defaults differ: an output without "enabled" counts as off, but one without
        // "connected" counts as connected.
        if (!o.value(QStringLiteral("enabled")).toBool() || !o.value(QStringLiteral("connected")).toBool(true))
            continue;
        const QString name = o.value(QStringLiteral("name")).toString();
        const QJsonObject pos = o.value(QStringLiteral("pos")).toObject();
        const QJsonObject size = o.value(QStringLiteral("size")).toObject();
        const double scale = o.value(QStringLiteral("scale")).toDouble(1.0);
        const int width = size.value(QStringLiteral("width")).toInt(), height = size.value(QStringLiteral("height")).toInt();
        if (name.isEmpty() || width <= 0 || height <= 0 || scale <= 0)
            continue;
        // The size is divided by the scale but not swapped for the rotation, unlike in outputsOf:
        // it is taken as already turned. The mirrors stay empty.
        out->append({name,
                     QRect(pos.value(QStringLiteral("x")).toInt(), pos.value(QStringLiteral("y")).toInt(),
                           qRound(width / scale), qRound(height / scale)),
                     degreesForKScreenRotation(o.value(QStringLiteral("rotation")).toInt()), {}});
    }
    return true;
}

bool kscreenDoctorOutputs(QList<CompositorOutput> *out, bool quiet)
{
    QByteArray json;
    // The -j option makes the tool print its configuration as JSON, which is read here instead of
    // its text for people.
    const int status = processes().startAndRead(QStringLiteral("kscreen-doctor"),
                                                kKScreenDoctorPlatform + QStringList{QStringLiteral("-j")},
                                                kCallTimeoutMs * 2, &json);
    if (status != 0) {
        if (!quiet)
            qWarning("Displays: kscreen-doctor did not list the outputs (status %d)", status);
        return false;
    }
    return parseKScreenDoctorJson(json, out);
}

// Turns the display and moves its neighbours in a single run of kscreen-doctor. Unlike the Mutter
// way, it runs the tool even when the display is already turned as asked.
bool rotateThroughKScreenDoctor(const DisplayRecord &display, int degrees)
{
    const char *word = nullptr;
    // The words match degreesForKScreenRotation, so left is 90. Negative angles are brought into
    // range first: -90 becomes 270 and gives "right".
    switch (((degrees % 360) + 360) % 360) {
    case 0: word = "none"; break;
    case 90: word = "left"; break;
    case 180: word = "inverted"; break;
    case 270: word = "right"; break;
    default:
        qWarning("Displays: %d degrees is not a quarter turn; %s stays as it is", degrees,
                 qUtf8Printable(nameOf(display)));
        return false;
    }
    QList<CompositorOutput> outputs;
    if (!kscreenDoctorOutputs(&outputs))
        return false;
    const int index = compositorOutputFor(outputs, display);
    if (index < 0) {
        qWarning("Displays: KDE knows no display %s", qUtf8Printable(nameOf(display)));
        return false;
    }
    QList<QRect> rects;
    for (const CompositorOutput &o : outputs) {
        // All names are checked, not just that of the display to turn, since any output may have
        // to be moved and so be named in an argument. A dot within a name would split it into two
        // words.
        if (!isOutputWord(o.name)) {
            qWarning("Displays: \"%s\" is no output name kscreen-doctor takes", qUtf8Printable(o.name));
            return false;
        }
        rects.append(o.bounds);
    }
    QSize turnedSize = rects[index].size();
    // The reported size fits the rotation it was read with, so it is swapped only when the display
    // goes from upright to sideways or back.
    if (sideways(outputs[index].rotation) != sideways(((degrees % 360) + 360) % 360))
        turnedSize.transpose();
    const QList<QPoint> places = placesAfterTurn(rects, index, turnedSize);
    QStringList arguments = kKScreenDoctorPlatform;
    // For a turn of DP-1 to 90 degrees this gives "output.DP-1.rotation.left".
    arguments << QStringLiteral("output.%1.rotation.%2").arg(outputs[index].name, QLatin1String(word));
    for (int i = 0; i < outputs.size(); ++i) {
        // Only outputs that really move get an argument, such as "output.HDMI-1.position.1080,0".
        // The chained arg() calls would take a percent sign with a digit in the name for a place
        // marker, but isOutputWord has ruled that out.
        if (places[i] != rects[i].topLeft())
            arguments << QStringLiteral("output.%1.position.%2,%3").arg(outputs[i].name).arg(places[i].x()).arg(places[i].y());
    }
    const int status = processes().startAndWait(QStringLiteral("kscreen-doctor"), arguments, kCallTimeoutMs * 2);
    if (status != 0) {
        qWarning("Displays: kscreen-doctor did not turn %s (status %d)", qUtf8Printable(outputs[index].name), status);
        return false;
    }
    return true;
}

// Has to agree with the cases of rotateThroughCompositor: a way that is true here needs a branch
// there.
bool compositorTurnsDisplays(RotationWay way)
{
    return way == RotationWay::MutterDisplayConfig || way == RotationWay::KScreenDoctor;
}

bool rotateThroughCompositor(RotationWay way, const DisplayRecord &display, int degrees)
{
    switch (way) {
    case RotationWay::MutterDisplayConfig: return rotateThroughMutter(QDBusConnection::sessionBus(), display, degrees);
    case RotationWay::KScreenDoctor: return rotateThroughKScreenDoctor(display, degrees);
    default: break;
    }
    qWarning("Displays: %s turns no display through a compositor", rotationWayName(way));
    return false;
}

// For a way without a compositor this returns false without a warning, whatever `quiet` says, and
// leaves `out` alone.
bool compositorOutputs(RotationWay way, QList<CompositorOutput> *out, bool quiet)
{
    switch (way) {
    case RotationWay::MutterDisplayConfig: return mutterOutputs(QDBusConnection::sessionBus(), out, quiet);
    case RotationWay::KScreenDoctor: return kscreenDoctorOutputs(out, quiet);
    default: return false;
    }
}

// Brings the caller's records in line with the compositor's outputs and tells whether any of them
// changed. A record without a matching output keeps its old values and does not count as a change.
bool followCompositor(std::vector<DisplayRecord> &layout, const QList<CompositorOutput> &outputs)
{
    bool changed = false;
    for (DisplayRecord &d : layout) {
        // The lookup has to come before the record is overwritten, because it may match by the
        // record's old place and size.
        const int i = compositorOutputFor(outputs, d);
        if (i < 0)
            continue;
        const CompositorOutput &o = outputs[i];
        const DisplayInfo before = d.info;
        d.info.x = o.bounds.x();
        d.info.y = o.bounds.y();
        d.info.width = o.bounds.width();
        d.info.height = o.bounds.height();
        d.info.rotation = o.rotation;
        // The names are compared before the new one is stored below, so a new name alone counts as
        // a change. Once stored, it lets the next lookup match by name even after the display has
        // moved.
        changed = changed || d.outputName != o.name || before.x != d.info.x || before.y != d.info.y
            || before.width != d.info.width || before.height != d.info.height || before.rotation != d.info.rotation;
        d.outputName = o.name;
    }
    return changed;
}

// For any other way nothing is connected, and the callback is never called. The slot takes no
// arguments, so whatever the signals carry is dropped and the callback learns only that something
// changed.
CompositorOutputWatch::CompositorOutputWatch(RotationWay way, std::function<void()> changed)
    : m_changed(std::move(changed))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (way == RotationWay::MutterDisplayConfig)
        bus.connect(kMutterService, kMutterPath, kMutterService, QStringLiteral("MonitorsChanged"), this,
                    SLOT(onChanged()));
    else if (way == RotationWay::KScreenDoctor)
        bus.connect(QStringLiteral("org.kde.KScreen"), QStringLiteral("/backend"),
                    QStringLiteral("org.kde.kscreen.Backend"), QStringLiteral("configChanged"), this,
                    SLOT(onChanged()));
}

void CompositorOutputWatch::onChanged()
{
    // Calling an empty std::function would throw, so a watch made without a callback ignores the
    // signal.
    if (m_changed)
        m_changed();
}

// May be called any number of times: the static's initialiser runs once, even with several
// threads. Each structure is registered on its own and as a list, since QtDBus treats the two as
// separate types.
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

// In this and the following operators the order of the fields is the wire format, here (ssss).
// Changing it breaks the exchange with Mutter, and each reading operator must keep the order of
// its writing one.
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

// On the wire this is (siiddada{sv}), the mode structure inside the signature that readMutterState
// checks.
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

// The form in which GetCurrentState reports a logical monitor, (iiduba(ssss)a{sv}): its monitors
// are full specs, and a map of properties closes it.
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

// These structures are only sent, yet the reading operator is needed as well, because
// qDBusRegisterMetaType requires both directions for a type.
const QDBusArgument &operator>>(const QDBusArgument &a, MutterApplyMonitor &v)
{
    a.beginStructure();
    a >> v.connector >> v.modeId >> v.properties;
    a.endStructure();
    return a;
}

// The form ApplyMonitorsConfig takes differs from the reported one: the monitors are connector and
// mode pairs with properties of their own, and no map follows them.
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
