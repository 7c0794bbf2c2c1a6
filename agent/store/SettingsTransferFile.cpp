/*
 * Carries settings between config.xml and transfer files, and writes and reads the notes that
 * travel with them. An export parses the source, renews its notes in memory and only then commits
 * the target. An import check loads the file, looks at its first element, trims its applications
 * and renders the result for the store to put in place. Notes are written by position but read by
 * tag name, so the order of the rows matters to the writers alone.
 */
#include "agent/store/SettingsTransferFile.h"

#include "agent/store/AppPathBound.h"
#include "agent/store/SettingsXml.h"
#include "agent/store/XMLValues.h"

#include <QFile>
#include <QtDebug>

namespace quill {

namespace {

// AppendFileNotes and ReadFileNotes pair this table by index with their own arrays of values. A
// tag added or moved here needs the same change in both, and in their bound of 8. Indexes 5 and 6
// are the application rows.
const char *const kNoteTags[] = {"DataCreated", "OS", "LanguageSource", "KeyboardSource", "DriverVersion",
                                 "AppRename", "AppTureName", "Notes"};

} // namespace

// `node` is passed by value, but a QDomNode is a handle to shared data, so the change reaches the
// caller's document. Only the first child is touched; further children stay.
void SetNodeText(QDomDocument &document, QDomNode node, const QString &text)
{
    if (text.isEmpty()) {
        if (!node.firstChild().isNull())
            node.removeChild(node.firstChild());
    } else if (node.firstChild().isNull()) {
        node.appendChild(document.createTextNode(text));
    } else {
        node.firstChild().setNodeValue(text);
    }
}

void AppendFileNotes(QDomDocument &document, QDomElement &parent, const FileNotesValues &v, bool allSettings)
{
    const QString texts[] = {v.date, v.os, v.language, v.keyboard, v.driverVersion, v.appRename, v.appTureName, v.notes};
    QDomElement notes = document.createElement(QStringLiteral("FileNotes"));
    for (int i = 0; i < 8; ++i) {
        // Leaving out 5 and 6 gives six rows, with Notes in sixth place. RenewOrAddFileNotes
        // counts on exactly this order when it later renews them.
        if (allSettings && (i == 5 || i == 6))
            continue;
        QDomElement child = document.createElement(QString::fromLatin1(kNoteTags[i]));
        SetNodeText(document, child, texts[i]);
        notes.appendChild(child);
    }
    parent.appendChild(notes);
}

void RenewOrAddFileNotes(QDomDocument &document, const FileNotesValues &v)
{
    QDomElement root = document.documentElement();
    // The six-row order that AppendFileNotes writes with `allSettings` set: the notes text has
    // index 5 here, but 7 in kNoteTags.
    const QString byPosition[] = {v.date, v.os, v.language, v.keyboard, v.driverVersion, v.notes};
    bool found = false;
    for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement() || child.toElement().tagName() != QLatin1String("FileNotes"))
            continue;
        found = true;
        // Renewed by position, whatever the children are called.
        QDomNodeList rows = child.childNodes();
        // The shorter of the two counts ends the loop: an element with four rows gets the first
        // four values and no new rows, and rows past the sixth keep their text.
        for (int i = 0; i < 6 && i < rows.size(); ++i)
            SetNodeText(document, rows.at(i), byPosition[i]);
    }
    if (!found)
        AppendFileNotes(document, root, v, true);
}

bool ReadFileNotes(const QString &path, FileNotesValues &values)
{
    QDomDocument document;
    XmlReadError error;
    if (!ReadSettingsXmlFile(path, document, &error)) {
        qWarning() << "parse file failed at line" << error.line << ",column" << error.column << "," << error.message;
        return false;
    }
    // Collected in a fresh record and assigned once at the end, so a name without a row comes out
    // empty instead of keeping what the caller's record held.
    FileNotesValues read;
    QString *const fields[] = {&read.date,          &read.os,        &read.language,    &read.keyboard,
                               &read.driverVersion, &read.appRename, &read.appTureName, &read.notes};
    const QDomElement root = document.documentElement();
    for (QDomElement notes = root.firstChildElement(QStringLiteral("FileNotes")); !notes.isNull();
         notes = notes.nextSiblingElement(QStringLiteral("FileNotes"))) {
        for (QDomElement child = notes.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            for (int i = 0; i < 8; ++i) {
                // A tag that is not in the table matches nothing and is passed over, so unknown
                // rows do no harm to the others.
                if (child.tagName() == QLatin1String(kNoteTags[i])) {
                    *fields[i] = child.text();
                    break;
                }
            }
        }
    }
    values = read;
    return true;
}

ExportResult WriteWholeSettingsFile(const QString &configPath, const QString &target, const FileNotesValues &values)
{
    if (target.isEmpty()) {
        qWarning() << "Filename is Null";
        return ExportResult::WriteFailed;
    }
    QFile source(configPath);
    if (!source.open(QIODevice::ReadOnly)) {
        qWarning() << "open file" << configPath << "failed, error:" << source.errorString();
        return ExportResult::SourceFailed;
    }
    const QByteArray bytes = source.readAll();
    source.close();
    QDomDocument document;
    XmlReadError error;
    // The source has been read by now, so a document that does not parse counts as a failure of
    // the notes. The target has not been touched yet.
    if (!ParseSettingsXml(bytes, document, &error)) {
        qWarning() << "parse file failed at line" << error.line << ",column" << error.column << "," << error.message;
        return ExportResult::NotesFailed;
    }
    RenewOrAddFileNotes(document, values);
    // toByteArray writes in the encoding the declaration names (UTF-8
    // without one) and keeps the declaration itself.
    return CommitSettingsFile(target, document.toByteArray(2)) ? ExportResult::Written : ExportResult::WriteFailed;
}

QString CheckWholeSettingsFile(const QString &path, QByteArray &bytes, int *leftOut)
{
    // The store's own reader: what it cannot load never replaces config.xml.
    QDomDocument document;
    XmlReadError error;
    if (!ReadSettingsXmlFile(path, document, &error))
        return QStringLiteral("%1 cannot be loaded at line %2, column %3: %4")
            .arg(path)
            .arg(error.line)
            .arg(error.column)
            .arg(error.message);
    // XMLHelp::LoadDevice takes the root's first child element as the container of devices without
    // checking its name, so a Devices element further down would not be found. Comments or text
    // ahead of it do not count, since only elements are looked at.
    const QDomElement first = document.documentElement().firstChildElement();
    if (first.isNull() || first.tagName() != QLatin1String("Devices"))
        return QStringLiteral("%1 has no devices element first under its root").arg(path);
    // Trimmed before the text is rendered below, so `bytes` no longer holds the applications left
    // out. Both outputs are set only from here on: a refused file leaves them as they were.
    const int dropped = LimitApplications(document);
    if (leftOut)
        *leftOut = dropped;
    if (dropped > 0)
        qWarning() << path << "lists more than" << kMaxAppPaths << "applications;" << dropped << "are left out";
    // Written as the store writes, from what it loaded.
    bytes = xmlvalue::documentText(document);
    return QString();
}

} // namespace quill
