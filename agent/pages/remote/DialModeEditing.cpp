/*
 * Turns a mode's stored numbers and key-stroke data into colours and label texts, and edits the
 * modes of a profile in place. Nothing is remembered between calls: a profile or mode is written
 * only by moveInSequence, takeBackModes, putName and putData. A number out of range gives an empty
 * string, an invalid colour or unset labels, not an error.
 */
#include "DialModeEditing.h"

#include "agent/store/AssignmentData.h"
#include "agent/store/XMLValues.h"
#include "agent/widgets/LanguageText.h"

#include <cstring>

namespace quill::dialmodes {

namespace {

constexpr size_t kNameBytes = 255;
constexpr size_t kDataBytes = sizeof(tagRingNode::data) - 1;
constexpr int kShortText = 15;

QString ring(const char *key)
{
    return languageText(QString::fromLatin1(key));
}

} // namespace

QString colourText(int colour)
{
    static const char *const texts[] = {"#FFFFFF", "#FF00AA", "#0055FE", "#02BCD6",
                                        "#2BBC0A", "#FFC200", "#FF7701", "#F7412D"};
    return colour >= 0 && colour < 8 ? QString::fromLatin1(texts[colour]) : QString();
}

Glow glowFor(const QString &circleStyle, int orientation)
{
    Glow glow;
    if (orientation < 0 || orientation > 3)
        return glow;
    const int hash = circleStyle.indexOf(QLatin1Char('#'));
    // The colour runs from the "#" to just before the last character, so the style must end in
    // exactly one character after it: "...#FFC200;" gives #FFC200. Without a "#" the colour stays
    // invalid.
    if (hash >= 0)
        glow.colour = QColor(circleStyle.mid(hash, circleStyle.size() - hash - 1));
    glow.style = circleStyle;
    glow.style.replace(QStringLiteral("2px"), QStringLiteral("4px"));
    glow.circle = orientation;
    glow.blur = orientation % 2 == 0 ? 30 : 20;
    return glow;
}

bool moveInSequence(tagRemoteAppConfigNode &profile, int place, bool down)
{
    const int target = down ? place + 1 : place - 1;
    tagRingNode *from = nullptr;
    tagRingNode *to = nullptr;
    for (tagRingNode &mode : profile.Rings)
        if (!from && mode.orderid == place)
            from = &mode;
    if (!from)
        return false;
    for (tagRingNode &mode : profile.Rings)
        if (!to && mode.orderid == target)
            to = &mode;
    if (!to)
        return false;
    // Both modes are found before either order is written, so a failed move leaves no half-done
    // swap. For place 2 and down, order 2 becomes 3 and 3 becomes 2.
    from->orderid = int16_t(target);
    to->orderid = int16_t(place);
    return true;
}

QColor previewColour(int colour, int level)
{
    if (colour < 0 || colour > 7 || level < 0 || level > 3)
        return QColor();
    QColor c(colourText(colour));
    // Level 0 is fully transparent and level 3 gives alpha 168, so the preview is never opaque.
    c.setAlpha(level * 56);
    return c;
}

QString shortText(const QString &text)
{
    return text.size() >= kShortText + 1 ? text.left(kShortText) : text;
}

DirectionLabels directionLabels(int function, const QString &text, const QString &data)
{
    DirectionLabels l;
    switch (function) {
    case 1:
        l.upper = ring("RemoteRing.102");
        l.lower = ring("RemoteRing.101");
        break;
    case 2:
        l.upper = ring("RemoteRing.202");
        l.upper2 = assignment::shownKeysText(QStringLiteral("Command")) + QStringLiteral(" -");
        l.lower = ring("RemoteRing.201");
        l.lower2 = assignment::shownKeysText(QStringLiteral("Command")) + QStringLiteral(" +");
        break;
    case 3:
        l.upper = ring("RemoteRing.302");
        l.upper2 = assignment::shownKeysText(QStringLiteral("Option+F14"));
        l.lower = ring("RemoteRing.301");
        l.lower2 = assignment::shownKeysText(QStringLiteral("Option+F13"));
        break;
    case 4: {
        const QStringList f = assignment::fields(data);
        if (f.size() == assignment::kDialFields) {
            // Field 1 is a name shared by both turns, field 2 the left keys, field 3 the right
            // keys. Without a name the first label falls back to the keys, cut short, while the
            // second keeps them whole.
            const QString name = assignment::shownName(f[1]);
            l.upper2 = assignment::shownKeysText(f[2]);
            l.upper = name.isEmpty() ? shortText(l.upper2) : name;
            l.lower2 = assignment::shownKeysText(f[3]);
            l.lower = name.isEmpty() ? shortText(l.lower2) : name;
        } else {
            l.upper = l.lower = text;
        }
        break;
    }
    case 0:
    case 5:
        l.upper = l.lower = text;
        break;
    default:
        break;
    }
    l.upperSet = !l.upper.isEmpty();
    l.lowerSet = !l.lower.isEmpty();
    return l;
}

void takeBackModes(tagRemoteAppConfigNode &profile, const tagRemoteAppConfigNode &copy)
{
    // A raw byte copy, valid only while tagRingNode stays trivially copyable.
    std::memcpy(profile.Rings, copy.Rings, sizeof profile.Rings);
}

void putName(tagRingNode &mode, const QString &name)
{
    xmlvalue::putUtf8(mode.name, kNameBytes + 1, name);
}

void putData(tagRingNode &mode, const QString &data)
{
    // Clearing first keeps the tail of a longer former text out of the buffer.
    std::memset(mode.data, 0, sizeof mode.data);
    xmlvalue::putUtf8(mode.data, kDataBytes + 1, data);
}

QString nameOf(const tagRingNode &mode)
{
    return xmlvalue::fromUtf8(mode.name);
}

QString dataOf(const tagRingNode &mode)
{
    return xmlvalue::fromUtf8(mode.data);
}

} // namespace quill::dialmodes
