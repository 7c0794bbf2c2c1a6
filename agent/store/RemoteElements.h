#pragma once
// Where a remote's settings stand in config.xml: the device element named
// by the remote's device key, its remote element ("Remote") and that
// element's three children by position (default profile, common profile,
// application container). Shared by the remote writers and the export.

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace quill {

struct RemoteElements
{
    QDomElement device;
    QDomElement remote;
    QDomElement defaultProfile;
    QDomElement commonProfile;
    QDomElement appContainer;
};

// What a remote writer works on: config.xml as read, the bytes it was read
// from (to tell whether anything changed), and the remote's elements in it.
struct RemoteDocument
{
    QDomDocument document;
    QByteArray original;
    RemoteElements parts;
};

enum class RemoteLookup
{
    NoContainer,  // the root has no child element
    NoDevice,     // no device element carries the key
    Found,
};

// Walks the devices container (the root's first child element) to the
// element whose tag is `key`, logging every tag passed, and takes its parts;
// parts the file lacks are null elements.
RemoteLookup FindRemoteElements(const QDomDocument &document, const QString &key, RemoteElements &out);

// An App element's first "path" child and its text (empty without one).
QDomElement FirstPathChild(const QDomElement &app);
inline QString AppPathOf(const QDomElement &app) { return FirstPathChild(app).text(); }
// The first child of the application container whose path is `path`; null
// when none.
QDomElement FindAppByPath(const QDomElement &container, const QString &path);

// The element children of a container, in document order.
QList<QDomElement> ChildElements(const QDomElement &container);

} // namespace quill
