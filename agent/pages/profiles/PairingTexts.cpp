/*
 * Supplies the pairing dialogs with their texts and with what they need from the device table. The
 * question builders pick a translated pattern and put names and slot numbers in through
 * fillTemplate. The lookups walk the first kUsedTabletSlots entries of CGlobalData::TabletArray,
 * where an entry may be null, and change nothing there. Addresses pass through shownAddress on
 * every path, so those from the table, the dongle's entries and the listed rows can be compared as
 * strings.
 */
#include "agent/pages/profiles/PairingTexts.h"

#include "agent/devicelink/CTablet.h"
#include "agent/store/GlobalData.h"
#include "agent/widgets/LanguageText.h"
#include "common/DeviceTable.h"

#include <algorithm>
#include <cstring>

namespace quill::pairing {

// Looks up each key in the untouched pattern and only then builds the result, so a device name
// that itself contains "#2" is not filled in again. Only a key's first occurrence is replaced;
// empty and absent keys are skipped.
QString fillTemplate(const QString &pattern, const QList<QPair<QString, QString>> &substitutions)
{
    struct Place
    {
        int at;
        int length;
        QString value;
    };
    QList<Place> places;
    for (const auto &s : substitutions) {
        if (s.first.isEmpty())
            continue;
        const int at = pattern.indexOf(s.first);
        if (at < 0)
            continue;
        // Two ranges clash when each starts before the other ends: with a key at 5 of length 4,
        // one at 8 overlaps and one at 9 does not. The substitution listed first wins.
        const bool overlaps = std::any_of(places.begin(), places.end(), [&](const Place &p) {
            return at < p.at + p.length && p.at < at + s.first.size();
        });
        if (!overlaps)
            places.push_back({at, int(s.first.size()), s.second});
    }
    // The pattern's order can differ from the list's, as in the English replace text, where "#2"
    // precedes "#1"; the copying below needs rising positions.
    std::sort(places.begin(), places.end(), [](const Place &a, const Place &b) { return a.at < b.at; });
    QString out;
    int from = 0;
    for (const Place &p : places) {
        out += pattern.midRef(from, p.at - from);
        out += p.value;
        from = p.at + p.length;
    }
    out += pattern.midRef(from);
    return out;
}

// An empty slot name selects the pair question. The replace pattern has no place for the number,
// so it is appended: for slot 2 the English text ends in "int Slot 2?".
QString pairQuestion(const QString &rowText, const QString &slotName, int slot)
{
    const QString number = QString::number(slot);
    if (!slotName.isEmpty()) {
        const QString pattern = languageText(QStringLiteral("PenPresDialog.PairTips2"),
                                             QStringLiteral("Do you want to replace \"#2\" with \"#1\" int Slot"));
        return fillTemplate(pattern, {{QStringLiteral("#1"), rowText}, {QStringLiteral("#2"), slotName}})
               + QLatin1Char(' ') + number + QLatin1Char('?');
    }
    const QString pattern = languageText(QStringLiteral("PenPresDialog.PairTips"),
                                         QStringLiteral("Do you want to pair \"#1\" to connetion slot \"#2\" ?"));
    // The second key includes its quotation marks, so they disappear with it and slot 2 reads as
    // 2, not "2".
    return fillTemplate(pattern, {{QStringLiteral("#1"), rowText}, {QStringLiteral("\"#2\""), number}});
}

namespace {

// The removal and change questions: the name, the slot number after "*",
// and the question mark appended to the template's end.
QString slotQuestion(const QString &key, const QString &english, const QString &name, int slot)
{
    const QString pattern = languageText(key, english);
    // The star belongs to the key and vanishes too: for slot 1 the English removal text ends in
    // "slot 1?".
    return fillTemplate(pattern + QLatin1Char('?'),
                        {{QStringLiteral("#1"), name}, {QStringLiteral("*#2"), QString::number(slot)}});
}

} // namespace

QString removeQuestion(const QString &name, int slot)
{
    return slotQuestion(QStringLiteral("RemoveDevice.Tips"),
                        QStringLiteral("Are you sure you want to remove \"#1\" form connection slot *#2"), name, slot);
}

QString changeQuestion(const QString &name, int slot)
{
    return slotQuestion(QStringLiteral("ChangePair.Tips"),
                        QStringLiteral("Do you want to replace or remove \"#1\" form connection slot *#2 "), name,
                        slot);
}

QString tabletTypeName()
{
    return languageText(QStringLiteral("Common.PenTablet"), QStringLiteral("Pen Tablet"));
}

QString remoteTypeName()
{
    return languageText(QStringLiteral("Common.Keyvane"), QStringLiteral("Keyvane"));
}

// The length is bounded by the field size, so a field filled to its last byte needs no terminator.
// One leading "M" is dropped: "MA1B2" becomes "A1B2".
QString shownAddress(const char *key, int size)
{
    const QString text = QString::fromLatin1(key, int(strnlen(key, size_t(size))));
    return text.startsWith(QLatin1Char('M')) ? text.mid(1) : text;
}

// Returns an empty view both for an unpaired entry and for a type that is neither tablet nor
// remote; callers test the type name.
SlotView slotView(const tagDeviceInfo &entry)
{
    if (!entry.bPair)
        return {};
    const QString address = shownAddress(entry.MacAddr, sizeof entry.MacAddr);
    if (entry.DevType >= 0x10 && entry.DevType <= 0x1F)
        return {tabletTypeName(), address};
    if (isRemoteClass(entry.DevType))
        return {remoteTypeName(), address};
    return {};
}

// Lists attached devices that may join what the other slot holds. The other type is compared as
// displayed text, so the box must show it in the language now in use.
QList<Row> pairableRows(const QString &otherType, const QString &otherAddress)
{
    const QString tablet = tabletTypeName();
    QList<Row> rows;
    for (int i = 0; i < kUsedTabletSlots; ++i) {
        const CTablet *device = CGlobalData::TabletArray[i];
        if (!device)
            continue;
        const tagDeviceAttributes &a = device->m_DeviceAttributes;
        const QString address = shownAddress(a.mac, sizeof a.mac);
        const int type = a.TabletType;
        if (type >= 0x10 && type <= 0x1F) {
            // A tablet in the other slot rules out every tablet, not just the same one; a remote
            // is ruled out only by its own address.
            if (address == otherAddress || otherType == tablet)
                continue;
            // The table index is kept for sending and the address for rowStillAttached to check
            // later.
            rows.push_back({tablet + QLatin1Char('#') + address, i, address});
        } else if (type == kClassRemote || type == kClassRemote2) {
            if (address == otherAddress)
                continue;
            rows.push_back({remoteTypeName() + QLatin1Char('#') + address, i, address});
        }
    }
    return rows;
}

// The lowest index wins when several dongles are attached; -1 means none.
int findDongle()
{
    for (int i = 0; i < kUsedTabletSlots; ++i)
        if (isDongleAt(i))
            return i;
    return -1;
}

// The range check comes first, so the -1 of a dongle never found can be passed in.
bool isDongleAt(int index)
{
    if (index < 0 || index >= kUsedTabletSlots)
        return false;
    const CTablet *device = CGlobalData::TabletArray[index];
    return device && device->m_DeviceAttributes.TabletType == kClassDongle;
}

// Comparing the address as well as the index catches a different device that has taken over the
// same table entry.
bool rowStillAttached(const Row &row)
{
    if (row.deviceIndex < 0 || row.deviceIndex >= kUsedTabletSlots)
        return false;
    const CTablet *device = CGlobalData::TabletArray[row.deviceIndex];
    return device && shownAddress(device->m_DeviceAttributes.mac, sizeof device->m_DeviceAttributes.mac) == row.address;
}

} // namespace quill::pairing
