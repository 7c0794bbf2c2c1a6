#pragma once
// The settings-transfer files without windows: the FileNotes element that
// every exported file carries, the whole-settings file written from
// config.xml, the checks an imported whole-settings file passes before it
// replaces config.xml, and the names a file proposes.

#include "agent/store/SettingsXml.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>

namespace quill {

// What an exported file records about where and when it was made.
struct FileNotesValues
{
    QString date;          // yyyy-MM-dd
    QString os;            // "Mac": files travel between installations
    QString language;      // base name of the interface language
    QString keyboard;      // decimal keyboard layout index
    QString driverVersion;
    QString appRename;     // remote application files only
    QString appTureName;   // remote application files only
    QString notes;
};

// AppRename and AppTureName from the created-in name (file name, or display
// name with the file name in parentheses, or "Other") and the row's text.
void SplitCreatedInName(const QString &createdIn, const QString &appName, QString &appRename, QString &appTureName);

// Puts a value's text into an element: empty removes its first child.
void SetNodeText(QDomDocument &document, QDomNode node, const QString &text);

// A new FileNotes element, last child of `parent`; the two application rows
// only when `allSettings` is false.
void AppendFileNotes(QDomDocument &document, QDomElement &parent, const FileNotesValues &values, bool allSettings);

// Renews every FileNotes child of the root in place by position, or appends
// one when there is none.
void RenewOrAddFileNotes(QDomDocument &document, const FileNotesValues &values);

// Results of writing an export file.
enum class ExportResult
{
    Written,
    SourceFailed, // config.xml could not be read ("Error.201")
    NotesFailed,  // the notes could not be put into it ("Error.202")
    WriteFailed,  // the target could not be written ("Error.201")
};

// The whole-settings file: config.xml with its FileNotes, written once and
// atomically; an existing target is replaced only by a finished file.
ExportResult WriteWholeSettingsFile(const QString &configPath, const QString &target, const FileNotesValues &values);

// Bytes written atomically: beside the target, renamed over it when whole.
bool CommitBytes(const QString &target, const QByteArray &bytes);

// A proposed file name: "/" and control characters become "_", so the
// proposal stays in its start folder.
QString SafeFileName(const QString &name);

// Why a whole-settings file cannot replace config.xml; empty when it can.
// The file is loaded by the store's own reader; `bytes` receives what it
// loaded, in the store's text, with at most the store's bound of
// applications (`leftOut` receives how many were left out).
QString CheckWholeSettingsFile(const QString &path, QByteArray &bytes, int *leftOut = nullptr);


} // namespace quill
