#pragma once
// A private X server for a test: Xvfb on a display number it picks itself;
// DISPLAY points at it while the object lives.

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace quill::test {

// A 128-byte EDID base block whose display descriptors 1 to 3 are
// `descriptors` (tag, up to 13 text bytes); a timing fills descriptor 0.
QByteArray edidBlock(const std::vector<std::pair<uint8_t, QByteArray>> &descriptors);

// Gives output `output` of the X server `display` the EDID a monitor named
// `name` sends (RandR's output property "EDID"); false when the server has no
// such output.
bool setOutputMonitorName(const QByteArray &display, int output, const QByteArray &name);

// The top-level windows of process `pid` that are mapped on the X server of
// DISPLAY, each by its title and size, so that a failure says which window
// it was.
QStringList viewableWindowsOf(qint64 pid);

class Xvfb
{
public:
    Xvfb(int width, int height);
    ~Xvfb();
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;

    // False when Xvfb is not installed or did not come up.
    bool start();
    QByteArray display() const { return m_display; }

    // Ends the server, as a session's end does; DISPLAY stays set.
    void stop();

    // Gives the server's one output the EDID a monitor of that name sends
    // (RandR's output property "EDID"); false when the server has no output.
    bool setMonitorName(const QByteArray &name);

private:
    int m_width, m_height;
    QProcess m_process;
    QByteArray m_display, m_oldDisplay;
    bool m_hadDisplay = false;
};

} // namespace quill::test
