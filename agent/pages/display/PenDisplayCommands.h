#pragma once
// What the pen-display page does to a device: the records it writes (the
// mapping fields through readMapping and changeMapping), the picture
// commands and reports it sends through the device object, the driver
// commands it sends through the facade. The main window's members call
// these with the widgets' values; the tests call them with a device object
// on an in-process driver.

#include "agent/pages/display/PenDisplayLogic.h"

#include <QKeySequence>
#include <QVector>

namespace quill {

class CTablet;
struct tagTabletConfig;
struct tagTablet_XMLData;

namespace pendisplay {

tagTablet_XMLData *recordOf(CTablet *device);
int deviceType(const CTablet *device);
// The flip state the display reported (status 5/9).
bool isFlipped(const CTablet *device);

void sendPictureCommands(CTablet *device, const QVector<PictureCommand> &commands);

// One step of the display switch: the record's kind and flag written, the
// work area recomputed on a switched target. The caller shows the mapping
// page or the overlay and, when the step says so, tells the driver
// (sendScreenActive). Nothing without a record.
DisplaySwitchStep stepDisplaySwitch(CTablet *device);
// Mouse command 14: the pen display's screen is switched (on) or back.
void sendScreenActive(CTablet *device, bool on);
void setDisplaySwitchFlag(CTablet *device, bool on);

// Rotation asked of the driver for the orientation the user chose: true.
// A pen display's orientation stays as its screen is until the screen has
// turned (the screen tables bring it). False without a record or a display
// name of three characters (nothing sent), and while a pen display has no
// screen of its own (sent all the same: the driver may know one the agent
// does not yet).
bool rotatePenDisplay(CTablet *device, int quarterTurns);

// The sleep time of the slider's position, sent to the device's own unit
// and kept in the record; false when the unit is not attached.
bool setSleepPosition(CTablet *device, int position);

// The four calibration factors: stored in the record, sent and saved.
void storeCalibration(CTablet *device, CalibrationFactors factors);
// The same factors for the driver only; the record keeps its own.
void sendCalibrationToDriver(CTablet *device, CalibrationFactors factors);
CalibrationFactors recordCalibration(CTablet *device);

// A copy of the record's mapping record taken under the lock; false
// without a record.
bool configCopy(CTablet *device, tagTabletConfig &copy);
// The pen and mouse-mode part of the record to the driver ('tbF`').
void sendPenModes(CTablet *device);
// The record's screen area to the driver (precision flag and rectangle with it).
void sendScreenArea(CTablet *device);

// The display-switch shortcut in dialogpos.ini, group "hotkey", in the
// portable text form.
void storeDisplaySwitchKey(const QKeySequence &sequence);
// Empty when the file or the key is missing.
QKeySequence loadDisplaySwitchKey();
bool displaySwitchKeyFileExists();

} // namespace pendisplay
} // namespace quill
