#pragma once
// The update service's addresses, requests and replies as plain functions:
// the window sends and receives, these decide.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace quill {

// True when `candidate` names a newer version than `current`. Both read as
// numbers in order (major, minor, patch, further parts), then the build number
// after "-"; a missing number counts as 0 and a part that is not a number as 0.
bool compare(const QString &candidate, const QString &current);

// The four base addresses of the update service, each ending in "/api/". They
// are keys of the guide's flag file; no host is asked unless one is set there,
// so a missing or empty key leaves its address empty.
struct UpdateServiceAddresses
{
    QString release, test, regionalRelease, regionalTest;
    static UpdateServiceAddresses fromFlags(const QVariantMap &guideFlags);
};

// The base address for a run: the test ones when `mode` is exactly "Test",
// the regional ones when `language` is exactly "ChineseSimplified".
QString ChooseServiceUrl(const UpdateServiceAddresses &addresses, const QString &mode, const QString &language);

// The request addresses; empty (and a log line) unless `base` is an https
// address with a host. Query values are percent-encoded.
QUrl DriverRequestUrl(const QString &base, const QString &language);
QUrl FirmwareRequestUrl(const QString &base, const QString &projectSign);

// The largest reply body read; a longer one is ignored.
constexpr qint64 kMaxUpdateReplyBytes = 64 * 1024;

// A reply body: true only for a JSON object whose "code" is the number 200;
// `latest` then holds data's `field`, empty when absent: "latest-version" in
// the driver reply, "latest_version" in the firmware reply. Nothing else of
// the reply ("download-url" included) is used.
constexpr char kDriverLatestField[] = "latest-version";
constexpr char kFirmwareLatestField[] = "latest_version";
bool ParseUpdateReply(const QByteArray &body, const char *field, QString &latest);

// The firmware number of a text like "V1.0(12)": the text between the first
// "(" (or the start) and the first ")"; 0 when empty or not a whole number.
int FirmwareNumber(const QString &text);

} // namespace quill
