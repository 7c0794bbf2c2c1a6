#include "support/Xvfb.h"

#include <QStandardPaths>

namespace quill::test {

Xvfb::Xvfb(int width, int height) : m_width(width), m_height(height)
{
    m_hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    m_oldDisplay = qgetenv("DISPLAY");
}

Xvfb::~Xvfb()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    if (m_hadDisplay)
        qputenv("DISPLAY", m_oldDisplay);
    else
        qunsetenv("DISPLAY");
}

bool Xvfb::start()
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (exe.isEmpty())
        return false;
    // -displayfd makes the server choose a free display and write its number
    // to our stdout once it accepts connections.
    m_process.start(exe, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(m_width).arg(m_height),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_process.waitForStarted(5000))
        return false;
    QByteArray out;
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

} // namespace quill::test
