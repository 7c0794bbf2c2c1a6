#pragma once
// What the home page's tiles show: one cell per attached device and per pen
// kind of the current pen device, made from the device's type and names.

#include <QList>
#include <QString>

#include <cstdint>

class QListWidgetItem;

namespace quill::pages {

struct tagHomeCellInfo
{
    QString icon;
    QString title;
    bool bShowBattery = false;
    bool bShowRenameButton = false;
    uint8_t charging = 0;
    int16_t level = 0;
    // Until the device reports its battery, level 0 is no reading, not an
    // empty battery.
    bool batteryReported = false;
    QListWidgetItem *item = nullptr; // identifies the cell
};

// Kinds of cell: a device, or one of the current pen device's two pens.
enum HomeCellKind { kDeviceCell = 0, kLargePenCell = 1, kThinPenCell = 2 };

// The cell of a device (kind 0 or less) or a pen (1 large, 2 thin); the pen
// titles come from the language file.
tagHomeCellInfo SetHomeCellInfo(int type, QListWidgetItem *item, const QString &name, int kind,
                                const QString &configName);

// Removes the first cell of `item`; false when there is none.
bool RemoveCellByItem(QList<tagHomeCellInfo> &cells, QListWidgetItem *item);

// The tiles show the first eight cells.
constexpr int kHomeTiles = 8;

} // namespace quill::pages
