#pragma once
// The settings window's place per screen and its quit chord, apart from the
// window so that both read as plain rules.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace quill {

// Screens 1 to 9 are kept; entry 0 of a screen table is the whole desktop.
constexpr int kMaxWindowScreens = 9;
// Positions written to dialogpos.ini: screens 1 to 5.
constexpr int kWrittenWindowScreens = 5;

// The first screen 1..count (at most 9) whose rectangle holds `point`, edges
// included; 0 when none does. `screens` is indexed from 1.
int ScreenOfPoint(const QPoint &point, const QRect *screens, int count);

// Where the window goes on `screen`: its saved place when that is set (not
// (0, 0)) and on the screen, otherwise centred with the screen's inclusive
// edges.
QPoint WindowPlaceOnScreen(const QRect &screen, const QPoint &saved, const QSize &window);

// dialogpos.ini, group "position": "Screen<n>.x" and "Screen<n>.y".
// Writes screens 1..min(count, 5) from saved[1..]; the file is made with
// "[position]" when missing. False when it could not be written. The screen
// enumeration reads them back.
bool WriteWindowPositions(const QPoint *saved, int count);

// The keys pressed since the last release: Ctrl then Q, as the first two,
// is the quit chord, whatever else is held.
class QuitChord
{
public:
    void press(int qtKey);
    // True when the keys since the last release were the chord; empties
    // the record in every case.
    bool release();

private:
    int m_keys[16] = {};
    int m_count = 0;
};

} // namespace quill
