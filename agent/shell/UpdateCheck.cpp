/*
 * Turns flags into a base address, that into a request URL, and a reply body into a version text.
 * The path runs from fromFlags through ChooseServiceUrl to one of the two request functions; once
 * the reply is in, ParseUpdateReply extracts the text. Driver versions are then ranked by
 * compare(), while FirmwareNumber supplies the installed firmware's number. No state is kept
 * between calls.
 */
#include "agent/shell/UpdateCheck.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace quill {

namespace {

struct VersionNumbers
{
    QList<qlonglong> parts;
    qlonglong build = 0;
};

// "1.4.2-37" gives the parts 1, 4, 2 and build 37; without a dash the build stays 0. Empty text
// still yields one part, 0.
VersionNumbers ReadVersion(const QString &text)
{
    VersionNumbers v;
    const int dash = text.indexOf(QLatin1Char('-'));
    const QString numbers = dash < 0 ? text : text.left(dash);
    for (const QString &part : numbers.split(QLatin1Char('.')))
        v.parts << part.toLongLong(); // not a number: 0
    if (dash >= 0)
        v.build = text.mid(dash + 1).toLongLong();
    return v;
}

// A JSON object with "code" the number 200 (the digits as a string are not).
bool ValidReply(const QByteArray &body, QJsonObject &data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning() << "update reply is not a JSON object:" << error.errorString();
        return false;
    }
    const QJsonValue code = doc.object().value(QStringLiteral("code"));
    if (!code.isDouble() || code.toDouble() != 200)
        return false;
    // Missing or non-object "data" becomes an empty object, and the reply still counts as valid.
    data = doc.object().value(QStringLiteral("data")).toObject();
    return true;
}

QUrl RequestUrl(const QString &base, const QString &pathAndQuery)
{
    // The two are joined as plain text, so `base` has to bring its own closing slash.
    const QUrl url(base + pathAndQuery, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        qWarning() << "update service address refused (only https is asked):" << base;
        return QUrl();
    }
    return url;
}

QString Encoded(const QString &value)
{
    // Encoded text is pure ASCII, so Latin-1 loses nothing. An "&" becomes "%26" and cannot start
    // another parameter.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

bool compare(const QString &candidate, const QString &current)
{
    const VersionNumbers a = ReadVersion(candidate), b = ReadVersion(current);
    const int n = std::max(a.parts.size(), b.parts.size());
    for (int i = 0; i < n; ++i) {
        // value() answers 0 past the end, so "1.2" equals "1.2.0". Parts compare as numbers:
        // "1.10" is newer than "1.9".
        const qlonglong x = a.parts.value(i), y = b.parts.value(i);
        if (x != y)
            return x > y;
    }
    // Reached only when all parts are equal; identical versions give false.
    return a.build > b.build;
}

UpdateServiceAddresses UpdateServiceAddresses::fromFlags(const QVariantMap &guideFlags)
{
    // Trimmed so that a value of blanks counts as unset.
    const auto value = [&](const char *key) { return guideFlags.value(QLatin1String(key)).toString().trimmed(); };
    // Must follow the order of the struct's fields: all are strings, so a swap would still
    // compile.
    return {value("UpdateServiceUrl"), value("UpdateServiceTestUrl"), value("UpdateServiceRegionalUrl"),
            value("UpdateServiceRegionalTestUrl")};
}

QString ChooseServiceUrl(const UpdateServiceAddresses &addresses, const QString &mode, const QString &language)
{
    const bool test = mode == QLatin1String("Test");
    // There is no fallback: an unset regional address stays empty even when the general one is
    // set.
    if (language == QLatin1String("ChineseSimplified"))
        return test ? addresses.regionalTest : addresses.regionalRelease;
    return test ? addresses.test : addresses.release;
}

QUrl DriverRequestUrl(const QString &base, const QString &language)
{
    return RequestUrl(base, QStringLiteral("getLatestDriver?system_sign=Mac&language=") + Encoded(language));
}

QUrl FirmwareRequestUrl(const QString &base, const QString &projectSign)
{
    return RequestUrl(base, QStringLiteral("getLatestFirmware?project_sign=") + Encoded(projectSign));
}

bool ParseUpdateReply(const QByteArray &body, const char *field, QString &latest)
{
    QJsonObject data;
    if (!ValidReply(body, data))
        return false;
    latest = data.value(QLatin1String(field)).toString();
    return true;
}

int FirmwareNumber(const QString &text)
{
    // For "V1.0(12)" start is 5 and end 7, which leaves "12". Without "(" start is 0; without ")"
    // end is -1 and the answer 0.
    const int start = text.indexOf(QLatin1Char('(')) + 1;
    const int end = text.indexOf(QLatin1Char(')'));
    return end > start ? text.mid(start, end - start).toInt() : 0;
}

} // namespace quill
