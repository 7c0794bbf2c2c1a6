// The application list (AppList) and the applications' display names and
// notes (AppListNotes) at the root of config.xml, mirrored in
// CGlobalData::g_Applist and CGlobalData::EditAppMap.

#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "agent/store/XMLValues.h"
#include "platform/LogCategories.h"

#include <QDebug>
#include <QSet>

namespace quill {

using xmlvalue::kPath;

namespace {

// Each load reads the config document afresh and fills the in-memory copy from it; each save reads
// the document again, changes just its own elements in place and hands the result to
// WriteConfigDocument with the bytes it started from. Other parts of the settings thus pass
// through a save as they were read. LoadApplist should succeed before SaveApplist runs, because
// m_AppListLoaded decides whether a save may remove stored paths. The notes are matched by
// application path instead, with a bStored mark kept in the shared map.
const QString kAppList = QStringLiteral("AppList");
const QString kAppListNotes = QStringLiteral("AppListNotes");

// The returned elements are handles on the document's own nodes, so a change made through them
// changes the document. Text and comment nodes convert to a null element with an empty tag name
// and so do not match.
QList<QDomElement> rootChildren(const QDomDocument &document, const QString &tag)
{
    QList<QDomElement> found;
    QDomElement root = document.documentElement();
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.toElement().tagName() == tag)
            found << n.toElement();
    }
    return found;
}

} // namespace

// The nodes are passed by value but share their data with the caller's, so the edit lands in the
// caller's document. An empty value leaves the element with no children at all.
void XMLHelp::SetTextValue(QDomDocument document, QDomNode element, const QVariant &value)
{
    if (element.isNull())
        return;
    const QString text = value.toString();
    const QDomNode first = element.firstChild();
    // A lone text node is rewritten in place. An element without children yields a null first node
    // here, fails the test and gets a new text node at the end.
    if (!text.isEmpty() && first.nodeType() == QDomNode::TextNode && first.nextSibling().isNull()) {
        element.firstChild().setNodeValue(text);
        return;
    }
    // Anything else the element holds goes, so that the value is all it
    // holds. A CDATA section in particular: written as it stands it would
    // end at a "]]>" in the value and leave a file that no longer parses.
    bool markup = false;
    while (element.hasChildNodes()) {
        const QDomNode::NodeType type = element.firstChild().nodeType();
        markup = markup || (type != QDomNode::TextNode && type != QDomNode::CDATASectionNode);
        element.removeChild(element.firstChild());
    }
    if (markup)
        qWarning() << "element" << element.nodeName() << "held markup instead of text; replaced by its value";
    if (!text.isEmpty())
        element.appendChild(document.createTextNode(text));
}

bool XMLHelp::LoadApplist()
{
    return Guarded("loading the application list", [this] { return ReadApplist(); });
}

// The list is built locally and assigned only after the document was read. A document without an
// AppList element still counts as loaded and leaves the list empty.
bool XMLHelp::ReadApplist()
{
    QDomDocument document;
    if (!ReadConfigDocument(document, nullptr)) {
        // The list in memory says which application profiles to keep; it
        // stays as it was rather than losing every profile at the next save.
        qWarning() << "application list not loaded; keeping the" << CGlobalData::g_Applist.size() << "entries held";
        return false;
    }

    QStringList list;
    for (const QDomElement &appList : rootChildren(document, kAppList)) {
        for (QDomNode n = appList.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (n.toElement().tagName() == kPath)
                list << n.toElement().text();
        }
    }
    CGlobalData::g_Applist = list;
    m_AppListLoaded = true;
    return true;
}

// After a successful load the stored children are matched to the list by position, not by path.
// Before one, paths are only added.
bool XMLHelp::SaveApplist()
{
    QDomDocument document;
    QByteArray original;
    if (!ReadConfigDocument(document, &original))
        return false;

    QList<QDomElement> appLists = rootChildren(document, kAppList);
    if (appLists.isEmpty()) {
        // Without the element the list would silently not be stored.
        QDomElement appList = document.createElement(kAppList);
        QDomElement root = document.documentElement();
        QList<QDomElement> notes = rootChildren(document, kAppListNotes);
        if (notes.isEmpty())
            root.appendChild(appList);
        else
            root.insertBefore(appList, notes.first());
        // The new element joins the loop below with no children, so the whole list is appended to
        // it.
        appLists << appList;
    }

    const QStringList &list = CGlobalData::g_Applist;
    const int m = list.size();
    for (QDomElement &appList : appLists) {
        QDomNodeList children = appList.childNodes();
        const int n = children.count();
        qCDebug(lcAgent) << "APPS Num:" << n << m;

        if (!m_AppListLoaded) {
            // The stored list was never read: add what is new, remove nothing.
            QSet<QString> stored;
            // The texts are collected first so that a path already in the file is not added twice.
            // Inserting each added path as well covers a path that the list itself holds twice.
            for (int k = 0; k < n; ++k)
                stored.insert(children.at(k).toElement().text());
            for (const QString &path : list) {
                if (stored.contains(path))
                    continue;
                QDomElement e = document.createElement(kPath);
                SetTextValue(document, e, path);
                appList.appendChild(e);
                stored.insert(path);
            }
            continue;
        }

        // The child list is live and shrinks with each removal, so surplus entries go from the
        // end, where the remaining indexes stay valid. With 5 stored and 3 listed, children 4 and
        // 3 are removed and 0 to 2 rewritten; with 2 stored and 4 listed, nothing is removed, 0
        // and 1 are rewritten and two are appended.
        for (int k = n - 1; k >= m; --k)
            appList.removeChild(children.at(k));
        for (int k = 0; k < m; ++k) {
            if (k < n) {
                SetTextValue(document, children.at(k), list.at(k));
            } else {
                QDomElement e = document.createElement(kPath);
                SetTextValue(document, e, list.at(k));
                appList.appendChild(e);
            }
        }
    }
    return WriteConfigDocument(document, original);
}

bool XMLHelp::LoadEditApplist()
{
    return Guarded("loading the application notes", [this] { return ReadEditApplist(); });
}

bool XMLHelp::ReadEditApplist()
{
    QDomDocument document;
    if (!ReadConfigDocument(document, nullptr))
        return false;

    for (const QDomElement &notes : rootChildren(document, kAppListNotes)) {
        for (QDomNode n = notes.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (n.toElement().tagName() != kPath)
                continue;
            // By position, whatever the tags.
            QDomNode keyNode = n.firstChild();
            QDomNode nameNode = keyNode.nextSibling();
            QDomNode notesNode = nameNode.nextSibling();
            const QString key = keyNode.toElement().text();
            const QString name = nameNode.toElement().text();
            const QString text = notesNode.toElement().text();
            qCDebug(lcAgent) << "1:" << key;
            qCDebug(lcAgent) << "2:" << name;
            qCDebug(lcAgent) << "3:" << text;
            // Inserting replaces the value of a key already present, so the later of two entries
            // with one path wins. The map is not cleared first: keys the file does not name stay
            // in it.
            CGlobalData::EditAppMap.insert(key, tagEditAppNode{name, text, 0});
        }
    }
    return true;
}

bool XMLHelp::SaveEditAppList()
{
    QDomDocument document;
    QByteArray original;
    if (!ReadConfigDocument(document, &original))
        return false;

    // This is a reference, so the bStored marks set below stay in the shared map after the save.
    QMap<QString, tagEditAppNode> &map = CGlobalData::EditAppMap;
    // The order AppPath, Name, Notes matters: ReadEditApplist and the update below find these
    // three by position and not by tag.
    auto appendEntry = [&](QDomElement &parent, const QString &key, const tagEditAppNode &node) {
        QDomElement entry = document.createElement(kPath);
        QDomElement appPath = document.createElement(QStringLiteral("AppPath"));
        QDomElement name = document.createElement(QStringLiteral("Name"));
        QDomElement notes = document.createElement(QStringLiteral("Notes"));
        SetTextValue(document, appPath, key);
        SetTextValue(document, name, node.Name);
        SetTextValue(document, notes, node.Notes);
        entry.appendChild(appPath);
        entry.appendChild(name);
        entry.appendChild(notes);
        parent.appendChild(entry);
    };

    QList<QDomElement> noteLists = rootChildren(document, kAppListNotes);
    for (QDomElement &noteList : noteLists) {
        qCDebug(lcAgent) << "APPS Num:" << noteList.childNodes().count() << map.size();

        QDomNode child = noteList.firstChild();
        while (!child.isNull()) {
            // The next sibling is taken before the child may be removed, since a removed node no
            // longer leads to its old neighbours.
            QDomNode next = child.nextSibling();
            const QString key = child.firstChild().toElement().text();
            auto it = map.find(key);
            if (it == map.end()) {
                // An entry whose path has left the map was deleted in memory, so it leaves the
                // file too.
                noteList.removeChild(child);
            } else {
                QDomNode nameNode = child.firstChild().nextSibling();
                QDomNode notesNode = nameNode.nextSibling();
                if (!nameNode.isNull())
                    SetTextValue(document, nameNode, it->Name);
                if (!notesNode.isNull())
                    SetTextValue(document, notesNode, it->Notes);
                it->bStored = 1;
            }
            child = next;
        }

        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // A mark still at 0 means that no stored entry has been matched to this one, so it
            // needs an element of its own.
            if (it->bStored == 0)
                appendEntry(noteList, it.key(), it.value());
        }
    }

    // With no AppListNotes element the loop above did not run. The new one takes every entry
    // whatever its mark, because an entry marked by an earlier save has no element here either.
    if (noteLists.isEmpty()) {
        QDomElement noteList = document.createElement(kAppListNotes);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            appendEntry(noteList, it.key(), it.value());
        document.documentElement().appendChild(noteList);
    }

    return WriteConfigDocument(document, original);
}

} // namespace quill
