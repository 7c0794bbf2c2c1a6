#include "platform/ConnectorNames.h"

#include "common/DeviceTable.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace quill::platform {

namespace {

// An EDID is at most 256 blocks of 128 bytes; the name is in the first.
constexpr qint64 kMostEdidBytes = 256 * 128;

QRect boundsOf(const DisplayRecord &d)
{
    return QRect(qRound(d.info.x), qRound(d.info.y), qRound(d.info.width), qRound(d.info.height));
}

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
    std::vector<bool> grouped(displays.size(), false);
    for (size_t i = 0; i < displays.size(); ++i) {
        if (grouped[i])
            continue;
        // Outputs at one place with one size show one picture (mirrored
        // monitors), and the compositor has as many connectors there: each
        // output takes one of its own, so that no monitor is lost, and the
        // first in the layout (the one a program walking the displays finds
        // first) a pen display's, whose screen the programs look for by name.
        const QRect bounds = boundsOf(displays[i]);
        std::vector<size_t> here;
        for (size_t j = i; j < displays.size(); ++j) {
            if (!grouped[j] && boundsOf(displays[j]) == bounds) {
                here.push_back(j);
                grouped[j] = true;
            }
        }
        QList<ConnectorName> connectors;
        for (const CompositorOutput &o : outputs) {
            if (o.bounds != bounds)
                continue;
            for (const QString &connector : QStringList(o.name) + o.mirrors) {
                if (std::none_of(connectors.begin(), connectors.end(),
                                 [&](const ConnectorName &c) { return c.connector == connector; }))
                    connectors.append({connector, connectorMonitorName(sysfs, connector)});
            }
        }
        if (connectors.isEmpty())
            continue;
        std::stable_partition(connectors.begin(), connectors.end(),
                              [](const ConnectorName &c) { return isPenDisplayMonitorName(c.monitorName); });
        for (size_t k = 0; k < here.size(); ++k)
            names.insert(displays[here[k]].outputName, connectors[int(std::min(k, size_t(connectors.size() - 1)))]);
    }
    return names;
}

} // namespace quill::platform
