/*
 * Turns the remote's stored records into the texts, names, menu ids and picture positions that the
 * page shows or sends. Each result is computed from the arguments, the constant tables and the
 * loaded language texts; nothing is remembered between calls. A key slot goes through analyseKey
 * first, and screenLabel then picks from its KeyTexts. defaultsKey chains shortAppName and
 * configName, so a change to either also changes the key under which defaults are looked up.
 */
#include "RemotePageRules.h"

#include "agent/store/AssignmentData.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLValues.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace quill::remotepage {

namespace {

// A key text of this many characters or more is cut to one fewer.
constexpr int kShortKeysText = 16;

// Indexed by set number, so both users check the range 0..kRemoteSetCount - 1 before reading it.
const char *const kSetWords[kRemoteSetCount] = {"Set A", "Set B", "Set C", "Set D", "Set E"};

const char *const kColourBorders[] = {
    "border:2px solid #FFFFFF;", "border:2px solid #FF00AA;", "border:2px solid #0055FE;",
    "border:2px solid #02BCD6;", "border:2px solid #2BBC0A;", "border:2px solid #FFC200;",
    "border:2px solid #FF7701;", "border:2px solid #F7412D;",
};

} // namespace

KeyTexts analyseKey(const tagKeyNode &node, const QString &catalogText)
{
    KeyTexts out;
    out.id = node.Actid;
    out.label = catalogText;
    out.data = assignment::readField(node);
    // A slot without data keeps the catalog name as its label and reports no second line.
    if (out.data.isEmpty())
        return out;
    const QStringList f = assignment::fields(out.data);
    if (out.id == assignment::kRunApplicationId) {
        // QStringList::value gives an empty text for a missing field, so short data cannot index
        // past the end.
        out.tip = f.value(2);
        out.hasTip = true;
    } else if (out.id == assignment::kModifiersForm) {
        // With another field count or an empty third field, the catalog name stays and hasTip
        // remains false. The size test must come first, because at() needs an existing index.
        if (f.size() == assignment::kModifiersFields && !f.at(2).isEmpty()) {
            out.tip = assignment::displayName(out.id, out.data);
            out.label = out.tip;
            out.hasTip = true;
        }
    } else if (out.id == assignment::kKeyStrokeForm) {
        out.label = f.value(1);
        out.tip = assignment::shownKeysText(f.value(2));
        out.hasTip = true;
        // A stroke without a name is labelled with its own keys: 15 characters stay whole, 16 are
        // cut to 15. The tip keeps the full text.
        if (out.label.isEmpty())
            out.label = out.tip.size() < kShortKeysText ? out.tip
                                                         : xmlvalue::leftCharacters(out.tip, kShortKeysText - 1);
    }
    return out;
}

QString screenLabel(const KeyTexts &texts)
{
    return texts.id == assignment::kRunApplicationId ? texts.tip : texts.label;
}

QString assignedKeyText(int16_t id, const QString &pickerName, const QString &pickerSecondLine)
{
    if (id == assignment::kKeyStrokeForm || id == assignment::kModifiersForm)
        return pickerName;
    if (id == assignment::kRunApplicationId)
        return pickerSecondLine;
    int key = id;
    if (id == 602)
        key = 607;
    else if (id == 605)
        key = 608;
    return CGlobalData::LanguageText(QStringLiteral("Actions_break.%1").arg(key));
}

QString tabName(const QString &storedName, int set)
{
    QString text = CGlobalData::CustomNameText(storedName);
    // Outside the set range even an empty text is returned, since neither the letter nor kSetWords
    // has an entry for it. Set 2 asks for "RemoteWidget.SetC".
    if (!text.isEmpty() || set < 0 || set >= kRemoteSetCount)
        return text;
    text = CGlobalData::LanguageText(QStringLiteral("RemoteWidget.Set%1").arg(QChar('A' + set)));
    return text.isEmpty() ? QString::fromLatin1(kSetWords[set]) : text;
}

QString screenSetName(const QString &storedName, int set)
{
    // The stored name goes out as it stands; tabName, in contrast, passes it through
    // CustomNameText.
    if (!storedName.isEmpty())
        return storedName;
    return set >= 0 && set < kRemoteSetCount ? QString::fromLatin1(kSetWords[set]) : QStringLiteral("Set");
}

QString colourBorder(int colour)
{
    if (colour < 0 || colour >= int(std::size(kColourBorders)))
        colour = 0;
    return QString::fromLatin1(kColourBorders[colour]);
}

QString dialModeLabel(const tagRingNode &ring)
{
    if (ring.id != assignment::kDialForm)
        return CGlobalData::LanguageText(QStringLiteral("RemoteRing.%1").arg(ring.id));
    const QString data = assignment::readField(ring.data, sizeof ring.data);
    if (data.isEmpty())
        return QString();
    const QStringList f = assignment::fields(data);
    const QString label = f.value(1);
    if (label.isEmpty())
        return assignment::shownKeysText(f.value(2) + QLatin1Char(',') + f.value(3));
    return CGlobalData::CustomNameText(label);
}

QString shortAppName(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and keeps the whole text. The
    // dot is looked for after this cut, so "/a.b/c" gives "c".
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

QString configName(const QString &name)
{
    // Tried in this order; the first that occurs in the name decides.
    static const char *const table[][2] = {
        {"CLIP STUDIO PAINT", "CLIPStudioPaint"},
        {"Adobe Photoshop", "Photoshop"},
        {"SketchBook", "SketchBookPro"},
        {"Corel Painter", "Painter"},
        {"Maya", "Maya"},
        {"ZBrush", "ZBrush"},
        {"Adobe Illustrator", "Illustrator"},
        {"Harmony", "HarmonyEssentials"},
        {"Substance Painter", "Substance Painter"},
        {"Storyboard", "StoryboardPro"},
        {"Rebelle", "Rebelle"},
    };
    // The pattern may sit anywhere in the name, so a version number around it does not prevent a
    // match.
    for (const auto &row : table)
        if (name.contains(QLatin1String(row[0])))
            return QString::fromLatin1(row[1]);
    return name;
}

QString defaultsKey(const QString &path)
{
    QString name = shortAppName(path);
    // The pattern wants a 2, one or more zeros, at least two further digits, a blank, and x64 or
    // x86. A name without that suffix goes on to configName unchanged.
    if (name.contains(QLatin1String("Painter 20"))) {
        static const QRegularExpression painter(QStringLiteral("Painter 20+(\\d)(\\d)+ x(64|86)"));
        if (painter.match(name).hasMatch())
            name = QStringLiteral("painter");
    }
    // Lower case comes last, because configName compares case-sensitively.
    return configName(name).toLower();
}

int sleepChoice(int minutes)
{
    if (minutes >= -29 && minutes <= 29)
        return 305;
    if (minutes < 0)
        return 0;
    // The checks above leave 30 or more here, so the quotient is at least 1: 45 gives 301, and 200
    // gives 6, capped at 4, so 304.
    return 300 + std::min(minutes / 30, 4);
}

QPoint keyHighlightPosition(int orientation, int key)
{
    // Keys 1..4 form row 0 and 5..8 row 1, with columns counted from 1. Key 6 in orientation 1 has
    // row 1 and column 2: x = 76.94, y = 121.2, cut to (76, 121).
    const int row = key <= 4 ? 0 : 1;
    const int column = key <= 4 ? key : key - 4;
    double x = 51.0 * column + 22;
    double y = 109.0 * row + 11;
    switch (orientation) {
    case 1:
        x = 69.0 * row + 7.94;
        y = 33.8 * column + 53.6;
        break;
    case 2:
        x = 51.0 * column + 82;
        break;
    case 3:
        x = 70.0 * row + 7;
        y = 33.7 * column + 17;
        break;
    default:
        break;
    }
    return QPoint(int(x), int(y));
}

void copyText(char *field, size_t size, const QString &text)
{
    xmlvalue::putUtf8(field, size, text);
}

} // namespace quill::remotepage
