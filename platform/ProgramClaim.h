#pragma once
// One program of a kind per login session. The first start takes the claim
// at once and keeps it while it runs; the kernel gives it up when the
// process ends, however it ends, so no stale claim outlives a crash. It is a
// record lock (fcntl F_SETLK) on a file in the user's runtime folder: a
// later start that finds it taken learns from the kernel which process holds
// it (F_GETLK), and reaches that process by its pid on the session bus
// (com.quillmere.pid<PID>), as every program of ours is reached. A session
// is the processes that share one session bus, as for the process list, so
// the file is named after the bus: another login, or a test's private bus,
// has a claim of its own.
//
// Tests use it as it is, on a file in a folder of their own.

#include <QString>

namespace quill::platform {

class ProgramClaim
{
public:
    enum class State {
        Held,        // this process holds the claim
        HeldByOther, // another process holds it: holder() names it
        Unavailable, // the file cannot be used (logged once)
    };

    // The claim on the file `path` (see sessionClaimPath); nothing is taken
    // yet. An empty path makes a claim that is never available.
    explicit ProgramClaim(const QString &path);
    ~ProgramClaim();
    ProgramClaim(const ProgramClaim &) = delete;
    ProgramClaim &operator=(const ProgramClaim &) = delete;

    // Takes the claim without waiting when no other process holds it.
    State tryTake();
    // The process that held the claim when tryTake last found it taken; 0
    // when the kernel could not name it (a process of another pid
    // namespace).
    qint64 holder() const { return m_holder; }
    QString path() const { return m_path; }

private:
    bool open();

    QString m_path;
    int m_fd = -1;
    bool m_held = false;
    bool m_failed = false;
    qint64 m_holder = 0;
};

// The claim file of `name` ("launcher") for this session, in runtimeFolder();
// empty when there is no folder to keep it in.
QString sessionClaimPath(const QString &name);

} // namespace quill::platform
