/*
 * Looks texts up in the shared language settings and puts them into widgets, with the lookup by
 * key underneath all the translation helpers. The last two functions work on finished texts and
 * decide whether the result is plain or rich text.
 */
#include "agent/widgets/LanguageText.h"

#include "agent/store/GlobalData.h"
#include "agent/widgets/TextWidgets.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSettings>
#include <QTextDocument>

namespace quill {

QString languageText(const QString &key)
{
    if (!CGlobalData::Language_Config)
        return QString();
    // A missing key gives an invalid value, whose string is empty, so callers cannot tell it from
    // an empty translation.
    return CGlobalData::Language_Config->value(key).toString();
}

QString languageText(const QString &key, const QString &english)
{
    const QString text = languageText(key);
    return text.isEmpty() ? english : text;
}

void setTranslatedText(QLabel *label, const char *key)
{
    const QString text = languageText(QLatin1String(key));
    if (!text.isEmpty())
        label->setText(text);
}

void setTranslatedText(QAbstractButton *button, const char *key)
{
    const QString text = languageText(QLatin1String(key));
    if (!text.isEmpty())
        button->setText(text);
}

void setTranslatedText(AutoResizeButton *button, const char *key)
{
    const QString text = languageText(QLatin1String(key));
    if (!text.isEmpty())
        button->setText(text);
}

QString insertName(QString text, const QString &marker, const QString &name)
{
    if (Qt::mightBeRichText(text))
        return text.replace(marker, name.toHtmlEscaped());
    text.replace(marker, name);
    if (!Qt::mightBeRichText(text))
        return text;
    // For "Delete #1?" and the name "<b>x</b>" the joined text looks like markup, so all of it is
    // escaped. WhiteSpaceNormal keeps ordinary spaces, so lines can still wrap.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString linkedText(const QString &text, const QString &address, bool *hasLink)
{
    const int open = text.lastIndexOf(QLatin1Char('['));
    const int close = text.lastIndexOf(QLatin1Char(']'));
    const bool link = open > 0 && close > open;
    if (hasLink)
        *hasLink = link;
    if (!link)
        return text;
    // In "See [help] now", open is 4 and close 9: the words are the 4 characters from 5, and 6
    // characters are replaced, brackets included. Both values go into one arg call, so a "%2"
    // within the address is not taken for a placeholder.
    const QString words = text.mid(open + 1, close - open - 1);
    // The address comes from a file the user can edit: it goes into the
    // attribute escaped, so it cannot end the anchor early.
    const QString anchor =
        QStringLiteral("<a style='color:darkblue;'  href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), words);
    return QString(text).replace(open, words.size() + 2, anchor);
}

} // namespace quill
