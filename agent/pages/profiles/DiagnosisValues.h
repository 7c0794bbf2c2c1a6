#pragma once
// What the diagnostic window shows, without a window: the live values of
// the analysed reports, the details of one attached device, and the rows
// that depend on the keyboard layout and the driver text.

#include "agent/devicelink/MultiDriverData.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace quill {

class CTablet;
struct tagDeviceInfo;

namespace diagnosis {

// The counts the live values keep between reports.
struct LiveState
{
    int64_t dialCount = 0;
    int32_t penButtons = 0;
    int32_t keys = 0;
};

// The live values after one report. The pen values are empty, and their
// captions disabled, when the report carries no pen data; likewise the dial.
// The key value changes only when the report carries a key.
struct LiveView
{
    bool pen = false;
    QString proximity, x, y, pressure, tiltX, tiltY, penButtons, penStatus;
    bool dial = false;
    QString dialText;
    bool keysChanged = false;
    QString keysText;
};

LiveView applyRecord(LiveState &state, const tagMultiDriverData &record, const QString &penWord,
                     const QString &eraserWord);

// The product names of the attached devices, in slot order, each once.
QStringList productNames();
// The product name a device reports (what the window's product box lists).
QString productName(const CTablet &device);

// The line of one of the dongle's pairing slots: the paired device's name,
// "#" and its twelve hex digits; empty when the slot is free or holds a
// device that is neither a pen tablet nor a remote.
QString pairedLine(const tagDeviceInfo &entry, const QString &tabletWord, const QString &remoteWord);

// The firmware date as the pen display reports it ("20240509"), read as a
// decimal number; 0 for a text that is not one.
long long firmwareDate(const QString &text);
// A pen display of this type and firmware date has the low-lag switch.
bool hasLowLagMode(int typeCode, const QString &firmwareDateText);

// The details of the first attached device of that product name.
struct Details
{
    bool found = false;
    int slot = -1;
    QString pid, firmware;
    bool pairedRows = false; // a dongle: its two pairing lines are shown
    QString line1, line2;
    bool penDisplay = false; // the pen-display group is shown
    QString model, powerOn;
    QString connection; // empty: left as it was
    bool lowLagRow = false;
    bool lowLagChecked = false;
};
Details deviceDetails(const QString &productName, const QString &tabletWord, const QString &remoteWord);

// The keyboard layout name of the guide's index; empty outside 0 to 10.
QString keyboardName(int index);

// The "Driver install Test" row is shown unless the driver text carries
// "KV" after its first character.
bool driverInstallRowShown(const QString &driverText);

} // namespace diagnosis
} // namespace quill
