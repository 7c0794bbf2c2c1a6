#pragma once

#include <QStringList>
#include <QtGlobal>

namespace quill::test {

// The log lines written while it lives; they go on to the handler before it.
// Given a text, it keeps only the lines that hold it (a long run that logs
// much keeps no more than it is asked for).
class CapturedLog
{
public:
    explicit CapturedLog(const QString &onlyHolding = QString())
    {
        s_lines = &lines;
        s_warnings = &warnings;
        s_onlyHolding = onlyHolding;
        s_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (s_onlyHolding.isEmpty() || text.contains(s_onlyHolding))
                s_lines->append(text);
            if (type != QtDebugMsg && type != QtInfoMsg)
                s_warnings->append(text);
            if (s_previous)
                s_previous(type, context, text);
        });
    }
    ~CapturedLog()
    {
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
        s_warnings = nullptr;
    }
    CapturedLog(const CapturedLog &) = delete;
    CapturedLog &operator=(const CapturedLog &) = delete;

    QStringList matching(const QString &part) const { return lines.filter(part); }

    QStringList lines;
    // The warnings and errors among them: what a user's log shows.
    QStringList warnings;

private:
    static inline QStringList *s_lines = nullptr;
    static inline QStringList *s_warnings = nullptr;
    static inline QString s_onlyHolding;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace quill::test
