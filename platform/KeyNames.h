#pragma once
// The names a Linux keyboard gives the keys the settings record. The stored
// texts keep the design's words (Command, Option, Control), which other
// programs and older files read; only what a window or the remote's screen
// shows goes through here. The table matches the posting table: the
// design's Command key is Ctrl here, Option is Alt and Control is Super.

#include <QString>

namespace quill::platform {

// The local name of a modifier word of the design ("Command" -> "Ctrl",
// "Option" -> "Alt", "Control" -> "Super", "Shift" -> "Shift"); empty for
// any other word.
QString localModifierName(const QString &designWord);

// A key's recorded text as this system's keyboards name it ("k" -> "K",
// "f5" -> "F5", "pgup" -> "PgUp"); a text that names no single key (a
// special entry's title, "UN") is returned as it is.
QString localKeyName(const QString &recordedText);

} // namespace quill::platform
