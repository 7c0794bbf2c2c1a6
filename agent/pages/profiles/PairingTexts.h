#pragma once
// What the pairing dialogs show and decide, without a window: the questions
// built from their templates, what a dongle slot holds, which attached
// devices can go into a slot, and whether a listed choice still holds.

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

namespace quill {

class CTablet;
struct tagDeviceInfo;

namespace pairing {

// `pattern` with each marker replaced by its value. Each marker is looked up
// once, in the template as given (its first place there), and never inside
// a value already put in: a device address that happens to read like a later
// marker stays as it is. A marker the template lacks is left out.
QString fillTemplate(const QString &pattern, const QList<QPair<QString, QString>> &substitutions);

// The pair question (free slot, `slotName` empty) or the replace question.
QString pairQuestion(const QString &rowText, const QString &slotName, int slot);
// The removal question.
QString removeQuestion(const QString &name, int slot);
// The change-pairing question (remove or replace).
QString changeQuestion(const QString &name, int slot);

// The type names shown for pen tablets and remotes.
QString tabletTypeName();
QString remoteTypeName();

// The device key "M" and twelve hex digits as shown: the digits alone.
QString shownAddress(const char *key, int size);

// What one of the dongle's pairing slots shows; an empty type name for a
// free slot or one holding a device that is neither a tablet nor a remote.
struct SlotView
{
    QString typeName;
    QString address;
};
SlotView slotView(const tagDeviceInfo &entry);

// One row of the devices that can go into a slot.
struct Row
{
    QString text;        // type name, "#", the address
    int deviceIndex = -1; // slot of CGlobalData::TabletArray
    QString address;
};

// The cable-connected pen tablets and remotes that can be paired into a slot
// while the other slot shows `otherType` and `otherAddress`: never one the
// other slot already holds, and no second pen tablet.
QList<Row> pairableRows(const QString &otherType, const QString &otherAddress);

// The index of the first device object of the dongle type, -1 when none.
int findDongle();
// True while device slot `index` still holds the dongle.
bool isDongleAt(int index);
// True while device slot `row.deviceIndex` still holds the device of the
// row's address.
bool rowStillAttached(const Row &row);

} // namespace pairing
} // namespace quill
