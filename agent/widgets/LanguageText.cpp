#include "agent/widgets/LanguageText.h"

#include "agent/store/GlobalData.h"

#include <QSettings>
#include <QTextDocument>

namespace quill {

QString languageText(const QString &key)
{
    if (!CGlobalData::Language_Config)
        return QString();
    return CGlobalData::Language_Config->value(key).toString();
}

QString languageText(const QString &key, const QString &english)
{
    const QString text = languageText(key);
    return text.isEmpty() ? english : text;
}

QString insertName(QString text, const QString &marker, const QString &name)
{
    if (Qt::mightBeRichText(text))
        return text.replace(marker, name.toHtmlEscaped());
    text.replace(marker, name);
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace quill
