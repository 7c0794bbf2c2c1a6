#pragma once
// Small INI files in the form QSettings reads and writes them (dialogpos.ini,
// the agent's Driver.conf, the uninstaller's language file), for keys of
// letters, digits, dots, dashes and underscores, which QSettings writes as
// they are (it escapes any other character; nothing here does). A group is
// edited at a time and the file put in place whole by platform's small-file
// writer: a full disk or any failed write leaves the file as it was, which
// QSettings' own writer does not (it can rename an empty file over a good one
// and report success). Lines a write does not name keep their text, so
// values QSettings wrote in its own encodings read back as before. Read
// without a cache: what was written last is what is read next, in this
// process or any other.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace quill::ini {

using Values = QList<QPair<QString, QVariant>>;

// The value of `key` in `group` ("General" holds the keys QSettings keeps
// outside any group), decoded as QSettings decodes it; invalid when missing.
QVariant Value(const QByteArray &text, const QString &group, const QString &key);

// `text` with `values` set in `group`, added at the end when missing (a bare
// group line when `values` is empty); every other line as it was.
QByteArray WithValues(const QByteArray &text, const QString &group, const Values &values);

// The file's value, or `fallback` when the file or the key is missing or the
// file is refused (a link, no regular file, larger than a small file: one
// log line).
QVariant ReadValue(const QString &path, const QString &group, const QString &key,
                   const QVariant &fallback = QVariant());

// The program's own settings file, where QSettings() keeps them
// (~/.config/Quillmere/Driver.conf for the agent).
QString ProgramSettingsPath();

// Sets `values` in `group` of the file (made when missing, with its folder)
// and puts it in place whole; false with one log line when it cannot be
// read or written, the file then as it was.
bool WriteValues(const QString &path, const QString &group, const Values &values);

} // namespace quill::ini
