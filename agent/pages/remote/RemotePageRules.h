#pragma once
// What the remote's page decides without drawing: the texts of a key and a
// dial mode, the remote's screen lines, the names derived from an
// application's path, the sleep choice and the places on the remote's
// picture. The page and its tests call these; none touches a widget.

#include "agent/store/RemoteXMLData.h"
#include "common/KeyNode.h"

#include <QPoint>
#include <QString>

#include <cstdint>

namespace quill::remotepage {

// Remote keys in the function catalog, and the catalog's entry that gives a
// key its default back.
constexpr int kRemoteCatalogMode = 4;
constexpr short kRestoreDefaultId = 10;

// The texts a key picker shows for one key slot, and the key's screen label.
struct KeyTexts
{
    int16_t id = 0;   // the slot's function id
    QString label;    // the first line; a "*#" name is left for the caller to translate
    QString tip;      // the second line
    bool hasTip = false;  // the slot gives a second line (else the caller's stays)
    QString data;     // the slot's data string
};

// The texts of a key slot. `catalogText` is the catalog's name of its id
// (empty when the catalog lacks it).
KeyTexts analyseKey(const tagKeyNode &node, const QString &catalogText);

// The label the remote's screen shows for a key slot when the page resends
// a whole set: the picker's first line, or for run-an-application its name.
QString screenLabel(const KeyTexts &texts);

// The screen text of a key just assigned: for a key stroke or modifiers the
// name the picker shows, for run-an-application the picker's second line,
// else the short text of the function ("Actions_break.<id>", 602 and 605
// taking 607's and 608's), empty when the language file lacks it.
QString assignedKeyText(int16_t id, const QString &pickerName, const QString &pickerSecondLine);

// The name of a key set on a tab: its stored name ("*#" names through their
// "Custom." text), else the language's "Set A".."Set E", else those words.
QString tabName(const QString &storedName, int set);

// The name of the live set on the remote's screen: its stored name, else the
// fixed "Set A".."Set E" ("Set" for any other index).
QString screenSetName(const QString &storedName, int set);

// The style of a dial-mode colour 0..7 (out of range taken as 0), as the
// tiles' circles and their glow use it: "border:2px solid #RRGGBB;".
QString colourBorder(int colour);

// The function text of a dial mode on its tile: a Keystroke mode's name, or
// without one its left and right strokes joined by ","; any other function
// the language text of "RemoteRing.<function>".
QString dialModeLabel(const tagRingNode &ring);

// An application's short name: its path without folders and extension
// ("/Applications/Photo Editor.app" gives "Photo Editor", "a.b.c" "a.b").
QString shortAppName(const QString &path);

// The configuration name of a well-known application's short name, by the
// page's own table (first pattern found, case-sensitive); else the name.
QString configName(const QString &name);

// The key under which CGlobalData::PreDefaultAppMap holds the maker's
// defaults for an application path.
QString defaultsKey(const QString &path);

// The customize menu's sleep entry for a remote's sleep time in minutes:
// 305 (Never) for -29..29, 301..304 for 30-minute steps up to 120, and 304
// for anything longer; a negative time below -29 marks none (0).
int sleepChoice(int minutes);

// Where a key's number highlight sits on the remote's picture for an
// orientation (0..3; any other value as 0), keys 1..8.
QPoint keyHighlightPosition(int orientation, int key);

// Copies a text into a record's text field: UTF-8, always terminated, cut at
// a character boundary when longer than the field allows.
void copyText(char *field, size_t size, const QString &text);

} // namespace quill::remotepage
