/*
 * Picks one of the supported language codes from the user's preferred languages, keeps it in an
 * INI file and looks up texts in that language's strings table. The stored code is the only state
 * that links choosing to lookup, so StoreLanguage has to run before LocalizedTextForKey for a new
 * choice to show. Each lookup reads the code again and parses the table afresh; nothing is cached.
 */
#include "uninstaller/Localization.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QDebug>
#include <QFile>
#include <QSettings>
#include <QTextCodec>

namespace quill::uninstaller {

namespace {

const QStringList kCodes = {
    QStringLiteral("en"), QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"), QStringLiteral("th"),
    QStringLiteral("ja"), QStringLiteral("ko"),      QStringLiteral("de"),      QStringLiteral("fr"),
    QStringLiteral("it"), QStringLiteral("ar"),      QStringLiteral("es"),      QStringLiteral("pt"),
    QStringLiteral("hi"), QStringLiteral("vi")};
const QString kKey = QStringLiteral("UninstallQuillmere");

// Where QSettings keeps this program's INI file; read and written whole
// through the store's INI writer, which a full disk cannot empty.
QString settingsPath()
{
    // The temporary QSettings only works out the file name; no value passes through it.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmere"), kKey).fileName();
}

// A quoted text from `i` (at its opening quote); false when unterminated.
bool readQuoted(const QString &text, int &i, QString &out)
{
    out.clear();
    // The first step skips the opening quote; on success `i` ends just past the closing one, where
    // the caller goes on.
    for (++i; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            ++i;
            return true;
        }
        // A backslash that ends the text has nothing to escape: it is kept as a plain character,
        // and the text then counts as unterminated.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar e = text[++i];
            out += e == QLatin1Char('n') ? QChar('\n') : e == QLatin1Char('t') ? QChar('\t') : e;
            continue;
        }
        out += c;
    }
    return false;
}

void skipSpaceAndComments(const QString &text, int &i)
{
    while (i < text.size()) {
        if (text[i].isSpace()) {
            ++i;
        } else if (text.midRef(i, 2) == QLatin1String("/*")) {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment swallows the rest of the text.
            i = end < 0 ? text.size() : end + 2;
        } else if (text.midRef(i, 2) == QLatin1String("//")) {
            const int end = text.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? text.size() : end + 1;
        } else {
            return;
        }
    }
}

} // namespace

QString ChooseLanguage(const QStringList &preferred)
{
    if (preferred.isEmpty())
        return QString();
    QString code = preferred.first();
    // Exact codes are tried first, since cutting "zh-Hant" would spoil it. Otherwise three
    // characters, such as a region, go: "de-DE" gives "de" and "zh-Hans-CN" gives "zh-Hans", while
    // "zh-CN" gives "zh", which is not listed and ends as "en".
    if (!kCodes.contains(code) && code.size() >= 4) {
        code.chop(3);
    }
    return kCodes.contains(code) ? code : QStringLiteral("en");
}

void StoreLanguage(const QStringList &preferred)
{
    const QString code = ChooseLanguage(preferred);
    if (code.isEmpty())
        return;
    ini::WriteValues(settingsPath(), QStringLiteral("General"), {{kKey, code}});
}

QString StoredLanguage()
{
    return ini::ReadValue(settingsPath(), QStringLiteral("General"), kKey).toString();
}

bool ParseStrings(const QByteArray &data, QHash<QString, QString> &out)
{
    // The tables are UTF-8, or UTF-16 with its byte-order mark.
    QTextCodec *codec = QTextCodec::codecForUtfText(data, QTextCodec::codecForName("UTF-8"));
    const QString text = codec->toUnicode(data);
    // Filled apart from `out`, so a damaged text leaves the caller's table untouched.
    QHash<QString, QString> table;
    int i = 0;
    for (;;) {
        skipSpaceAndComments(text, i);
        // The text may end only here, between entries; an empty one is a valid table without
        // entries.
        if (i >= text.size())
            break;
        QString key, value;
        if (text[i] != QLatin1Char('"') || !readQuoted(text, i, key))
            return false;
        skipSpaceAndComments(text, i);
        if (i >= text.size() || text[i] != QLatin1Char('='))
            return false;
        ++i;
        skipSpaceAndComments(text, i);
        if (i >= text.size() || text[i] != QLatin1Char('"') || !readQuoted(text, i, value))
            return false;
        skipSpaceAndComments(text, i);
        if (i >= text.size() || text[i] != QLatin1Char(';'))
            return false;
        ++i;
        // When a key occurs twice, the later value wins.
        table.insert(key, value);
    }
    out = table;
    return true;
}

namespace {

// The strings table of one language folder; empty when it is missing or damaged.
QHash<QString, QString> StringsTable(const QString &code)
{
    QHash<QString, QString> table;
    QFile file(platform::currentResources() + QLatin1Char('/') + code + QStringLiteral(".lproj/Localizable.strings"));
    // A file that is missing or has 1 MiB or more gives an empty table without a warning; only a
    // failed parse is logged.
    if (file.open(QIODevice::ReadOnly) && file.size() < 1024 * 1024 && !ParseStrings(file.readAll(), table))
        qWarning() << "The strings table" << file.fileName() << "is damaged";
    return table;
}

} // namespace

QString LocalizedTextForKey(const QString &key)
{
    const QString code = StoredLanguage();
    // The code names a folder: nothing but one of ours.
    if (kCodes.contains(code)) {
        const QString text = StringsTable(code).value(key);
        // An empty translation counts as missing and falls through to English.
        if (!text.isEmpty())
            return text;
    }
    // A language without the text shows the English one, never the key.
    return StringsTable(QStringLiteral("en")).value(key, key);
}

} // namespace quill::uninstaller
