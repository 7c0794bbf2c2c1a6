#pragma once
// A private X server for a test: Xvfb on a display number it picks itself;
// DISPLAY points at it while the object lives.

#include <QByteArray>
#include <QProcess>

namespace quill::test {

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

private:
    int m_width, m_height;
    QProcess m_process;
    QByteArray m_display, m_oldDisplay;
    bool m_hadDisplay = false;
};

} // namespace quill::test
