// The tablet preferences: the second child of a tablet element, read into the
// embedded mapping record (and the picture settings of a pen display), and
// the mask of the displays left out of display switching.

#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"
#include "agent/store/XMLHelp.h"
#include "agent/store/XMLValues.h"
#include "platform/LogCategories.h"

#include <QDebug>

#include <algorithm>

namespace quill {

using namespace xmlvalue;

namespace {


QString attr(const QDomElement &e, const char *name)
{
    return e.attribute(QLatin1String(name));
}

// A switch is on when its integer is not 0; like every integer of the
// preferences it is read as int16, so a text out of that range is off.
bool switchOn(const QString &text)
{
    return toInt16(text) != 0;
}

// An element that holds one field of the mapping record as its text: the
// load reads it and the saver writes it through the same table.
template <typename T>
struct TextField
{
    // The member pointer lets a load assign c.*field and a save read it back through one entry, so
    // a tag added to a table is handled in both directions. All fields of a table share the type
    // T, since the conversion is chosen per table and not per entry.
    const char *tag;
    T tagTabletConfig::*field;
};

// ScreenMapping's children: the mapped screen area.
const TextField<int16_t> kScreenArea[] = {
    {"SX", &tagTabletConfig::SX}, {"SY", &tagTabletConfig::SY},
    {"SW", &tagTabletConfig::SW}, {"SH", &tagTabletConfig::SH},
};
// TabletPannel's children: the tablet work area.
const TextField<float> kWorkArea[] = {
    {"TX", &tagTabletConfig::TX}, {"TY", &tagTabletConfig::TY},
    {"TW", &tagTabletConfig::TW}, {"TH", &tagTabletConfig::TH},
};
// Integer texts of the preferences element itself.
const TextField<int16_t> kIntegers[] = {
    {"DisableInfo", &tagTabletConfig::DisableInfo},
    {"DisablePressure", &tagTabletConfig::DisablePressure},
};
// The six pen switches, written back as "1" or "0".
const TextField<uint8_t> kSwitches[] = {
    {"LargePen_DisablePenTilt", &tagTabletConfig::LargePen_DisablePenTilt},
    {"ThinPen_DisablePenTilt", &tagTabletConfig::ThinPen_DisablePenTilt},
    {"LargePen_DisablePenButtons", &tagTabletConfig::LargePen_DisablePenButtons},
    {"ThinPen_DisablePenButtons", &tagTabletConfig::ThinPen_DisablePenButtons},
    {"LargePen_DisableTipClick", &tagTabletConfig::LargePen_DisableTipClick},
    {"ThinPen_DisableTipClick", &tagTabletConfig::ThinPen_DisableTipClick},
};

// The field a tag stands for in a table, null when none.
template <typename T, size_t N>
T tagTabletConfig::*fieldFor(const TextField<T> (&table)[N], const QString &tag)
{
    for (const TextField<T> &entry : table) {
        if (tag == QLatin1String(entry.tag))
            return entry.field;
    }
    // Callers declare the result inside an if condition, so null simply moves them on to the next
    // branch. A node that is not an element has an empty tag name and ends up here too.
    return nullptr;
}

// Fills fields of the tablet record itself, not of its mapping record. ColorMode is assigned on
// every call, while the fields of a child that is absent keep the values they had before the load.
void readColorSet(const QDomElement &colorSet, tagTablet_XMLData *tablet)
{
    tablet->ColorMode = toInt16(attr(colorSet, "mode"));
    for (QDomNode n = colorSet.firstChild(); !n.isNull(); n = n.nextSibling()) {
        QDomElement e = n.toElement();
        const QString tag = e.tagName();
        if (tag == QLatin1String("RGB")) {
            tablet->ColorR = toInt16(attr(e, "R"));
            tablet->ColorG = toInt16(attr(e, "G"));
            tablet->ColorB = toInt16(attr(e, "B"));
        } else if (tag == QLatin1String("BCG")) {
            // The attribute letters mean something different per element: B is blue and G is green
            // under RGB, but here B is brightness and G is gamma, the one float among them.
            tablet->Brightness = toInt16(attr(e, "B"));
            tablet->Contrast = toInt16(attr(e, "C"));
            tablet->Gamma = toFloat(attr(e, "G"));
        } else if (tag == QLatin1String("Temperature")) {
            tablet->Temperature = toInt16(e.text());
        } else if (tag == QLatin1String("Notes")) {
            tablet->ColorNotes = e.text();
        }
    }
}

} // namespace

// Children are matched by tag, so their order does not matter. The record is updated in place: a
// field whose element is absent keeps its earlier value, apart from the four SC factors. A node
// without children leaves the whole record untouched, those factors included.
void XMLHelp::LoadPreferences(const QDomNode &preferences, tagTablet_XMLData *tablet)
{
    if (!tablet || !preferences.hasChildNodes())
        return;

    tagTabletConfig &c = tablet->TabletConfig;
    // Set before the walk so that preferences without an SC element end with factors of 1 and not
    // with those of an earlier load. An SC element overwrites all four, whether or not it has each
    // attribute.
    c.fKX = c.fKY = c.fXLC = c.fYLC = 1.0f;

    for (QDomNode n = preferences.firstChild(); !n.isNull(); n = n.nextSibling()) {
        QDomElement e = n.toElement();
        const QString tag = e.tagName();
        if (tag == QLatin1String("ScreenMapping")) {
            c.ScreenId = toInt16(e.attribute(kId));
            // Unlike the other integers this one is parsed as 64 bits and cut to its low 16, so a
            // value beyond int16 wraps instead of being rejected: 65535 becomes 0xFFFF and is
            // stored as -1, 65537 is stored as 1.
            c.DisbleChangeScreen = int16_t(uint16_t(uint64_t(toInt64(attr(e, "DisbleChangeScreen"))) & 0xFFFF));
            for (QDomNode m = e.firstChild(); !m.isNull(); m = m.nextSibling()) {
                if (const auto field = fieldFor(kScreenArea, m.toElement().tagName()))
                    c.*field = toInt16(textOf(m));
            }
        } else if (tag == QLatin1String("TabletPannel")) {
            c.Orientation = toInt16(attr(e, "Orientation"));
            c.PannelId = toInt16(e.attribute(kId));
            c.PannelStyle = toInt16(attr(e, "style"));
            // The 0.7 stands in only for an absent attribute; one that is present but empty still
            // goes through toFloat.
            c.Opacity = e.hasAttribute(QStringLiteral("opacity")) ? toFloat(attr(e, "opacity")) : 0.7f;
            for (QDomNode m = e.firstChild(); !m.isNull(); m = m.nextSibling()) {
                if (const auto field = fieldFor(kWorkArea, m.toElement().tagName()))
                    c.*field = toFloat(textOf(m));
            }
        } else if (const auto field = fieldFor(kIntegers, tag)) {
            c.*field = toInt16(e.text());
        } else if (const auto field = fieldFor(kSwitches, tag)) {
            c.*field = switchOn(e.text());
        } else if (tag == QLatin1String("DisableQuickKey")) {
            // Kept as the integer it is, not reduced to 1 or 0 like the pen switches, so the save
            // can write the same number back.
            c.DisableQuickKey = toInt16(e.text());
            c.RotateDisableKey = toInt16(attr(e, "RotateDisableKey"));
        } else if (tag == QLatin1String("LargePen_RelativeCoords")) {
            c.LargePen_RelativeCoords = switchOn(e.text());
            c.LargePen_Speed = toInt16(attr(e, "Speed"));
        } else if (tag == QLatin1String("ThinPen_RelativeCoords")) {
            c.ThinPen_RelativeCoords = switchOn(e.text());
            c.ThinPen_Speed = toInt16(attr(e, "Speed"));
        } else if (tag == QLatin1String("PictureFiles")) {
            // The record holds four rectangles; further children are ignored.
            int i = 0;
            // Rectangles are matched by position, whatever the tag of the child. With two children
            // only PictureRect[0] and [1] are assigned, and the other two keep what they held.
            for (QDomNode m = e.firstChild(); !m.isNull() && i < 4; m = m.nextSibling(), ++i) {
                QDomElement p = m.toElement();
                c.PictureRect[i].X = toTruncatedInt16(attr(p, "X"));
                c.PictureRect[i].Y = toTruncatedInt16(attr(p, "Y"));
                c.PictureRect[i].W = toTruncatedInt16(attr(p, "W"));
                c.PictureRect[i].H = toTruncatedInt16(attr(p, "H"));
            }
        } else if (tag == QLatin1String("PenOffSet")) {
            c.PenOffSet = toInt16(e.text());
            c.PenOffSetX = toInt16(attr(e, "X"));
            c.PenOffSetY = toInt16(attr(e, "Y"));
        } else if (tag == QLatin1String("ColorSet")) {
            readColorSet(e, tablet);
        } else if (tag == QLatin1String("SC")) {
            c.fKX = toFloat(attr(e, "fKX"));
            c.fKY = toFloat(attr(e, "fKY"));
            c.fXLC = toFloat(attr(e, "fXLC"));
            c.fYLC = toFloat(attr(e, "fYLC"));
        }
    }
}

// Updates the device's existing preferences element in place from the record. Only elements
// already in the file are written: a missing one is not created, and one without a branch below,
// such as PictureFiles, stays as it was. Every early return comes before the write, so a failed
// save leaves the file alone.
bool XMLHelp::SavePreferenceConfig(tagDevicesXMLData *record, unsigned char deviceType)
{
    QDomDocument document;
    QByteArray original;
    // The false leaves out a separate check of the path, as in SaveTabletProfiles; an empty path
    // fails at the open. The bytes read are kept for WriteConfigDocument, which takes them along
    // with the edited document.
    if (!ReadConfigDocument(document, &original, false))
        return false;

    QDomElement container = document.documentElement().firstChildElement();
    qCDebug(lcAgent) << "PenTableElement " << container.tagName();
    if (!record || !record->pTabletData)
        return false; // the document is unchanged: nothing to write back
    if (container.firstChildElement().isNull())
        return false;

    const tagTablet_XMLData *tablet = record->pTabletData.get();
    QDomElement deviceElement = FindDeviceElement(container, DeviceElementName(tablet->MacAddr, deviceType));
    if (deviceElement.isNull()) {
        qWarning() << "no settings element for" << DeviceElementName(tablet->MacAddr, deviceType);
        return false;
    }
    qCDebug(lcAgent) << "find the xml Config:" << deviceElement.tagName();

    // One local copy taken before the walk, so all mapping fields written come from the same read.
    // The colour values are not part of it and are taken from the tablet record further down.
    const tagTabletConfig c = readMapping(*tablet).config;

    // Found by position: the device's first child is the tablet element, whose first child holds
    // the capabilities and whose second holds the preferences. If one is missing the calls yield a
    // null node, the loop does not run, and the document goes to the write without changes.
    QDomNode preferences = deviceElement.firstChild().firstChild().nextSibling();
    for (QDomNode n = preferences.firstChild(); !n.isNull(); n = n.nextSibling()) {
        QDomElement e = n.toElement();
        const QString tag = e.tagName();
        if (tag == QLatin1String("ScreenMapping")) {
            e.setAttribute(kId, c.ScreenId);
            // Written as a signed number, which the load's 16-bit cut accepts: a 65535 in the file
            // is held as -1, saved as "-1", and read back as -1.
            e.setAttribute(QStringLiteral("DisbleChangeScreen"), c.DisbleChangeScreen);
            for (QDomNode m = e.firstChild(); !m.isNull(); m = m.nextSibling()) {
                if (const auto field = fieldFor(kScreenArea, m.toElement().tagName()))
                    SetTextValue(document, m, int(c.*field));
            }
        } else if (tag == QLatin1String("TabletPannel")) {
            e.setAttribute(kId, c.PannelId);
            e.setAttribute(QStringLiteral("Orientation"), c.Orientation);
            e.setAttribute(QStringLiteral("style"), c.PannelStyle);
            // Written whether or not the file had the attribute, so the 0.7 filled in by a load
            // becomes an explicit value at the next save.
            e.setAttribute(QStringLiteral("opacity"), floatAttribute(c.Opacity));
            for (QDomNode m = e.firstChild(); !m.isNull(); m = m.nextSibling()) {
                if (const auto field = fieldFor(kWorkArea, m.toElement().tagName()))
                    SetTextValue(document, m, floatText(c.*field));
            }
        } else if (const auto field = fieldFor(kIntegers, tag)) {
            SetTextValue(document, e, int(c.*field));
        } else if (const auto field = fieldFor(kSwitches, tag)) {
            // A switch loaded from the text "5" is held as 1 and so comes back as "1": the on
            // state survives a load and save, the original number does not.
            SetTextValue(document, e, flagText(c.*field));
        } else if (tag == QLatin1String("DisableQuickKey")) {
            SetTextValue(document, e, int(c.DisableQuickKey));
            e.setAttribute(QStringLiteral("RotateDisableKey"), c.RotateDisableKey);
        } else if (tag == QLatin1String("LargePen_RelativeCoords")) {
            SetTextValue(document, e, flagText(c.LargePen_RelativeCoords));
            e.setAttribute(QStringLiteral("Speed"), c.LargePen_Speed);
        } else if (tag == QLatin1String("ThinPen_RelativeCoords")) {
            SetTextValue(document, e, flagText(c.ThinPen_RelativeCoords));
            e.setAttribute(QStringLiteral("Speed"), c.ThinPen_Speed);
        } else if (tag == QLatin1String("PenOffSet")) {
            SetTextValue(document, e, int(c.PenOffSet));
            e.setAttribute(QStringLiteral("X"), c.PenOffSetX);
            e.setAttribute(QStringLiteral("Y"), c.PenOffSetY);
        } else if (tag == QLatin1String("ColorSet")) {
            // The colour branch mirrors readColorSet; a name or type changed in one must be
            // changed in the other, or saved values will not load again.
            e.setAttribute(QStringLiteral("mode"), tablet->ColorMode);
            for (QDomNode m = e.firstChild(); !m.isNull(); m = m.nextSibling()) {
                QDomElement s = m.toElement();
                const QString t = s.tagName();
                if (t == QLatin1String("RGB")) {
                    s.setAttribute(QStringLiteral("R"), tablet->ColorR);
                    s.setAttribute(QStringLiteral("G"), tablet->ColorG);
                    s.setAttribute(QStringLiteral("B"), tablet->ColorB);
                } else if (t == QLatin1String("BCG")) {
                    s.setAttribute(QStringLiteral("B"), tablet->Brightness);
                    s.setAttribute(QStringLiteral("C"), tablet->Contrast);
                    s.setAttribute(QStringLiteral("G"), floatAttribute(tablet->Gamma));
                } else if (t == QLatin1String("Temperature")) {
                    SetTextValue(document, s, int(tablet->Temperature));
                } else if (t == QLatin1String("Notes")) {
                    SetTextValue(document, s, tablet->ColorNotes);
                }
            }
        } else if (tag == QLatin1String("SC")) {
            e.setAttribute(QStringLiteral("fKX"), floatAttribute(c.fKX));
            e.setAttribute(QStringLiteral("fKY"), floatAttribute(c.fKY));
            e.setAttribute(QStringLiteral("fXLC"), floatAttribute(c.fXLC));
            e.setAttribute(QStringLiteral("fYLC"), floatAttribute(c.fYLC));
        }
    }

    return WriteConfigDocument(document, original);
}

// A set bit i means display i is left out. With ScreenNum 2 and mask 5 (binary 101), entries 0 and
// 2 are turned off and entry 1 on.
void XMLHelp::LoadDisableScreenValue(long mask)
{
    if (CGlobalData::ScreenNum >= 0) {
        // ScreenNum serves as the last index, not as a count, hence the <= in the loop. It is
        // capped to stay inside the array, and entries past it keep their flags.
        const int last = std::min(CGlobalData::ScreenNum, kDisplayEntries - 1);
        for (int i = 0; i <= last; ++i)
            CGlobalData::DisplayContentArray[i].Enabled = ((mask >> i) & 1) ? 0 : 1;
    }
    // The pen display's own display cannot be left out.
    const int own = CGlobalData::DisplayContentArray[0].Binding;
    // Runs after the mask so that it overrides it: with mask 5 and Binding 2, entry 2 is on again.
    // The test keeps the index inside the array and also excludes 0, so entry 0 is not forced on
    // here.
    if (own > 0 && own < kDisplayEntries)
        CGlobalData::DisplayContentArray[own].Enabled = 1;
}

// The inverse of LoadDisableScreenValue, as decimal text. It reports the flags as they now stand,
// not the mask once loaded: after mask 5 with ScreenNum 2 and Binding 2 only entry 0 is off, and
// the result is "1".
QString XMLHelp::GetDisCheckScreenValue()
{
    // With no display index to go through, the answer is "0", a mask that leaves no display out.
    if (CGlobalData::ScreenNum < 0)
        return QStringLiteral("0");
    long mask = 0;
    const int last = std::min(CGlobalData::ScreenNum, kDisplayEntries - 1);
    for (int i = 0; i <= last; ++i) {
        if (!CGlobalData::DisplayContentArray[i].Enabled)
            mask |= 1L << i;
    }
    return QString::number(mask);
}

} // namespace quill
