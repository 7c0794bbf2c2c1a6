#pragma once
// The dial modes' editing without windows: the glow of a hovered tile, the
// swap of two places in the click sequence, the ring preview's colour, the
// direction labels of a mode's function, and taking an edited copy back.

#include "agent/store/RemoteXMLData.h"

#include <QColor>
#include <QString>

namespace quill::dialmodes {

// The dot colours of colours 0 to 7, as the colour buttons carry them.
QString colourText(int colour);

// The glow on the dial circle of the remote's picture: the tile's circle
// style with its 2 px ring made 4 px, a drop shadow in the ring's colour,
// blur 30 for the upright pictures (orientations 0 and 2) and 20 for the
// turned ones. `circle` is -1 for an orientation outside 0 to 3.
struct Glow
{
    int circle = -1;
    QString style;
    QColor colour;
    int blur = 0;
};
Glow glowFor(const QString &circleStyle, int orientation);

// Moves the mode at `place` one place later (down) or earlier (up) by
// swapping orders with the mode there; false, nothing changed, when either
// place has no mode.
bool moveInSequence(tagRemoteAppConfigNode &profile, int place, bool down);

// The ring preview's colour for a mode's colour and level: the dot colour
// with alpha level x 56; invalid for values outside 0..7 and 0..3.
QColor previewColour(int colour, int level);

// The four direction labels of a mode's function: the upper pair for the
// left turn, the lower pair for the right turn. A pair whose first text is
// empty is not shown (`upperSet`, `lowerSet` false): it keeps what it showed.
struct DirectionLabels
{
    QString upper, upper2, lower, lower2;
    bool upperSet = false;
    bool lowerSet = false;
};
// `text` is the function's name, `data` the mode's key-stroke data.
DirectionLabels directionLabels(int function, const QString &text, const QString &data);

// The text of a name shown on a label: at most 15 characters from 16 on.
QString shortText(const QString &text);

// The four dial modes of an edited copy into the profile. The current mode
// and the current key set are the remote's to change while the dialog is
// open, so they stay.
void takeBackModes(tagRemoteAppConfigNode &profile, const tagRemoteAppConfigNode &copy);

// A mode's name and data, cut at a character boundary to 255 and 2,559
// bytes.
void putName(tagRingNode &mode, const QString &name);
void putData(tagRingNode &mode, const QString &data);
QString nameOf(const tagRingNode &mode);
QString dataOf(const tagRingNode &mode);

} // namespace quill::dialmodes
