#pragma once
// Turning a display where the compositor owns the displays. Under Wayland the
// X server beside it (XWayland) cannot turn a display, so GNOME's Mutter is
// asked over the session bus (org.gnome.Mutter.DisplayConfig: its current
// state, then the same layout with the display's new transform) and KDE
// Plasma through its output tool kscreen-doctor (argument vector, no shell).
// Under X11 RandR turns the display (DisplaysX11).
//
// A turn is made as the desktop's own settings make it: GNOME keeps it over
// the next login once the user answers its "Keep these display settings?",
// and turns it back by itself otherwise. So what a turn did is read back from
// the compositor, after the call and whenever it says its outputs changed,
// and the pen follows that, never the request.

#include "platform/Displays.h"

#include <QDBusArgument>
#include <QObject>
#include <QRect>
#include <QList>
#include <QMetaType>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusConnection;

namespace quill::platform {

enum class RotationWay { RandR, MutterDisplayConfig, KScreenDoctor, None };

// The way a session turns its displays, from XDG_SESSION_TYPE and
// WAYLAND_DISPLAY (Wayland or not), XDG_CURRENT_DESKTOP (GNOME or KDE) and
// DISPLAY (an X server).
RotationWay rotationWayFor(const QProcessEnvironment &environment);
const char *rotationWayName(RotationWay way);

// One output as the compositor has it now: its name (the connector), its
// place and size in the desktop's coordinates (as turned) and its rotation
// in degrees counter-clockwise. GNOME keeps monitors that show one picture
// (mirrored) in one output: `mirrors` are the connectors beside `name`.
struct CompositorOutput
{
    QString name;
    QRect bounds;
    int rotation = 0;
    QStringList mirrors;
};

// The compositor's outputs; false with a log line where it cannot be asked
// or answers nothing this system reads (`quiet`: without the line where it
// cannot be asked, for a caller that asks again until it can).
bool mutterOutputs(const QDBusConnection &bus, QList<CompositorOutput> *out, bool quiet = false);
bool kscreenDoctorOutputs(QList<CompositorOutput> *out, bool quiet = false);
// kscreen-doctor's JSON listing (-j) read into outputs; false when it is none.
bool parseKScreenDoctorJson(const QByteArray &json, QList<CompositorOutput> *out);

// The output of `outputs` that is `display`: the one of its name, else the one
// at its place with its size (XWayland names its outputs after itself,
// "XWAYLAND0", which no compositor knows), else the one at its place with its
// size turned by a quarter; -1 when none is.
int compositorOutputFor(const QList<CompositorOutput> &outputs, const DisplayRecord &display);

// The places of `rects` after rects[index] takes `turnedSize`: the ones
// beyond its old right edge move by the change of its width, the ones beyond
// its old bottom edge by the change of its height, so that the displays stay
// side by side as the compositors require.
QList<QPoint> placesAfterTurn(const QList<QRect> &rects, int index, const QSize &turnedSize);

// Turns `display` to `degrees` counter-clockwise (0, 90, 180, 270); false with a log
// line when the compositor has no such display or refuses. The compositor
// knows a display by its connector (the backend's output name) or, where the
// backend knows none, by its place and size, else by its product name.
bool rotateThroughMutter(const QDBusConnection &bus, const DisplayRecord &display, int degrees);
bool rotateThroughKScreenDoctor(const DisplayRecord &display, int degrees);

// The outputs of the compositor of `way`; false where it has none to give.
bool compositorOutputs(RotationWay way, QList<CompositorOutput> *out, bool quiet = false);

// Gives each display of `layout` that is one of `outputs` the output's name,
// place, size and rotation; whether anything changed.
bool followCompositor(std::vector<DisplayRecord> &layout, const QList<CompositorOutput> &outputs);

// Calls `changed` on the main thread each time the session's compositor says
// its outputs changed: Mutter's MonitorsChanged, KScreen's configChanged.
class CompositorOutputWatch : public QObject
{
    Q_OBJECT
public:
    CompositorOutputWatch(RotationWay way, std::function<void()> changed);

private slots:
    void onChanged();

private:
    std::function<void()> m_changed;
};

// Whether the compositor of `way` turns the displays (GNOME's or KDE's
// Wayland session), where the X server beside it (XWayland) cannot.
bool compositorTurnsDisplays(RotationWay way);

// Turns `display` to `degrees` through the compositor of `way`; false with a
// log line where it has no such display, refuses, or `way` is none of the
// compositors'. It waits for the compositor: never on the window's thread
// (CompositorCalls).
bool rotateThroughCompositor(RotationWay way, const DisplayRecord &display, int degrees);

// The records of Mutter's display-configuration interface that this system
// reads and writes (also what a test's stand-in serves).
struct MutterMonitorSpec // (ssss)
{
    QString connector, vendor, product, serial;
};
struct MutterMode // (siiddada{sv})
{
    QString id;
    int width = 0, height = 0;
    double refreshRate = 0, preferredScale = 1;
    QList<double> supportedScales;
    QVariantMap properties; // "is-current", "is-preferred"
};
struct MutterMonitor // ((ssss)a(siiddada{sv})a{sv})
{
    MutterMonitorSpec spec;
    QList<MutterMode> modes;
    QVariantMap properties; // "display-name"
};
struct MutterLogicalMonitor // (iiduba(ssss)a{sv})
{
    int x = 0, y = 0;
    double scale = 1;
    uint transform = 0; // 0 normal, 1 to 3 quarter turns counter-clockwise
    bool primary = false;
    QList<MutterMonitorSpec> monitors;
    QVariantMap properties;
};
struct MutterApplyMonitor // (ssa{sv})
{
    QString connector, modeId;
    QVariantMap properties;
};
struct MutterApplyLogicalMonitor // (iiduba(ssa{sv}))
{
    int x = 0, y = 0;
    double scale = 1;
    uint transform = 0;
    bool primary = false;
    QList<MutterApplyMonitor> monitors;
};

// Registers the records with Qt's D-Bus type system (once is enough).
void registerMutterTypes();

QDBusArgument &operator<<(QDBusArgument &a, const MutterMonitorSpec &v);
const QDBusArgument &operator>>(const QDBusArgument &a, MutterMonitorSpec &v);
QDBusArgument &operator<<(QDBusArgument &a, const MutterMode &v);
const QDBusArgument &operator>>(const QDBusArgument &a, MutterMode &v);
QDBusArgument &operator<<(QDBusArgument &a, const MutterMonitor &v);
const QDBusArgument &operator>>(const QDBusArgument &a, MutterMonitor &v);
QDBusArgument &operator<<(QDBusArgument &a, const MutterLogicalMonitor &v);
const QDBusArgument &operator>>(const QDBusArgument &a, MutterLogicalMonitor &v);
QDBusArgument &operator<<(QDBusArgument &a, const MutterApplyMonitor &v);
const QDBusArgument &operator>>(const QDBusArgument &a, MutterApplyMonitor &v);
QDBusArgument &operator<<(QDBusArgument &a, const MutterApplyLogicalMonitor &v);
const QDBusArgument &operator>>(const QDBusArgument &a, MutterApplyLogicalMonitor &v);

} // namespace quill::platform

Q_DECLARE_METATYPE(quill::platform::MutterMonitorSpec)
Q_DECLARE_METATYPE(quill::platform::MutterMode)
Q_DECLARE_METATYPE(quill::platform::MutterMonitor)
Q_DECLARE_METATYPE(quill::platform::MutterLogicalMonitor)
Q_DECLARE_METATYPE(quill::platform::MutterApplyMonitor)
Q_DECLARE_METATYPE(quill::platform::MutterApplyLogicalMonitor)
