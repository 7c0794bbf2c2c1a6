/*
 * Fills a remote profile's fixed arrays from its XML form. ReadRemoteProfile hands each "K" child
 * to ReadRemoteKeySets and each "R" child to ReadRemoteRings, which reads its modes through
 * ReadRemoteRing. Values are written straight into the caller's record, so whatever the element
 * does not reach keeps its earlier content.
 */
#include "agent/store/RemoteProfileReader.h"

#include "agent/store/XMLValues.h"

#include <QDebug>

#include <cstring>

namespace quill {

using namespace xmlvalue;

namespace {

const QString kEnable = QStringLiteral("enable");

// A value that the remote pages use as an index (into the colour table, the
// brightness levels, the click sequence, the speed steps): outside its range
// it is brought to the nearest end of it.
int16_t bounded(const QDomElement &element, const QString &name, int16_t low, int16_t high)
{
    const int16_t value = toInt16(element.attribute(name));
    if (value >= low && value <= high)
        return value;
    // A missing attribute is brought into range without a log line; only a value that is present
    // is reported.
    if (element.hasAttribute(name))
        qWarning() << "remote profile:" << name << element.attribute(name) << "is not" << low << "to" << high;
    // The value is known to be out of range here, so one not below low is above high: a color of 9
    // becomes 7, a speed of 0 becomes 1.
    return value < low ? low : high;
}

} // namespace

int16_t ReadDialMode(const QString &text)
{
    const int16_t wid = toInt16(text);
    // Unlike bounded, this falls back to mode 1 from either side: 5 gives 1, not 4.
    return (wid >= 1 && wid <= kRemoteRingCount) ? wid : 1;
}

int16_t ReadCurrentSet(const QString &text)
{
    const int16_t set = toInt16(text);
    return (set >= 0 && set < kRemoteSetCount) ? set : 0;
}

void ReadRemoteRing(const QDomElement &element, tagRingNode &ring)
{
    ring.id = toInt16(element.attribute(kId));
    ring.color = bounded(element, QStringLiteral("color"), 0, 7);
    ring.orderid = bounded(element, QStringLiteral("orderid"), 1, kRemoteRingCount);
    ring.colorbright = bounded(element, QStringLiteral("colorbright"), 0, 3);
    ring.speed = bounded(element, QStringLiteral("speed"), 1, 5);
    ring.enable = toFlag(element.attribute(kEnable));
    putUtf8(ring.name, element.attribute(kName));
    // Tests the id read above, so the id has to be stored first.
    if (ring.id == 4)
        putUtf8(ring.data, element.text());
}

void ReadRemoteRings(const QDomElement &r, int16_t &wid, tagRingNode (&rings)[kRemoteRingCount])
{
    wid = ReadDialMode(r.attribute(QStringLiteral("wid")));
    int k = 0;
    // The place among the children picks the ring, whatever the tag or id: the second child fills
    // rings[1]. With fewer than four children the remaining rings are left as they were.
    for (QDomElement mode = r.firstChildElement(); !mode.isNull(); mode = mode.nextSiblingElement(), ++k) {
        if (k >= kRemoteRingCount) {
            qWarning() << "remote profile: dial modes after the" << kRemoteRingCount << "th skipped";
            break;
        }
        ReadRemoteRing(mode, rings[k]);
    }
}

int ReadRemoteKeySets(const QDomElement &k, tagRemoteAppConfigNode &profile, EmptyKeyText emptyText)
{
    int read = 0;
    for (QDomElement set = k.firstChildElement(); !set.isNull(); set = set.nextSiblingElement()) {
        if (set.tagName() != QLatin1String("Set"))
            continue;
        // A missing or unreadable id reads as 0, as every integer does.
        const int s = toInt16(set.attribute(kId));
        // The id indexes Sets directly, so this check has to come before the access below.
        if (s < 0 || s >= kRemoteSetCount) {
            qWarning() << "remote profile: key set" << set.attribute(kId) << "is not 0 to 4, skipped";
            continue;
        }
        // Two elements with the same id write to the same set: the later one wins, but key slots
        // it has no item for keep what the earlier one wrote.
        tagRemoteKeySet &target = profile.Sets[s];
        target.enable = toFlag(set.attribute(kEnable));
        putUtf8(target.name, set.attribute(kName));

        int j = 0;
        // Slots go by position, not by the item's id: the third child fills Keys[2] even when its
        // id is 7.
        for (QDomElement item = set.firstChildElement(); !item.isNull(); item = item.nextSiblingElement(), ++j) {
            if (j >= kRemoteKeyCount) {
                qWarning() << "remote profile: keys after the" << kRemoteKeyCount << "th of set" << s << "skipped";
                break;
            }
            tagKeyNode &key = target.Keys[j];
            key.id = toInt16(item.attribute(kId));
            key.Actid = toInt16(item.attribute(QStringLiteral("Actid")));
            const QString text = item.text();
            // Under Keep, an item without text still replaces id and Actid, while the old data
            // stays beside them.
            if (!text.isEmpty())
                putUtf8(key.data, text);
            else if (emptyText == EmptyKeyText::Clear)
                std::memset(key.data, 0, sizeof key.data);
        }
        // A valid set counts even when it holds no keys, since its enable flag and name were
        // written.
        ++read;
    }
    return read;
}

bool ReadRemoteProfile(const QDomElement &profileElement, tagRemoteAppConfigNode &profile, EmptyKeyText emptyText)
{
    bool found = false;
    for (QDomElement child = profileElement.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("K")) {
            // A "K" whose sets were all skipped wrote nothing, so it does not count as found.
            if (ReadRemoteKeySets(child, profile, emptyText) > 0)
                found = true;
        } else if (tag == QLatin1String("R")) {
            ReadRemoteRings(child, profile);
            // Even an "R" without modes counts, because reading it always writes wid.
            found = true;
        }
    }
    return found;
}

} // namespace quill
