#pragma once
// The simulator's script: one command per line, turned into steps.

#include <QByteArray>
#include <QString>
#include <vector>

namespace quill::tools {

struct ScriptStep {
    enum Kind { Report, Sleep, WaitHost, WaitOutput, Unplug, PlugIn, Quit };
    Kind kind = Report;
    QByteArray bytes; // the report, or the output prefix waited for
    int ms = 0;
    QString text; // the line, for messages
};

// Appends the steps of one script line; `reportLength` is the length of the
// reports the device sends. False, with `error` set, for a line that is not a
// command.
bool parseScriptLine(const QString &line, int reportLength, std::vector<ScriptStep> &out, QString &error);

// The text printed by --help.
QString scriptHelp();

} // namespace quill::tools
