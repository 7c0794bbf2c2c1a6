#include "agent/shell/WindowFrame.h"

#include <QFile>
#include <QtCore/qnamespace.h>
#include <QFileInfo>
#include <QSettings>
#include <QtDebug>

#include <algorithm>

namespace quill {

namespace {

QString key(int screen, char axis)
{
    return QStringLiteral("Screen%1.%2").arg(screen).arg(QLatin1Char(axis));
}

} // namespace

int ScreenOfPoint(const QPoint &point, const QRect *screens, int count)
{
    for (int n = 1; n <= std::min(count, kMaxWindowScreens); ++n) {
        if (screens[n].contains(point))
            return n;
    }
    return 0;
}

QPoint WindowPlaceOnScreen(const QRect &screen, const QPoint &saved, const QSize &window)
{
    if (!saved.isNull() && screen.contains(saved))
        return saved;
    return QPoint((screen.left() + screen.right()) / 2 - window.width() / 2,
                  (screen.top() + screen.bottom()) / 2 - window.height() / 2);
}

void ReadWindowPositions(const QString &path, QPoint *saved, int count)
{
    const int n = std::min(count, kMaxWindowScreens);
    for (int i = 0; i <= kMaxWindowScreens; ++i)
        saved[i] = QPoint();
    if (!QFileInfo::exists(path))
        return;
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("position"));
    for (int i = 1; i <= n; ++i)
        saved[i] = QPoint(file.value(key(i, 'x'), 0).toInt(), file.value(key(i, 'y'), 0).toInt());
}

bool WriteWindowPositions(const QString &path, const QPoint *saved, int count)
{
    if (!QFileInfo::exists(path)) {
        QFile made(path);
        if (!made.open(QIODevice::WriteOnly) || made.write("[position]") < 0)
            return false;
    }
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("position"));
    for (int i = 1; i <= std::min(count, kWrittenWindowScreens); ++i) {
        file.setValue(key(i, 'x'), saved[i].x());
        file.setValue(key(i, 'y'), saved[i].y());
    }
    file.endGroup();
    file.sync();
    if (file.status() != QSettings::NoError) {
        qWarning("Writing the window positions to %s failed", qUtf8Printable(path));
        return false;
    }
    return true;
}

void QuitChord::press(int qtKey)
{
    if (m_count < 16)
        m_keys[m_count] = qtKey;
    ++m_count;
}

bool QuitChord::release()
{
    const bool chord = m_count >= 2 && m_keys[0] == Qt::Key_Control && m_keys[1] == Qt::Key_Q;
    m_count = 0;
    return chord;
}

} // namespace quill
