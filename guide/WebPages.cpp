#include "guide/WebPages.h"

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

QString host(const char *key, const char *fallback)
{
    const QString path = platform::systemPath(QStringLiteral("/Applications/Quillmere/.guide/WebHosts.ini"));
    // Read only when it is a small regular file (no link, pipe or device).
    QByteArray checked;
    if (!platform::readSmallFile(path, checked))
        return QLatin1String(fallback);
    const QSettings settings(path, QSettings::IniFormat);
    const QString value = settings.value(QLatin1String(key)).toString().trimmed();
    // Only a host name: a setting cannot turn the page into another scheme or path.
    if (value.isEmpty() || value.contains(QLatin1Char('/')) || value.contains(QLatin1Char(':'))
        || value.contains(QLatin1Char(' ')))
        return QLatin1String(fallback);
    return value;
}

QUrl page(const QString &hostName, const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(hostName);
    url.setPath(path);
    return url;
}

} // namespace

QUrl registrationPage()
{
    return page(host("RegistrationHost", "www.quillmere.invalid"), QStringLiteral("/support/register/"));
}

QUrl keyboardHelpPage()
{
    return page(host("HelpHost", "support.quillmere.invalid"),
                QStringLiteral("/en/support/solutions/articles/67000682029-macos-keyboard-layout-selections"));
}

void setUrlOpener(UrlOpener o)
{
    opener() = std::move(o);
}

bool openWebPage(const QUrl &url)
{
    qDebug() << "open" << url.toString();
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

} // namespace quill::guide
