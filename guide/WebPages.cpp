#include "guide/WebPages.h"

#include "platform/LogCategories.h"
#include "platform/Paths.h"
#include "platform/SmallFiles.h"

#include <QDebug>
#include <QDesktopServices>
#include <QSettings>

namespace quill::guide {

namespace {

UrlOpener &opener()
{
    static UrlOpener o;
    return o;
}

// Empty when the setting is unset or is more than a host name: a setting
// cannot turn the page into another scheme or path.
QString host(const char *key)
{
    const QString path = platform::systemPath(QStringLiteral("/Applications/Quillmere/.guide/WebHosts.ini"));
    // Read only when it is a small regular file (no link, pipe or device).
    QByteArray checked;
    if (!platform::readSmallFile(path, checked)) {
        qCDebug(lcGuide, "%s: WebHosts.ini cannot be read; its page is not opened", key);
        return QString();
    }
    const QSettings settings(path, QSettings::IniFormat);
    const QString value = settings.value(QLatin1String(key)).toString().trimmed();
    if (value.isEmpty() || value.contains(QLatin1Char('/')) || value.contains(QLatin1Char(':'))
        || value.contains(QLatin1Char(' '))) {
        qCDebug(lcGuide, "%s is not set in WebHosts.ini; its page is not opened", key);
        return QString();
    }
    return value;
}

QUrl page(const QString &hostName, const QString &path)
{
    if (hostName.isEmpty())
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(hostName);
    url.setPath(path);
    return url;
}

} // namespace

QUrl registrationPage()
{
    return page(host("RegistrationHost"), QStringLiteral("/support/register/"));
}

QUrl keyboardHelpPage()
{
    return page(host("HelpHost"),
                QStringLiteral("/en/support/solutions/articles/67000682029-macos-keyboard-layout-selections"));
}

void setUrlOpener(UrlOpener o)
{
    opener() = std::move(o);
}

bool openWebPage(const QUrl &url)
{
    if (url.isEmpty())
        return false;
    qCDebug(lcGuide) << "open" << url.toString();
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

} // namespace quill::guide
