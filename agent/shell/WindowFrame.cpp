/*
 * Finds the screen a point lies on, places the window there, saves its positions and recognises
 * the quit chord. Screens count from 1 and 0 means none, so the arrays passed in need an unused
 * first element.
 */
#include "agent/shell/WindowFrame.h"

#include "agent/store/DialogPos.h"

#include <QtCore/qnamespace.h>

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
    // A saved (0,0) counts as nothing saved. Centring an 800 wide window on columns 0 to 1919
    // gives x = 959 - 400 = 559.
    if (!saved.isNull() && screen.contains(saved))
        return saved;
    return QPoint((screen.left() + screen.right()) / 2 - window.width() / 2,
                  (screen.top() + screen.bottom()) / 2 - window.height() / 2);
}

bool WriteWindowPositions(const QPoint *saved, int count)
{
    dialogpos::Values values;
    for (int i = 1; i <= std::min(count, kWrittenWindowScreens); ++i) {
        values << qMakePair(key(i, 'x'), QVariant(saved[i].x()));
        values << qMakePair(key(i, 'y'), QVariant(saved[i].y()));
    }
    return dialogpos::Write(QStringLiteral("position"), values);
}

void QuitChord::press(int qtKey)
{
    // Keys past the sixteenth are counted but not stored; release() needs only the first two.
    if (m_count < 16)
        m_keys[m_count] = qtKey;
    ++m_count;
}

bool QuitChord::release()
{
    // Order matters: Control, then Q; further keys do not spoil it. On macOS, Qt by default
    // reports the Command key as Key_Control.
    const bool chord = m_count >= 2 && m_keys[0] == Qt::Key_Control && m_keys[1] == Qt::Key_Q;
    // Any release starts a new chord, whether this one matched or not.
    m_count = 0;
    return chord;
}

} // namespace quill
