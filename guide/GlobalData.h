#pragma once
// The guide's process-wide data: its five device slots, the display table,
// the language file, the applications that get default profiles (the same
// list the settings store's SaveApplist writes) and the mutex that guards
// the device objects' lists and records and every use of the settings store.

#include <QMutex>
#include <QRect>
#include <QString>
#include <QStringList>

class QSettings;

namespace quill::guide {

class CTablet;

constexpr int kGuideSlots = 5;
constexpr int kScreenEntries = 10; // entry 0 all displays, 1 to 9 one display each

class CGlobalData
{
public:
    CGlobalData() = delete;

    static CTablet *TabletArray[kGuideSlots];
    static QRect ScreenArray[kScreenEntries];
    static int ScreenNum;
    static QSettings *Language_Config;
    static QStringList &g_Applist;
    // Recursive, so that code holding it may call a helper that takes it too.
    static QRecursiveMutex XMLMutex;
    // Cleared when the guide runs without its wizard: loading a device then
    // completes the device's records in memory and writes no file.
    static bool WriteSettings;

    // The language file's text for "Group.Key"; `english` when the file, the
    // key or its value is missing.
    static QString Text(const QString &key, const QString &english);
};

} // namespace quill::guide
