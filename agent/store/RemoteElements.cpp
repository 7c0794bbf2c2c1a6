/*
 * Finds a remote's elements in the parsed settings document, and an application's element by its
 * path. The results are QDomElement handles that share the document's nodes, so a change made
 * through one changes the document.
 */
#include "agent/store/RemoteElements.h"
#include "platform/LogCategories.h"

#include <QDebug>
#include <QList>

namespace quill {

RemoteLookup FindRemoteElements(const QDomDocument &document, const QString &key, RemoteElements &out)
{
    // Clears parts left from an earlier lookup, so that both failure returns leave every element
    // null.
    out = RemoteElements();
    QDomElement container = document.documentElement().firstChildElement();
    if (container.isNull())
        return RemoteLookup::NoContainer;
    for (QDomElement e = container.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == key) {
            out.device = e;
            break;
        }
        qCDebug(lcAgent) << e.tagName();
    }
    if (out.device.isNull())
        return RemoteLookup::NoDevice;

    qCDebug(lcAgent) << "find the xml Config:" << out.device.tagName();
    out.remote = out.device.firstChildElement();
    // A child of a null element is null again, so the chain needs no checks: with two children
    // under the remote, only appContainer is null.
    out.defaultProfile = out.remote.firstChildElement();
    out.commonProfile = out.defaultProfile.nextSiblingElement();
    out.appContainer = out.commonProfile.nextSiblingElement();
    return RemoteLookup::Found;
}

QDomElement FirstPathChild(const QDomElement &app)
{
    return app.firstChildElement(QStringLiteral("path"));
}

QDomElement FindAppByPath(const QDomElement &container, const QString &path)
{
    for (QDomElement app = container.firstChildElement(); !app.isNull(); app = app.nextSiblingElement()) {
        // The match is exact, case included; an empty path matches the first child that has no
        // path text.
        if (AppPathOf(app) == path)
            return app;
    }
    return QDomElement();
}

QList<QDomElement> ChildElements(const QDomElement &container)
{
    QList<QDomElement> children;
    for (QDomElement e = container.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        children << e;
    return children;
}

} // namespace quill
