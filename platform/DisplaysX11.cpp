#include "platform/DisplaysX11.h"

#include <QDebug>

#include <algorithm>

#ifdef QUILLMERE_HAVE_X11LIBS

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/CompositorCalls.h"
#include "platform/ConnectorNames.h"
#include "platform/DisplayRotation.h"
#include "platform/X11Errors.h"

#include <QHash>
#include <QProcessEnvironment>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace quill::platform {

namespace {

// How long a program's first look at the displays waits for the compositor's
// names of XWayland's outputs; a later answer renames them with a change.
constexpr int kFirstNamesWaitMs = 2000;
// A compositor that does not answer yet (it may still be starting with the
// session, as the programs are) is asked again after a pause that doubles
// from the first to the longest, then at the longest, until it answers.
constexpr int kFirstNamesPauseMs = 250;
constexpr int kLongestNamesPauseMs = 8000;

// RandR's angles are the display service's: the picture turned
// counter-clockwise (RR_Rotate_90 is xrandr's "left").
double degreesFor(Rotation r)
{
    switch (r & 0xF) {
    case RR_Rotate_90: return 90;
    case RR_Rotate_180: return 180;
    case RR_Rotate_270: return 270;
    default: return 0;
    }
}

// 0 for an angle that is not a quarter turn.
Rotation rotationFor(int degrees)
{
    switch (((degrees % 360) + 360) % 360) {
    case 0: return RR_Rotate_0;
    case 90: return RR_Rotate_90;
    case 180: return RR_Rotate_180;
    case 270: return RR_Rotate_270;
    default: return 0;
    }
}

// A display's number is its CRTC's place in the screen resources, from 1: small
// and stable like the system's display numbers, where RandR's own ids are
// arbitrary server-side values.
uint32_t displayNumber(const XRRScreenResources *res, RRCrtc crtc)
{
    for (int i = 0; i < res->ncrtc; ++i) {
        if (res->crtcs[i] == crtc)
            return static_cast<uint32_t>(i + 1);
    }
    return 0;
}

class X11Displays final : public Displays
{
public:
    explicit X11Displays(::Display *dpy, int eventBase)
        : m_dpy(dpy), m_eventBase(eventBase), m_root(DefaultRootWindow(dpy)),
          m_way(rotationWayFor(QProcessEnvironment::systemEnvironment()))
    {
        XRRSelectInput(m_dpy, m_root,
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
        XFlush(m_dpy);
        m_randr = query();
        // Under a Wayland desktop this server is XWayland: the compositor
        // turns the displays and knows which monitor each output is.
        if (compositorTurnsDisplays(m_way)) {
            m_calls = std::make_unique<CompositorCalls>();
            m_namesAgain.setSingleShot(true);
            QObject::connect(&m_namesAgain, &QTimer::timeout, &m_context, [this] { askNames(true); });
            m_calls->askAndWait(CompositorCalls::outputsOf(m_way), kFirstNamesWaitMs,
                                [this](const CompositorAnswer &answer) { takeNames(answer); });
        }
        publish();
        m_notifier = new QSocketNotifier(ConnectionNumber(m_dpy), QSocketNotifier::Read, &m_context);
        QObject::connect(m_notifier, &QSocketNotifier::activated, &m_context, [this] { drain(); });
        // A change arrives as a burst of RandR events; report it once the
        // burst is over.
        m_settle.setSingleShot(true);
        m_settle.setInterval(150);
        QObject::connect(&m_settle, &QTimer::timeout, &m_context, [this] {
            m_randr = query();
            publish();
            if (m_calls)
                askNames(false);
        });
    }

    ~X11Displays() override
    {
        m_calls.reset(); // no answer may come in while the rest goes
        delete m_notifier;
        XCloseDisplay(m_dpy);
    }

    bool rotateDisplay(uint32_t id, int degrees) override
    {
        // XWayland cannot turn a display: the compositor does, and this
        // server's RandR events bring the outcome.
        if (m_calls)
            return m_calls->turn(m_way, layout(), id, degrees, false, [](const CompositorAnswer &) {});
        if (!rotationFor(degrees)) {
            qWarning("Displays: %d degrees is not a quarter turn; display %u stays as it is", degrees, id);
            return false;
        }
        XRRScreenResources *res = XRRGetScreenResourcesCurrent(m_dpy, m_root);
        if (!res) {
            qWarning("Displays: no RandR screen resources to rotate display %u", id);
            return false;
        }
        bool done = false;
        for (int i = 0; i < res->ncrtc && !done; ++i) {
            if (displayNumber(res, res->crtcs[i]) != id)
                continue;
            XRRCrtcInfo *crtc = XRRGetCrtcInfo(m_dpy, res, res->crtcs[i]);
            if (!crtc || crtc->mode == None) {
                if (crtc)
                    XRRFreeCrtcInfo(crtc);
                break;
            }
            const Rotation target = rotationFor(degrees);
            if (!(crtc->rotations & target)) {
                qWarning("Displays: display %u cannot turn to %d degrees", id, degrees);
                XRRFreeCrtcInfo(crtc);
                break;
            }
            unsigned width = crtc->width, height = crtc->height;
            const bool sidewaysNow = (crtc->rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
            const bool sidewaysNext = (target & (RR_Rotate_90 | RR_Rotate_270)) != 0;
            if (sidewaysNow != sidewaysNext)
                std::swap(width, height);
            // The screen ends as the bounding box of the active outputs with
            // this one turned, as xrandr sets it: grown before the turn where
            // the turned display needs more room, shrunk after it where less.
            const ScreenSize box = screenAfterTurn(res, res->crtcs[i], crtc->x, crtc->y, width, height);
            const int screen = DefaultScreen(m_dpy);
            const int nowW = DisplayWidth(m_dpy, screen), nowH = DisplayHeight(m_dpy, screen);
            const int growW = std::max(nowW, box.width), growH = std::max(nowH, box.height);
            if (growW != nowW || growH != nowH)
                setScreenSize(growW, growH);
            const Status st = XRRSetCrtcConfig(m_dpy, res, res->crtcs[i], CurrentTime, crtc->x,
                                               crtc->y, crtc->mode, target, crtc->outputs,
                                               crtc->noutput);
            XSync(m_dpy, False);
            done = st == RRSetConfigSuccess;
            if (box.width > 0 && box.height > 0 && (box.width != growW || box.height != growH)) {
                setScreenSize(done ? box.width : nowW, done ? box.height : nowH);
                XSync(m_dpy, False);
            }
            if (!done)
                qWarning("Displays: the X server refused to turn display %u (status %d)", id, st);
            XRRFreeCrtcInfo(crtc);
        }
        XRRFreeScreenResources(res);
        // XSync may have pulled the change's own events into Xlib's queue,
        // where the socket watcher would never see them.
        drain();
        if (!done)
            qWarning("Displays: display %u was not rotated", id);
        return done;
    }

private:
    // The layout as RandR has it, with the names the compositor gave the
    // outputs that have no EDID of their own.
    void publish()
    {
        std::vector<DisplayRecord> layout = m_randr;
        for (DisplayRecord &d : layout) {
            if (d.productName.isEmpty()) {
                const auto named = m_names.constFind(d.outputName);
                if (named != m_names.constEnd()) {
                    d.outputName = named->connector;
                    d.productName = named->monitorName;
                }
                if (d.productName.isEmpty())
                    d.productName = d.outputName;
            }
            d.uuid = displayUuid(d.outputName + QLatin1Char(':') + d.productName);
        }
        applyLayout(std::move(layout));
    }

    // `quiet`: a compositor that cannot be asked yet says so once, not at
    // every try.
    void askNames(bool quiet)
    {
        m_calls->ask(CompositorCalls::outputsOf(m_way, quiet),
                     [this](const CompositorAnswer &answer) { takeNames(answer); });
    }

    void takeNames(const CompositorAnswer &answer)
    {
        if (!answer.answered) {
            if (m_namesAgain.isActive())
                return;
            if (m_namesPauseMs == 0)
                qWarning("Displays: XWayland's outputs keep their own names until the compositor answers; "
                         "it is asked again until it does");
            m_namesPauseMs = m_namesPauseMs == 0 ? kFirstNamesPauseMs : std::min(m_namesPauseMs * 2, kLongestNamesPauseMs);
            m_namesAgain.start(m_namesPauseMs);
            return;
        }
        m_namesAgain.stop();
        m_namesPauseMs = 0;
        std::vector<DisplayRecord> unnamed;
        for (const DisplayRecord &d : m_randr) {
            if (d.productName.isEmpty())
                unnamed.push_back(d);
        }
        // An output the compositor has elsewhere just now (a turn under
        // way) keeps the name it had until the next answer.
        const QHash<QString, ConnectorName> names = connectorNames(unnamed, answer.outputs, sysfsRoot());
        for (auto it = names.constBegin(); it != names.constEnd(); ++it)
            m_names.insert(it.key(), it.value());
        publish();
    }

    // The bounding box of the active outputs when `turned` has the given
    // place and size, within the sizes the server allows.
    ScreenSize screenAfterTurn(XRRScreenResources *res, RRCrtc turned, int x, int y, unsigned width,
                               unsigned height)
    {
        std::vector<DisplayInfo> outputs;
        for (int j = 0; j < res->ncrtc; ++j) {
            DisplayInfo d;
            if (res->crtcs[j] == turned) {
                d.x = x;
                d.y = y;
                d.width = width;
                d.height = height;
            } else {
                XRRCrtcInfo *other = XRRGetCrtcInfo(m_dpy, res, res->crtcs[j]);
                if (!other)
                    continue;
                const bool active = other->mode != None && other->width > 0 && other->height > 0;
                d.x = other->x;
                d.y = other->y;
                d.width = other->width;
                d.height = other->height;
                XRRFreeCrtcInfo(other);
                if (!active)
                    continue;
            }
            outputs.push_back(d);
        }
        ScreenSize box = boundingScreen(outputs.data(), int(outputs.size()));
        int minW = 0, minH = 0, maxW = 0, maxH = 0;
        if (XRRGetScreenSizeRange(m_dpy, m_root, &minW, &minH, &maxW, &maxH)) {
            box.width = std::clamp(box.width, minW, std::max(minW, maxW));
            box.height = std::clamp(box.height, minH, std::max(minH, maxH));
        }
        return box;
    }

    void setScreenSize(int width, int height)
    {
        const double dpi = 96.0;
        XRRSetScreenSize(m_dpy, m_root, width, height, int(width * 25.4 / dpi), int(height * 25.4 / dpi));
    }

    void drain()
    {
        bool changed = false;
        while (XPending(m_dpy)) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            XRRUpdateConfiguration(&ev);
            if (ev.type == m_eventBase + RRScreenChangeNotify || ev.type == m_eventBase + RRNotify)
                changed = true;
        }
        if (changed)
            m_settle.start();
    }

    std::vector<DisplayRecord> query()
    {
        std::vector<DisplayRecord> result;
        XRRScreenResources *res = XRRGetScreenResourcesCurrent(m_dpy, m_root);
        if (!res)
            return result;
        const RROutput primary = XRRGetOutputPrimary(m_dpy, m_root);
        const Atom edidAtom = XInternAtom(m_dpy, "EDID", True);
        for (int i = 0; i < res->noutput; ++i) {
            XRROutputInfo *out = XRRGetOutputInfo(m_dpy, res, res->outputs[i]);
            if (!out)
                continue;
            if (out->connection == RR_Connected && out->crtc != None) {
                XRRCrtcInfo *crtc = XRRGetCrtcInfo(m_dpy, res, out->crtc);
                if (crtc && crtc->mode != None && crtc->width > 0 && crtc->height > 0) {
                    DisplayRecord d;
                    d.info.id = displayNumber(res, out->crtc);
                    d.info.x = crtc->x;
                    d.info.y = crtc->y;
                    d.info.width = crtc->width;
                    d.info.height = crtc->height;
                    d.info.rotation = degreesFor(crtc->rotation);
                    d.info.main = res->outputs[i] == primary;
                    d.outputName = QString::fromLocal8Bit(out->name, out->nameLen);
                    d.productName = edidProductName(res->outputs[i], edidAtom); // named in publish() without
                    result.push_back(std::move(d));
                }
                if (crtc)
                    XRRFreeCrtcInfo(crtc);
            }
            XRRFreeOutputInfo(out);
        }
        XRRFreeScreenResources(res);
        // The main display leads; without a primary output the first one is main.
        std::stable_partition(result.begin(), result.end(),
                              [](const DisplayRecord &d) { return d.info.main; });
        if (!result.empty() && !result.front().info.main)
            result.front().info.main = true;
        return result;
    }

    QString edidProductName(RROutput output, Atom edidAtom)
    {
        if (edidAtom == None)
            return QString();
        unsigned char *data = nullptr;
        Atom type;
        int format;
        unsigned long items, after;
        QString name;
        if (XRRGetOutputProperty(m_dpy, output, edidAtom, 0, 128, False, False, AnyPropertyType,
                                 &type, &format, &items, &after, &data) == Success
            && data && format == 8)
            name = edidMonitorName(QByteArray(reinterpret_cast<const char *>(data), int(items)));
        if (data)
            XFree(data);
        return name;
    }

    ::Display *m_dpy;
    int m_eventBase;
    Window m_root;
    RotationWay m_way;
    std::vector<DisplayRecord> m_randr;
    QHash<QString, ConnectorName> m_names; // by XWayland's output name
    std::unique_ptr<CompositorCalls> m_calls;
    QObject m_context;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_settle;
    QTimer m_namesAgain;
    int m_namesPauseMs = 0; // the last pause before the compositor was asked again; 0 once it answered
};

} // namespace

std::unique_ptr<Displays> createX11Displays()
{
    ::Display *dpy = openX11Display();
    if (!dpy) {
        qWarning("Displays: cannot open the X display");
        return nullptr;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(dpy, &eventBase, &errorBase) || !XRRQueryVersion(dpy, &major, &minor)
        || major < 1 || (major == 1 && minor < 2)) {
        qWarning("Displays: the X server has no RandR 1.2");
        XCloseDisplay(dpy);
        return nullptr;
    }
    return std::make_unique<X11Displays>(dpy, eventBase);
}

} // namespace quill::platform

#else

namespace quill::platform {

std::unique_ptr<Displays> createX11Displays()
{
    qWarning("Displays: built without X11 support");
    return nullptr;
}

} // namespace quill::platform

#endif

namespace quill::platform {

ScreenSize boundingScreen(const DisplayInfo *outputs, int count)
{
    double right = 0, bottom = 0;
    for (int i = 0; i < count; ++i) {
        right = std::max(right, outputs[i].x + outputs[i].width);
        bottom = std::max(bottom, outputs[i].y + outputs[i].height);
    }
    return ScreenSize{int(right), int(bottom)};
}

} // namespace quill::platform
