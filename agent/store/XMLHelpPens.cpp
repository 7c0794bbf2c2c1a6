// Pen settings: the LargePen and ThinPen elements of every tablet profile,
// their reader and writer, and the two pen savers.

#include "agent/store/XMLHelp.h"
#include "agent/store/XMLValues.h"

#include <QDebug>

namespace quill {

using namespace xmlvalue;

namespace {

const QString kPen = QStringLiteral("Pen");
const QString kErase = QStringLiteral("Erase");
const QString kOtherFeatures = QStringLiteral("OtherFeatures");
const QString kButtonPrefix = QStringLiteral("PenBtn");

// The button slot a PenBtnN tag stands for, or -1. The thin pen has no
// PenBtn1: its element is neither read nor written.
int buttonSlot(const QString &tag, bool thinPen)
{
    if (tag.size() != kButtonPrefix.size() + 1 || !tag.startsWith(kButtonPrefix))
        return -1;
    switch (tag.at(kButtonPrefix.size()).unicode()) {
    case '0': return 0;
    case '1': return thinPen ? -1 : 1;
    case '2': return 2;
    case '3': return 3;
    default: return -1;
    }
}

tagPressBezier readCurve(const QDomElement &e)
{
    tagPressBezier curve;
    curve.p0 = toFloat(e.attribute(QStringLiteral("p0")));
    curve.px = toFloat(e.attribute(QStringLiteral("px")));
    curve.py = toFloat(e.attribute(QStringLiteral("py")));
    // A missing end reads 0, not the straight line's 1: the file is the truth.
    curve.p2 = toFloat(e.attribute(QStringLiteral("p2")));
    return curve;
}

void writeCurve(QDomElement e, const tagPressBezier &curve)
{
    e.setAttribute(QStringLiteral("p0"), floatAttribute(curve.p0));
    e.setAttribute(QStringLiteral("px"), floatAttribute(curve.px));
    e.setAttribute(QStringLiteral("py"), floatAttribute(curve.py));
    e.setAttribute(QStringLiteral("p2"), floatAttribute(curve.p2));
}

void writeOtherFeatures(QDomElement e, const tagPenNode &pen)
{
    e.setAttribute(QStringLiteral("HoverClick"), QString::number(pen.HoverClick));
    e.setAttribute(QStringLiteral("PressHold"), flagText(pen.PressHold != 0));
    e.setAttribute(QStringLiteral("Speed"), floatAttribute(pen.Speed));
    e.setAttribute(QStringLiteral("Duration"), floatAttribute(pen.Duration));
    e.setAttribute(QStringLiteral("Distance"), floatAttribute(pen.Distance));
}

} // namespace

void XMLHelp::ReadPenNode(const QDomElement &penElement, tagPenNode &pen, bool thinPen)
{
    // The pen page offers 1.0 to 2.0; anything else, a missing value
    // included, is the neutral factor.
    const float tilt = toFloat(penElement.attribute(QStringLiteral("Tilt")));
    pen.Tilt = (tilt < 1.0f || tilt > 2.0f) ? 1.0f : tilt;

    for (QDomElement e = penElement.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        const int slot = buttonSlot(tag, thinPen);
        if (slot >= 0) {
            tagKeyNode &key = pen.PenBtn[slot].Key;
            key.id = toInt16(e.attribute(QStringLiteral("id")));
            key.Actid = toInt16(e.attribute(QStringLiteral("Actid")));
            const QString text = e.text();
            if (text.toUtf8().size() >= int(sizeof key.data))
                qWarning() << "pen button" << tag << "holds" << text.toUtf8().size()
                           << "bytes of assignment data; cut to fit its field";
            // An empty text empties the data, also on a reload into a record
            // that held some.
            putUtf8(key.data, text);
        } else if (tag == kPen) {
            pen.PenCurve = readCurve(e);
        } else if (tag == kErase) {
            pen.EraseCurve = readCurve(e);
        } else if (tag == kOtherFeatures) {
            pen.HoverClick = toInt32(e.attribute(QStringLiteral("HoverClick")));
            pen.PressHold = toFlag(e.attribute(QStringLiteral("PressHold"))) ? 1 : 0;
            pen.Speed = toFloat(e.attribute(QStringLiteral("Speed")));
            pen.Duration = toFloat(e.attribute(QStringLiteral("Duration")));
            pen.Distance = toFloat(e.attribute(QStringLiteral("Distance")));
        }
    }
}

void XMLHelp::WritePenNode(QDomDocument &document, QDomElement penElement, const tagPenNode &pen, bool thinPen)
{
    if (penElement.isNull())
        return;
    penElement.setAttribute(QStringLiteral("Tilt"), floatAttribute(pen.Tilt));

    bool hasOtherFeatures = false;
    for (QDomElement e = penElement.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        const int slot = buttonSlot(tag, thinPen);
        if (slot >= 0) {
            const tagKeyNode &key = pen.PenBtn[slot].Key;
            e.setAttribute(QStringLiteral("id"), QString::number(key.id));
            e.setAttribute(QStringLiteral("Actid"), QString::number(key.Actid));
            SetTextValue(document, e, fromUtf8(key.data));
        } else if (tag == kPen) {
            writeCurve(e, pen.PenCurve);
        } else if (tag == kErase) {
            writeCurve(e, pen.EraseCurve);
        } else if (tag == kOtherFeatures) {
            writeOtherFeatures(e, pen);
            hasOtherFeatures = true;
        }
    }
    // Older files lack the press-and-hold group; it is added so that the
    // values the pen page sets are kept.
    if (!hasOtherFeatures) {
        QDomElement other = document.createElement(kOtherFeatures);
        writeOtherFeatures(other, pen);
        penElement.appendChild(other);
    }
}

bool XMLHelp::SaveLargePenConfig(tagDevicesXMLData *record, unsigned char deviceType)
{
    return SaveTabletProfiles(record, deviceType, TabletSave::LargePen);
}

bool XMLHelp::SaveThinPenConfig(tagDevicesXMLData *record, unsigned char deviceType)
{
    return SaveTabletProfiles(record, deviceType, TabletSave::ThinPen);
}

} // namespace quill
