#pragma once
// The assignment data strings: what a key, button, radial item or dial mode
// holds besides its function group and id. Four forms, fields joined by "|"
// with no escaping:
//   key stroke       "2|name|keys text|key codes"
//   modifiers        "3|modifier texts|modifier codes"
//   run application  "6|1|name|path"
//   dial key stroke  "4|name|left keys text|right keys text|left codes|right codes"
// Key codes are chords joined by ",", keys of a chord by "+", and a key is
// "<Qt key>:<virtual key>". Every reader and writer of these strings goes
// through this file.

#include "common/KeyNode.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstddef>
#include <cstdint>

namespace quill {

// One key of a recorded chord: the Qt key code as recorded (or one of the
// pseudo key codes below) and the virtual key code.
struct tagKeyCode
{
    int key = 0;
    uint16_t VK = 0;
    bool operator==(const tagKeyCode &o) const { return key == o.key && VK == o.VK; }
};

using KeyChord = QVector<tagKeyCode>;

namespace assignment {

// Form tags (field 0).
constexpr int kKeyStrokeForm = 2;
constexpr int kModifiersForm = 3;
constexpr int kDialForm = 4;
constexpr int kRunApplicationForm = 6;

// Field counts of the forms.
constexpr int kKeyStrokeFields = 4;
constexpr int kModifiersFields = 3;
constexpr int kRunApplicationFields = 4;
constexpr int kDialFields = 6;

// The run-application function's id; the form's name is its field 2.
constexpr int16_t kRunApplicationId = 601;

// Pseudo keys: a chord of one such key runs a function instead of a key.
constexpr int kWheelUpKey = 4368;
constexpr int kWheelDownKey = 4369;
constexpr int kMiddleClickKey = 4371;
constexpr int kVolumeUpKey = 4372;
constexpr int kVolumeDownKey = 4373;
constexpr int kBrightnessUpKey = 4374;
constexpr int kBrightnessDownKey = 4375;

// Modifier codes of the modifiers form; code c runs built-in 300 + c.
constexpr int kModifierCommand = 10;
constexpr int kModifierOption = 2;
constexpr int kModifierControl = 3;

// The stored text of a data field: UTF-8 up to its NUL, never past the field.
QString readField(const char *field, size_t size);
inline QString readField(const tagKeyNode &node) { return readField(node.data, sizeof node.data); }

// The fields of a data string; every "|" splits, empty fields are kept.
QStringList fields(const QString &data);

// A field's form tag as a number; text that is not a number reads as 0.
int formTag(const QStringList &fields);

// One chord's keys: items that do not split at ":" into exactly two parts
// are skipped, and a part that is not a number reads as 0.
KeyChord readChord(const QString &chord);

// A key-codes field: one entry per "," part, empty parts kept (they play as
// nothing).
QVector<KeyChord> readChords(const QString &codes);

// A modifier-codes field, in stored order; an unreadable code reads as 0.
QVector<short> readModifierCodes(const QString &codes);

// A name as it is shown: a name holding "*#" is a built-in name whose text
// is the translation of "Custom." and the name; the name itself when that
// translation is empty.
QString shownName(const QString &name);

// The text of one modifier code as this system names it ("Ctrl" for
// Command, "Alt" for Option, "Super" for Control), else the current
// language's translation of "Actions.<300 + code>".
QString modifierText(int code);

// The catalog's name of function `id`: the translation of "Actions.<id>",
// except the single modifier keys (302, 303, 310), named as modifierText
// names them.
QString functionText(int id);

// A recorded keys text as it is shown: the design's modifier words stored in
// it ("Command+", "Option+", "Control+") read as this system's keys ("Ctrl+",
// "Alt+", "Super+") and each key by its local name ("Command+k" -> "Ctrl+K").
// The stored text itself never changes.
QString shownKeysText(const QString &stored);

// The display name of an assignment with function id `id` (pickers, the
// remote page's tiles, radial labels): key stroke (2) its name or, unnamed,
// its shown keys text cut to 15 characters when it has 16 or more; modifiers (3)
// the texts of its codes joined by "+"; run application (601) its name.
// Empty for any other id, and a missing field reads as empty.
QString displayName(int16_t id, const QString &data);

// The label of a remote key slot on the remote's screen: with three or more
// fields field 1, field 2 for id 601, and for modifiers (id 3) the texts of
// their codes joined by "+" (field 1 when that gives nothing); an unassigned
// slot (no data) shows the translation of "Actions_break.<id>" (602 and 605
// take 607's and 608's).
QString remoteItemLabel(const tagKeyNode &node);

// Copies a data string into a field of `size` bytes (2,560 in a key slot,
// 2,561 in a dial mode) with its NUL, clearing the rest. A string whose
// UTF-8 bytes do not fit with the NUL is refused with a log line and the
// field is left as it was: a string is never cut.
bool writeField(char *field, size_t size, const QString &data);
inline bool writeField(tagKeyNode &node, const QString &data) { return writeField(node.data, sizeof node.data, data); }

} // namespace assignment
} // namespace quill
