#include "platform/ConnectorNames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace quill::platform {

namespace {

// An EDID is at most 256 blocks of 128 bytes; the name is in the first.
constexpr qint64 kMostEdidBytes = 256 * 128;

} // namespace

QString sysfsRoot()
{
    const QString root = qEnvironmentVariable("QUILLMERE_SYSFS");
    return root.isEmpty() ? QStringLiteral("/sys") : root;
}

QString connectorMonitorName(const QString &sysfs, const QString &connector)
{
    // A connector's name is one word ("DP-1", "HDMI-A-2", "Meta-0"); the
    // card's folder is exactly card<N>-<connector>, so "P-1" is not "DP-1".
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!word.match(connector).hasMatch())
        return QString();
    const QRegularExpression folder(QStringLiteral("^card\\d+-%1$").arg(QRegularExpression::escape(connector)));
    const QDir drm(sysfs + QStringLiteral("/class/drm"));
    for (const QString &entry : drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!folder.match(entry).hasMatch())
            continue;
        QFile edid(drm.filePath(entry) + QStringLiteral("/edid"));
        if (!edid.open(QIODevice::ReadOnly))
            continue;
        const QString name = edidMonitorName(edid.read(kMostEdidBytes));
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

QHash<QString, ConnectorName> connectorNames(const std::vector<DisplayRecord> &displays,
                                             const QList<CompositorOutput> &outputs, const QString &sysfs)
{
    QHash<QString, ConnectorName> names;
    for (const DisplayRecord &d : displays) {
        const QRect bounds(qRound(d.info.x), qRound(d.info.y), qRound(d.info.width), qRound(d.info.height));
        for (const CompositorOutput &o : outputs) {
            if (o.bounds != bounds)
                continue;
            names.insert(d.outputName, {o.name, connectorMonitorName(sysfs, o.name)});
            break;
        }
    }
    return names;
}

} // namespace quill::platform
