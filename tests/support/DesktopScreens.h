#pragma once
// The screens as a real desktop says they are, read and understood here, not
// through the programs' own tables: GNOME's display configuration, KScreen's
// listing (kscreen-doctor -j) and an X server's RandR, each with its own word
// for an angle. And a fake /sys whose connectors carry a monitor's EDID, as
// the kernel gives every user the real ones.

#include "support/RealDesktop.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

namespace quill::test {

// A screen: its output's name, place and size, and how many quarter turns its
// picture is turned counter-clockwise (-1 where the desktop's word is none of
// them). GNOME's monitors that show the same picture (mirrored) are one
// screen, the others' connectors in `mirrors`.
struct DesktopScreen
{
    QString name;
    QRect rect;
    int turns = -1;
    QStringList mirrors;
};

QList<DesktopScreen> gnomeScreens(RealDesktop &desktop);
QList<DesktopScreen> kwinScreens(RealDesktop &desktop);
QList<DesktopScreen> x11Screens(const QString &display);
// Turns the X server's screen `turns` quarter turns counter-clockwise from
// upright, as `xrandr -o` does: a turn the desktop makes, which no program
// under test asked for. False where the server refuses it.
bool turnX11Screen(const QString &display, int turns);
// Turns GNOME's screen of connector `connector` `turns` quarter turns
// counter-clockwise from upright through its display configuration, the
// temporary way (method 1), which asks nobody to keep the turn and is never
// turned back: a turn the desktop makes, which no program under test asked
// for. The screens stay side by side, left to right. False where GNOME
// refuses it or has no such screen.
bool turnGnomeScreen(RealDesktop &desktop, const QString &connector, int turns);
// The desktop's screens, left to right.
QList<DesktopScreen> screensOf(RealDesktop::Kind kind, RealDesktop &desktop);
// The screen of that output's name; an empty one (turns -1) where none is.
DesktopScreen namedScreen(const QList<DesktopScreen> &screens, const QString &name);

// Adds connector `connector` to the fake /sys at `sysfs`, with the EDID a
// monitor named `monitorName` sends.
bool addConnector(const QString &sysfs, const QString &connector, const QByteArray &monitorName);

} // namespace quill::test
