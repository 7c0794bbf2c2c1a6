#pragma once
// Texts of the windows: every visible text has a translation key in the
// language file (CGlobalData::Language_Config); a missing or empty
// translation keeps the English text.

#include <QString>

class QAbstractButton;
class QLabel;

namespace quill {

class AutoResizeButton;

// The translation of `key`; empty when there is no language file or no text.
QString languageText(const QString &key);

// The translation of `key`, or `english` when it is empty.
QString languageText(const QString &key, const QString &english);

// The widget shows the translation of `key`; without one, the form's English
// text stays.
void setTranslatedText(QLabel *label, const char *key);
void setTranslatedText(QAbstractButton *button, const char *key);
// A button that widens itself to its text gets it through its own setText.
void setTranslatedText(AutoResizeButton *button, const char *key);

// `text` with every `marker` replaced by `name`, ready for a widget that takes
// rich text when it sees markup. A name (from an imported file, a device) is
// always shown as it is written: inside a rich text it is escaped, and a
// plain text that the name would turn into markup is turned into rich text
// that shows it literally.
QString insertName(QString text, const QString &marker, const QString &name);

// A help text with its link: the part between the last "[" and the last "]"
// becomes an anchor to `address` (escaped), when both lie after the first
// character and in that order; `hasLink` tells which happened.
QString linkedText(const QString &text, const QString &address, bool *hasLink = nullptr);

} // namespace quill
