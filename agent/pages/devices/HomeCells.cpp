/*
 * Describes one home page tile from a device type, a name and a kind, and removes such a
 * description from a list again. The item pointer is the key that ties a cell to its tile; here it
 * is compared but never dereferenced. Battery readings keep their defaults, since only the gauge's
 * visibility is decided here.
 */
#include "agent/pages/devices/HomeCells.h"

#include "agent/store/GlobalData.h"
#include "platform/LogCategories.h"

#include <QDebug>

namespace quill::pages {

namespace {

QString TextOr(const char *key, const char *english)
{
    const QString text = CGlobalData::LanguageText(QLatin1String(key));
    return text.isEmpty() ? QString::fromLatin1(english) : text;
}

} // namespace

tagHomeCellInfo SetHomeCellInfo(int type, QListWidgetItem *item, const QString &name, int kind,
                                const QString &configName)
{
    // The suffix goes into device and pen pictures alike: type 0x12 with configName "X" gives
    // Home_X12.png, and its large pen gives Large Pen12.png.
    const QString suffix = (type == 0x12 || type == 0x15) ? QStringLiteral("12") : QString();
    tagHomeCellInfo cell;
    cell.item = item;
    if (kind <= 0) {
        cell.title = name;
        if (type == 0x20 || type == 0x21) {
            cell.icon = type == 0x20 ? QStringLiteral(":/image/Res/Remote.png") : QStringLiteral(":/image/Res/Remote21.png");
            cell.bShowBattery = true;
            cell.bShowRenameButton = true;
        } else {
            cell.icon = QStringLiteral(":/image/Res/Home_") + configName + suffix + QStringLiteral(".png");
            // Types 0x30 and 0x32 get the rename button and no gauge; the other types in this
            // branch get the reverse.
            const bool penDisplay = type == 0x30 || type == 0x32;
            cell.bShowBattery = !penDisplay;
            cell.bShowRenameButton = penDisplay;
        }
    } else if (kind == kLargePenCell) {
        cell.icon = QStringLiteral(":/image/Res/Large Pen") + suffix + QStringLiteral(".png");
        cell.title = TextOr("MainWindow.LargePen", "3-Button Pen");
    } else if (kind == kThinPenCell) {
        cell.icon = QStringLiteral(":/image/Res/Thin Pen") + suffix + QStringLiteral(".png");
        cell.title = TextOr("MainWindow.ThinPen", "Thin Pen");
    }
    // A kind above 2 comes back with only its item set.
    return cell;
}

bool RemoveCellByItem(QList<tagHomeCellInfo> &cells, QListWidgetItem *item)
{
    for (int i = 0; i < cells.size(); ++i) {
        if (cells[i].item == item) {
            cells.removeAt(i);
            qCDebug(lcAgent) << "RemoveCellByItem" << cells.size();
            return true;
        }
    }
    return false;
}

} // namespace quill::pages
