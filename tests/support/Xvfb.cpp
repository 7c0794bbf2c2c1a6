/*
 * Runs an Xvfb process for a test and talks to X servers as a short-lived client. The constructor
 * saves DISPLAY, start() points it at the new server once that has printed its number, and the
 * destructor stops the server before putting the old value back. The monitor name is set by
 * building an EDID and writing it as an output property on an explicitly given display, while the
 * window search asks whichever server DISPLAY names at the time.
 */
#include "support/Xvfb.h"

#include <QStandardPaths>
#include <QStringList>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace quill::test {

QByteArray edidBlock(const std::vector<std::pair<uint8_t, QByteArray>> &descriptors)
{
    QByteArray edid(128, '\0');
    const char header[] = {0, char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), 0};
    edid.replace(0, 8, QByteArray(header, 8));
    edid[54] = char(0x3A); // a detailed timing: nonzero pixel clock
    edid[55] = char(0x02);
    int off = 72;
    for (const auto &d : descriptors) {
        // Descriptors are 18 bytes long and start at 72, 90 and 108; a fourth would run past byte
        // 126, so it and any after it are dropped.
        if (off + 18 > 126)
            break;
        edid[off + 3] = char(d.first);
        // Text shorter than 13 bytes ends with a newline and is filled with spaces: "ABC" gets one
        // newline and nine spaces. Text of 13 bytes fills the field and has no newline.
        QByteArray text = d.second.left(13);
        if (text.size() < 13)
            text += '\n';
        while (text.size() < 13)
            text += ' ';
        edid.replace(off + 5, 13, text);
        off += 18;
    }
    return edid;
}

bool setOutputMonitorName(const QByteArray &display, int output, const QByteArray &name)
{
    // A name longer than one descriptor goes on in the next, as monitors send it.
    std::vector<std::pair<uint8_t, QByteArray>> descriptors;
    // A name of 20 bytes becomes pieces of 13 and 7. Three descriptors fit, so bytes after the
    // 39th do not reach the EDID.
    for (int i = 0; i < name.size(); i += 13)
        descriptors.emplace_back(0xFC, name.mid(i, 13));
    const QByteArray edid = edidBlock(descriptors);
    ::Display *dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return false;
    XRRScreenResources *res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    const bool ok = res && output >= 0 && res->noutput > output;
    if (ok)
        XRRChangeOutputProperty(dpy, res->outputs[output], XInternAtom(dpy, "EDID", False), XA_INTEGER, 8,
                                PropModeReplace, reinterpret_cast<const unsigned char *>(edid.constData()),
                                edid.size());
    if (res)
        XRRFreeScreenResources(res);
    // Makes the server handle the property change before the connection closes, so a client that
    // asks afterwards sees the new name.
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return ok;
}

bool Xvfb::setMonitorName(const QByteArray &name)
{
    return setOutputMonitorName(m_display, 0, name);
}

Xvfb::Xvfb(int width, int height) : m_width(width), m_height(height)
{
    // Kept apart from the value, because an unset variable and an empty one both read as an empty
    // array.
    m_hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    m_oldDisplay = qgetenv("DISPLAY");
}

Xvfb::~Xvfb()
{
    stop();
    if (m_hadDisplay)
        qputenv("DISPLAY", m_oldDisplay);
    else
        qunsetenv("DISPLAY");
}

void Xvfb::stop()
{
    // Asks the server to end and kills it if it is still there after three seconds; the last wait
    // lets QProcess collect the killed process. Without a running server this does nothing, so the
    // destructor may follow an explicit stop().
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
}

bool Xvfb::start()
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (exe.isEmpty())
        return false;
    // -displayfd makes the server choose a free display and write its number
    // to our stdout once it accepts connections; -noreset keeps what a test
    // set on it (an output's EDID) when its last client goes.
    m_process.start(exe, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(m_width).arg(m_height),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_process.waitForStarted(5000))
        return false;
    QByteArray out;
    // The number can arrive in pieces, and only the newline shows that it is complete. A hundred
    // waits of up to 100 ms give the server about ten seconds; one that exits meanwhile ends the
    // wait with false.
    for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
        m_process.waitForReadyRead(100);
        out += m_process.readAllStandardOutput();
        if (m_process.state() == QProcess::NotRunning)
            return false;
    }
    if (!out.contains('\n'))
        return false;
    m_display = ":" + out.trimmed();
    qputenv("DISPLAY", m_display);
    return true;
}

QStringList viewableWindowsOf(qint64 pid)
{
    QStringList found;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return {QStringLiteral("(no X server)")};
    const Atom wmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Lists the direct children of the root window only; windows nested deeper are not searched.
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(dpy, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            // Xlib hands out 32-bit property items as unsigned longs, even where a long has 64
            // bits, hence the cast below. A window without the property, or with one of another
            // type or format, is passed over.
            if (XGetWindowProperty(dpy, children[i], wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                                   &data) == Success && data && items == 1 && format == 32
                && qint64(*reinterpret_cast<unsigned long *>(data)) == pid) {
                char *name = nullptr;
                XFetchName(dpy, children[i], &name);
                found << QStringLiteral("'%1' %2x%3").arg(QString::fromUtf8(name ? name : "")).arg(attributes.width).arg(attributes.height);
                if (name)
                    XFree(name);
            }
            if (data)
                XFree(data);
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(dpy);
    return found;
}

} // namespace quill::test
