#pragma once
// The uninstaller's language: one of 14 codes, chosen from the user's
// preferred languages and kept in its own settings; its texts come from
// Contents/Resources/<code>.lproj/Localizable.strings.

#include <QHash>
#include <QString>
#include <QStringList>

namespace quill::uninstaller {

// The code for the first preferred language ("en" when none fits); empty
// when the list is empty.
QString ChooseLanguage(const QStringList &preferred);

// Chooses and stores the code under "UninstallQuillmere" (nothing stored
// for an empty list).
void StoreLanguage(const QStringList &preferred);
QString StoredLanguage();

// The key's text in the stored language's strings table; where that table
// or its text is missing, the English text; the key itself only when English
// has none either.
QString LocalizedTextForKey(const QString &key);

// A strings table: lines "key" = "value"; with comments; false when the
// text is not one.
bool ParseStrings(const QByteArray &data, QHash<QString, QString> &out);

} // namespace quill::uninstaller
