#pragma once
// The settings-transfer files as files: the FileNotes element that every
// exported file carries, the whole-settings file written from config.xml
// (the backup an import offers is one too), and the checks an imported
// whole-settings file passes before the store puts it in place of config.xml
// (XMLHelp::ImportWholeSettings). The dialogs that ask for these files stand
// in agent/pages/profiles.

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

// Puts a value's text into an element: empty removes its first child.
void SetNodeText(QDomDocument &document, QDomNode node, const QString &text);

// A new FileNotes element, last child of `parent`; the two application rows
// only when `allSettings` is false.
void AppendFileNotes(QDomDocument &document, QDomElement &parent, const FileNotesValues &values, bool allSettings);

// Renews every FileNotes child of the root in place by position, or appends
// one when there is none.
void RenewOrAddFileNotes(QDomDocument &document, const FileNotesValues &values);

// The notes of a transfer file as the store's reader loads it: each value
// from the last FileNotes row of its name, empty when no row names it. False
// with a log line, `values` untouched, when the file cannot be loaded.
bool ReadFileNotes(const QString &path, FileNotesValues &values);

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

// Why a whole-settings file cannot replace config.xml; empty when it can.
// The file is loaded by the store's own reader; `bytes` receives what it
// loaded, in the store's text, with at most the store's bound of
// applications (`leftOut` receives how many were left out).
QString CheckWholeSettingsFile(const QString &path, QByteArray &bytes, int *leftOut = nullptr);

} // namespace quill
