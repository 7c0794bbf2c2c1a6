/*
 * Asks GNOME, KScreen or an X server for its screens and brings each answer into one form, with
 * the angle as counter-clockwise quarter turns. screensOf picks the reader for the desktop's kind
 * and sorts its list by left edge, so the order does not depend on who answered. The two turn
 * functions go the other way and send a turn to GNOME or to the X server. No layout is kept
 * between calls: each one asks afresh, and a reader that gets no answer returns an empty list.
 */
#include "support/DesktopScreens.h"

#include "platform/DisplayRotation.h"
#include "support/Xvfb.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <utility>
#include <vector>

// Last: Xlib's macros (None, Status, Bool) would rename what comes after.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace quill::test {

namespace {

// Mutter's transforms 0 to 3 turn the picture counter-clockwise by that many
// quarter turns; 4 to 7 mirror it as well, which nothing here asks for.
int mutterTurns(uint transform)
{
    return transform < 4 ? int(transform) : -1;
}

// KScreen's rotations: 1 none, 2 "left" (a quarter turn counter-clockwise),
// 4 inverted, 8 "right" (a quarter turn clockwise).
int kscreenTurns(int rotation)
{
    switch (rotation) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
    }
}

// RandR's rotations turn counter-clockwise, RR_Rotate_90 by a quarter.
int randrTurns(Rotation rotation)
{
    // The low four bits hold the rotation and the bits above them the reflections, so a reflected
    // screen still gives its turn.
    switch (rotation & 0xF) {
    case RR_Rotate_0: return 0;
    case RR_Rotate_90: return 1;
    case RR_Rotate_180: return 2;
    case RR_Rotate_270: return 3;
    default: return -1;
    }
}

// GNOME's answer to GetCurrentState: serial, monitors, logical monitors and
// properties; fewer arguments where it gave none.
QDBusMessage gnomeState(RealDesktop &desktop)
{
    // QtDBus can marshal a custom type only once it is registered. turnGnomeScreen relies on this
    // as well: it calls gnomeState before it sends its own list.
    platform::registerMutterTypes();
    return desktop.connect().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
        QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("GetCurrentState")));
}

} // namespace

QList<DesktopScreen> gnomeScreens(RealDesktop &desktop)
{
    const QDBusMessage reply = gnomeState(desktop);
    QList<DesktopScreen> screens;
    // A failed call ends here too, before at(1) and at(2) would reach past the end of a short
    // list.
    if (reply.arguments().size() != 4)
        return screens;
    const auto monitors = qdbus_cast<QList<platform::MutterMonitor>>(reply.arguments().at(1));
    const auto logical = qdbus_cast<QList<platform::MutterLogicalMonitor>>(reply.arguments().at(2));
    for (const platform::MutterLogicalMonitor &l : logical) {
        DesktopScreen s;
        // The first monitor names the screen; value(0) gives an empty connector rather than
        // asserting when the list is empty.
        s.name = l.monitors.value(0).connector;
        s.turns = mutterTurns(l.transform);
        for (int i = 1; i < l.monitors.size(); ++i)
            s.mirrors << l.monitors[i].connector;
        for (const platform::MutterMonitor &m : monitors) {
            for (const platform::MutterMode &mode : m.modes) {
                if (m.spec.connector == s.name && mode.properties.value(QStringLiteral("is-current")).toBool()) {
                    // A mode's size is that of the unturned panel, so an odd number of turns swaps
                    // it: 2560x1440 turned once fills 1440x2560. Without a current mode the
                    // rectangle stays empty.
                    const QSize size(mode.width, mode.height);
                    s.rect = QRect(QPoint(l.x, l.y), s.turns % 2 ? size.transposed() : size);
                }
            }
        }
        screens << s;
    }
    return screens;
}

bool turnGnomeScreen(RealDesktop &desktop, const QString &connector, int turns)
{
    // Checked before the cast to uint below, which would make a huge transform of -1.
    if (turns < 0 || turns > 3)
        return false;
    const QDBusMessage state = gnomeState(desktop);
    if (state.arguments().size() != 4)
        return false;
    const auto monitors = qdbus_cast<QList<platform::MutterMonitor>>(state.arguments().at(1));
    auto logical = qdbus_cast<QList<platform::MutterLogicalMonitor>>(state.arguments().at(2));
    // The places are worked out anew from left to right below, so the present order has to be
    // known first; screens with the same x keep GNOME's order.
    std::stable_sort(logical.begin(), logical.end(),
                     [](const platform::MutterLogicalMonitor &a, const platform::MutterLogicalMonitor &b) {
                         return a.x < b.x;
                     });
    // The request describes the whole layout, not a difference, so the screens that do not turn
    // are listed too, with their own transform, scale and primary flag.
    QList<platform::MutterApplyLogicalMonitor> config;
    bool found = false;
    int x = 0;
    for (const platform::MutterLogicalMonitor &l : logical) {
        platform::MutterApplyLogicalMonitor a;
        a.scale = l.scale;
        a.primary = l.primary;
        // Only a screen's first connector is compared, the one gnomeScreens reports as its name; a
        // mirror's connector is not found.
        const bool turned = l.monitors.value(0).connector == connector;
        found = found || turned;
        a.transform = turned ? uint(turns) : l.transform;
        a.x = x;
        QSize size;
        // Mirrored monitors stay together in one entry, each with the id of the mode it shows now.
        for (const platform::MutterMonitorSpec &spec : l.monitors) {
            for (const platform::MutterMonitor &m : monitors) {
                for (const platform::MutterMode &mode : m.modes) {
                    if (m.spec.connector == spec.connector && mode.properties.value(QStringLiteral("is-current")).toBool()) {
                        a.monitors.append({spec.connector, mode.id, {}});
                        size = QSize(mode.width, mode.height);
                    }
                }
            }
        }
        if (a.transform % 2)
            size.transpose();
        // A turn changes the width, so the next screen moves up to the new edge: 1920x1080 turned
        // once puts it at 1080. The width is divided by the scale, so 2560 at scale 2 takes 1280;
        // a scale of zero or less counts as 1.
        x += int(size.width() / (l.scale > 0 ? l.scale : 1));
        config << a;
    }
    // An unknown connector ends here, before GNOME is asked for anything.
    if (!found)
        return false;
    QDBusMessage apply = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
        QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("ApplyMonitorsConfig"));
    // The serial goes back as it was read, which lets GNOME refuse a request built on a layout
    // that has changed since.
    apply << state.arguments().at(0).toUInt() << 1u << QVariant::fromValue(config) << QVariantMap();
    const QDBusMessage reply = desktop.connect().call(apply);
    if (reply.type() != QDBusMessage::ReplyMessage)
        qWarning("GNOME did not turn %s: %s", qUtf8Printable(connector), qUtf8Printable(reply.errorMessage()));
    return reply.type() == QDBusMessage::ReplyMessage;
}

QList<DesktopScreen> kwinScreens(RealDesktop &desktop)
{
    QProcess doctor;
    // The tool has to run in the tested desktop's environment, or it would look for the session of
    // whoever runs the test.
    doctor.setProcessEnvironment(desktop.environment(true));
    doctor.start(QStringLiteral("kscreen-doctor"), {QStringLiteral("-j")});
    QList<DesktopScreen> screens;
    // Also false when the tool cannot be started, so a system without it gives an empty list.
    if (!doctor.waitForFinished(60000))
        return screens;
    // Output that is no JSON falls through as an empty object and then an empty array, and so
    // gives no screens.
    const QJsonArray outputs =
        QJsonDocument::fromJson(doctor.readAllStandardOutput()).object().value(QStringLiteral("outputs")).toArray();
    for (const QJsonValue &v : outputs) {
        const QJsonObject o = v.toObject();
        if (!o.value(QStringLiteral("enabled")).toBool())
            continue;
        const QJsonObject pos = o.value(QStringLiteral("pos")).toObject();
        const QJsonObject size = o.value(QStringLiteral("size")).toObject(); // as turned
        // The size is taken as it stands, without the swap gnomeScreens makes. Mirrors are left
        // empty here.
        screens << DesktopScreen{o.value(QStringLiteral("name")).toString(),
                                 QRect(pos.value(QStringLiteral("x")).toInt(), pos.value(QStringLiteral("y")).toInt(),
                                       size.value(QStringLiteral("width")).toInt(),
                                       size.value(QStringLiteral("height")).toInt()),
                                 kscreenTurns(o.value(QStringLiteral("rotation")).toInt()),
                                 {}};
    }
    return screens;
}

QList<DesktopScreen> x11Screens(const QString &display)
{
    QList<DesktopScreen> screens;
    ::Display *dpy = XOpenDisplay(display.toLatin1().constData());
    if (!dpy)
        return screens;
    // The "Current" call returns what the server already knows, without making it probe the
    // outputs again.
    XRRScreenResources *res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    for (int i = 0; res && i < res->noutput; ++i) {
        XRROutputInfo *out = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        // An output without a CRTC shows no picture, connected or not, and is no screen.
        if (out && out->crtc != 0) {
            if (XRRCrtcInfo *crtc = XRRGetCrtcInfo(dpy, res, out->crtc)) {
                // A CRTC's width and height already follow its rotation, so they are not swapped.
                // The name is read by its given length.
                screens << DesktopScreen{QString::fromLatin1(out->name, out->nameLen),
                                         QRect(crtc->x, crtc->y, int(crtc->width), int(crtc->height)),
                                         randrTurns(crtc->rotation),
                                         {}};
                XRRFreeCrtcInfo(crtc);
            }
        }
        if (out)
            XRRFreeOutputInfo(out);
    }
    if (res)
        XRRFreeScreenResources(res);
    XCloseDisplay(dpy);
    return screens;
}

bool turnX11Screen(const QString &display, int turns)
{
    // Indexed by quarter turns, the reverse of randrTurns; the range check below has to come
    // before it is used.
    static const Rotation kRotations[] = {RR_Rotate_0, RR_Rotate_90, RR_Rotate_180, RR_Rotate_270};
    if (turns < 0 || turns > 3)
        return false;
    ::Display *dpy = XOpenDisplay(display.toLatin1().constData());
    if (!dpy)
        return false;
    const Window root = DefaultRootWindow(dpy);
    bool turned = false;
    if (XRRScreenConfiguration *config = XRRGetScreenInfo(dpy, root)) {
        Rotation now = RR_Rotate_0;
        // The present size index is kept, so that only the rotation changes. `now` is there
        // because the call writes the old rotation to it; the new one counts from upright, not
        // from that.
        const SizeID size = XRRConfigCurrentConfiguration(config, &now);
        turned = XRRSetScreenConfig(dpy, config, root, size, kRotations[turns], CurrentTime) == RRSetConfigSuccess;
        XRRFreeScreenConfigInfo(config);
    }
    // Waits until the server has handled the requests sent so far, before the connection goes.
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return turned;
}

QList<DesktopScreen> screensOf(RealDesktop::Kind kind, RealDesktop &desktop)
{
    // A kind that is neither Gnome nor KWin is read through RandR, from the desktop's X display.
    QList<DesktopScreen> screens = kind == RealDesktop::Kind::Gnome ? gnomeScreens(desktop)
        : kind == RealDesktop::Kind::KWin                         ? kwinScreens(desktop)
                                                                  : x11Screens(desktop.x11Display());
    // The sources list their screens in an order of their own; those with the same left edge keep
    // it.
    std::stable_sort(screens.begin(), screens.end(),
                     [](const DesktopScreen &a, const DesktopScreen &b) { return a.rect.x() < b.rect.x(); });
    return screens;
}

DesktopScreen namedScreen(const QList<DesktopScreen> &screens, const QString &name)
{
    for (const DesktopScreen &s : screens) {
        if (s.name == name)
            return s;
    }
    return DesktopScreen();
}

bool addConnector(const QString &sysfs, const QString &connector, const QByteArray &monitorName)
{
    const QString folder = sysfs + QStringLiteral("/class/drm/card0-") + connector;
    QFile edid(folder + QStringLiteral("/edid"));
    std::vector<std::pair<uint8_t, QByteArray>> descriptors;
    // One descriptor holds 13 bytes of text, so a longer name is spread over several: 20 bytes
    // give 13 and 7. An empty name gives none.
    for (int i = 0; i < monitorName.size(); i += 13)
        descriptors.emplace_back(0xFC, monitorName.mid(i, 13));
    // The order matters: the file can be opened only once its folder is there. A block that is not
    // written as 128 bytes counts as a failure.
    return QDir().mkpath(folder) && edid.open(QIODevice::WriteOnly) && edid.write(edidBlock(descriptors)) == 128;
}

} // namespace quill::test
