#pragma once
// ~/.Quillmere/dialogpos.ini: the agent's small per-user display memories
// (the display-switch shortcut, the window's place per screen, each device's
// custom virtual work area and its last mapping per number of screens). This
// is its one reader and writer; every group goes through it.
//
// Keys are "group/key" pairs as QSettings names them in INI form, read and
// written through platform/IniFile.h. Readers never create the file, and
// a missing key or a text where a number belongs reads as 0 (or empty). A
// writer that finds no file starts it with its own group line, so the file's
// first group is the one that made it.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace quill::dialogpos {

QString Path();
bool Exists();

// The value of "/group/key", or `fallback` when the file or the key is missing.
QVariant Read(const QString &group, const QString &key, const QVariant &fallback = QVariant());
// An integer value; 0 for a missing key or one that holds no integer.
int ReadInt(const QString &group, const QString &key);
// A real value; 0 for a missing key or one that holds no finite number.
float ReadFloat(const QString &group, const QString &key);

using Values = QList<QPair<QString, QVariant>>;
// Writes the keys into `group` and the file back whole; false with one log
// line when the file could not be made or written, the file then as it was.
bool Write(const QString &group, const Values &values);

} // namespace quill::dialogpos
