#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

namespace quill::test {

// The log lines written while it lives, by any thread; they go on to the
// handler before it. Given a text, it keeps only the lines that hold it (a
// long run that logs much keeps no more than it is asked for). A program's
// worker threads log as the test reads, so every reading is a copy taken
// under the lock the handler writes under.
class CapturedLog
{
public:
    explicit CapturedLog(const QString &onlyHolding = QString())
    {
        QMutexLocker lock(&s_mutex);
        s_log = this;
        s_onlyHolding = onlyHolding;
        s_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            QtMessageHandler previous = nullptr;
            {
                QMutexLocker lock(&s_mutex);
                if (s_log) {
                    if (s_onlyHolding.isEmpty() || text.contains(s_onlyHolding))
                        s_log->m_lines.append(text);
                    if (type != QtDebugMsg && type != QtInfoMsg)
                        s_log->m_warnings.append(text);
                }
                previous = s_previous;
            }
            if (previous)
                previous(type, context, text);
        });
    }
    ~CapturedLog()
    {
        QMutexLocker lock(&s_mutex);
        qInstallMessageHandler(s_previous);
        s_log = nullptr;
    }
    CapturedLog(const CapturedLog &) = delete;
    CapturedLog &operator=(const CapturedLog &) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&s_mutex);
        return m_lines;
    }
    // The warnings and errors among them: what a user's log shows.
    QStringList warnings() const
    {
        QMutexLocker lock(&s_mutex);
        return m_warnings;
    }
    QStringList matching(const QString &part) const { return lines().filter(part); }

private:
    QStringList m_lines;
    QStringList m_warnings;

    static inline QMutex s_mutex;
    static inline CapturedLog *s_log = nullptr;
    static inline QString s_onlyHolding;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace quill::test
