// The tablet preferences: the second child of a tablet element, read into the
// embedded mapping record (and the picture settings of a pen display), and
// the mask of the displays left out of display switching.

#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "agent/store/XMLValues.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

namespace quill {

using namespace xmlvalue;

namespace {

const QString kId = QStringLiteral("id");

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

void XMLHelp::LoadPreferences(const QDomNode &preferences, tagTablet_XMLData *tablet)
{
    if (!tablet || !preferences.hasChildNodes())
        return;

    tagTabletConfig &c = tablet->TabletConfig;
    c.fKX = c.fKY = c.fXLC = c.fYLC = 1.0f;

    for (QDomNode n = preferences.firstChild(); !n.isNull(); n = n.nextSibling()) {
        QDomElement e = n.toElement();
        const QString tag = e.tagName();
        if (tag == QLatin1String("ScreenMapping")) {
            c.ScreenId = toInt16(e.attribute(kId));
            c.DisbleChangeScreen = int16_t(uint16_t(uint64_t(toInt64(attr(e, "DisbleChangeScreen"))) & 0xFFFF));
            for (QDomNode m = e.firstChild(); !m.isNull(); m = m.nextSibling()) {
                QDomElement s = m.toElement();
                const QString t = s.tagName();
                if (t == QLatin1String("SX"))
                    c.SX = toInt16(s.text());
                else if (t == QLatin1String("SY"))
                    c.SY = toInt16(s.text());
                else if (t == QLatin1String("SW"))
                    c.SW = toInt16(s.text());
                else if (t == QLatin1String("SH"))
                    c.SH = toInt16(s.text());
            }
        } else if (tag == QLatin1String("TabletPannel")) {
            c.Orientation = toInt16(attr(e, "Orientation"));
            c.PannelId = toInt16(e.attribute(kId));
            c.PannelStyle = toInt16(attr(e, "style"));
            c.Opacity = e.hasAttribute(QStringLiteral("opacity")) ? toFloat(attr(e, "opacity")) : 0.7f;
            for (QDomNode m = e.firstChild(); !m.isNull(); m = m.nextSibling()) {
                QDomElement s = m.toElement();
                const QString t = s.tagName();
                if (t == QLatin1String("TX"))
                    c.TX = toFloat(s.text());
                else if (t == QLatin1String("TY"))
                    c.TY = toFloat(s.text());
                else if (t == QLatin1String("TW"))
                    c.TW = toFloat(s.text());
                else if (t == QLatin1String("TH"))
                    c.TH = toFloat(s.text());
            }
        } else if (tag == QLatin1String("DisableInfo")) {
            c.DisableInfo = toInt16(e.text());
        } else if (tag == QLatin1String("DisableQuickKey")) {
            c.DisableQuickKey = toInt16(e.text());
            c.RotateDisableKey = toInt16(attr(e, "RotateDisableKey"));
        } else if (tag == QLatin1String("DisablePressure")) {
            c.DisablePressure = toInt16(e.text());
        } else if (tag == QLatin1String("LargePen_RelativeCoords")) {
            c.LargePen_RelativeCoords = switchOn(e.text());
            c.LargePen_Speed = toInt16(attr(e, "Speed"));
        } else if (tag == QLatin1String("ThinPen_RelativeCoords")) {
            c.ThinPen_RelativeCoords = switchOn(e.text());
            c.ThinPen_Speed = toInt16(attr(e, "Speed"));
        } else if (tag == QLatin1String("LargePen_DisablePenTilt")) {
            c.LargePen_DisablePenTilt = switchOn(e.text());
        } else if (tag == QLatin1String("ThinPen_DisablePenTilt")) {
            c.ThinPen_DisablePenTilt = switchOn(e.text());
        } else if (tag == QLatin1String("LargePen_DisablePenButtons")) {
            c.LargePen_DisablePenButtons = switchOn(e.text());
        } else if (tag == QLatin1String("ThinPen_DisablePenButtons")) {
            c.ThinPen_DisablePenButtons = switchOn(e.text());
        } else if (tag == QLatin1String("LargePen_DisableTipClick")) {
            c.LargePen_DisableTipClick = switchOn(e.text());
        } else if (tag == QLatin1String("ThinPen_DisableTipClick")) {
            c.ThinPen_DisableTipClick = switchOn(e.text());
        } else if (tag == QLatin1String("PictureFiles")) {
            // The record holds four rectangles; further children are ignored.
            int i = 0;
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

bool XMLHelp::SavePreferenceConfig(tagDevicesXMLData *record, unsigned char deviceType)
{
    QDomDocument document;
    QByteArray original;
    if (!ReadConfigDocument(document, &original, false))
        return false;

    QDomElement container = document.documentElement().firstChildElement();
    qDebug() << "PenTableElement " << container.tagName();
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
    qDebug() << "find the xml Config:" << deviceElement.tagName();

    tagTabletConfig c;
    {
        QMutexLocker lock(&CGlobalData::XMLMutex);
        c = tablet->TabletConfig;
    }

    QDomNode preferences = deviceElement.firstChild().firstChild().nextSibling();
    for (QDomNode n = preferences.firstChild(); !n.isNull(); n = n.nextSibling()) {
        QDomElement e = n.toElement();
        const QString tag = e.tagName();
        if (tag == QLatin1String("ScreenMapping")) {
            e.setAttribute(kId, c.ScreenId);
            e.setAttribute(QStringLiteral("DisbleChangeScreen"), c.DisbleChangeScreen);
            for (QDomNode m = e.firstChild(); !m.isNull(); m = m.nextSibling()) {
                const QString t = m.toElement().tagName();
                if (t == QLatin1String("SX"))
                    SetTextValue(document, m, int(c.SX));
                else if (t == QLatin1String("SY"))
                    SetTextValue(document, m, int(c.SY));
                else if (t == QLatin1String("SW"))
                    SetTextValue(document, m, int(c.SW));
                else if (t == QLatin1String("SH"))
                    SetTextValue(document, m, int(c.SH));
            }
        } else if (tag == QLatin1String("TabletPannel")) {
            e.setAttribute(kId, c.PannelId);
            e.setAttribute(QStringLiteral("Orientation"), c.Orientation);
            e.setAttribute(QStringLiteral("style"), c.PannelStyle);
            e.setAttribute(QStringLiteral("opacity"), floatAttribute(c.Opacity));
            for (QDomNode m = e.firstChild(); !m.isNull(); m = m.nextSibling()) {
                const QString t = m.toElement().tagName();
                if (t == QLatin1String("TX"))
                    SetTextValue(document, m, floatText(c.TX));
                else if (t == QLatin1String("TY"))
                    SetTextValue(document, m, floatText(c.TY));
                else if (t == QLatin1String("TW"))
                    SetTextValue(document, m, floatText(c.TW));
                else if (t == QLatin1String("TH"))
                    SetTextValue(document, m, floatText(c.TH));
            }
        } else if (tag == QLatin1String("DisableInfo")) {
            SetTextValue(document, e, int(c.DisableInfo));
        } else if (tag == QLatin1String("DisablePressure")) {
            SetTextValue(document, e, int(c.DisablePressure));
        } else if (tag == QLatin1String("DisableQuickKey")) {
            SetTextValue(document, e, int(c.DisableQuickKey));
            e.setAttribute(QStringLiteral("RotateDisableKey"), c.RotateDisableKey);
        } else if (tag == QLatin1String("LargePen_RelativeCoords")) {
            SetTextValue(document, e, flagText(c.LargePen_RelativeCoords));
            e.setAttribute(QStringLiteral("Speed"), c.LargePen_Speed);
        } else if (tag == QLatin1String("ThinPen_RelativeCoords")) {
            SetTextValue(document, e, flagText(c.ThinPen_RelativeCoords));
            e.setAttribute(QStringLiteral("Speed"), c.ThinPen_Speed);
        } else if (tag == QLatin1String("LargePen_DisablePenTilt")) {
            SetTextValue(document, e, flagText(c.LargePen_DisablePenTilt));
        } else if (tag == QLatin1String("ThinPen_DisablePenTilt")) {
            SetTextValue(document, e, flagText(c.ThinPen_DisablePenTilt));
        } else if (tag == QLatin1String("LargePen_DisablePenButtons")) {
            SetTextValue(document, e, flagText(c.LargePen_DisablePenButtons));
        } else if (tag == QLatin1String("ThinPen_DisablePenButtons")) {
            SetTextValue(document, e, flagText(c.ThinPen_DisablePenButtons));
        } else if (tag == QLatin1String("LargePen_DisableTipClick")) {
            SetTextValue(document, e, flagText(c.LargePen_DisableTipClick));
        } else if (tag == QLatin1String("ThinPen_DisableTipClick")) {
            SetTextValue(document, e, flagText(c.ThinPen_DisableTipClick));
        } else if (tag == QLatin1String("PenOffSet")) {
            SetTextValue(document, e, int(c.PenOffSet));
            e.setAttribute(QStringLiteral("X"), c.PenOffSetX);
            e.setAttribute(QStringLiteral("Y"), c.PenOffSetY);
        } else if (tag == QLatin1String("ColorSet")) {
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

void XMLHelp::LoadDisableScreenValue(long mask)
{
    if (CGlobalData::ScreenNum >= 0) {
        const int last = std::min(CGlobalData::ScreenNum, kDisplayEntries - 1);
        for (int i = 0; i <= last; ++i)
            CGlobalData::DisplayContentArray[i].Enabled = ((mask >> i) & 1) ? 0 : 1;
    }
    // The pen display's own display cannot be left out.
    const int own = CGlobalData::DisplayContentArray[0].Binding;
    if (own > 0 && own < kDisplayEntries)
        CGlobalData::DisplayContentArray[own].Enabled = 1;
}

QString XMLHelp::GetDisCheckScreenValue()
{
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
