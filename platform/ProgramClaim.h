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
// The file is opened without following a link and used only when it is a
// regular file of this user's. A link standing at its name (only the user's
// own programs can put one in the user's private folder) is replaced by a
// file of the claim's own, and so is a file whose lock a process holds that
// may not hold the claim (when the claim is told which may): otherwise every
// start would find the claim unusable and run beside the others. Whatever
// replaces the file, or takes the lock, does so while holding a lock on the
// folder (flock), and a start checks under it that its open file is still
// the one at the name, so two starts at once never both end up holding.
//
// Tests use it as it is, on a file in a folder of their own.

#include <QString>

#include <functional>

namespace quill::platform {

class ProgramClaim
{
public:
    enum class State {
        Held,        // this process holds the claim
        HeldByOther, // another process holds it: holder() names it
        Unavailable, // the file cannot be used (logged once)
    };
    // Whether the process `pid` (0 when the kernel could not name it) may
    // hold the claim; it may say why not in the log.
    using Rightful = std::function<bool(qint64 pid)>;

    // The claim on the file `path` (see sessionClaimPath); nothing is taken
    // yet. An empty path makes a claim that is never available. Without
    // `rightful`, any holder is one.
    explicit ProgramClaim(const QString &path, Rightful rightful = {});
    ~ProgramClaim();
    ProgramClaim(const ProgramClaim &) = delete;
    ProgramClaim &operator=(const ProgramClaim &) = delete;

    // Takes the claim without waiting when no other process holds it, or
    // when its holder may not hold it (the file is replaced then).
    State tryTake();
    // The process that held the claim when tryTake last found it taken; 0
    // when the kernel could not name it (a process of another pid
    // namespace).
    qint64 holder() const { return m_holder; }
    QString path() const { return m_path; }

private:
    // Opens the file at the path, or keeps the one open when it is still
    // that; replaces a link standing there. Under the folder's lock.
    bool openCurrent();
    // A new file of the claim's own in place of what stands at the path.
    bool replaceFile(const char *why);
    void failOnce(const QString &line);

    QString m_path;
    Rightful m_rightful;
    int m_fd = -1;
    bool m_held = false;
    bool m_failed = false;
    qint64 m_holder = 0;
};

// The claim file of `name` ("launcher") for this session, in runtimeFolder();
// empty when there is no folder to keep it in.
QString sessionClaimPath(const QString &name);

// Whether process `pid` runs this process's own executable.
bool runsOwnExecutable(qint64 pid);

// Who may hold a program's own claim on `path`: a process that runs this
// process's own executable, however it is named. Anything else that holds
// the file (any program of the user's may open it) is said, as not this
// `program` ("launcher"), and gives way: otherwise every start would find
// the claim taken and end, or run beside the others.
ProgramClaim::Rightful runsThisProgram(const QString &program, const QString &path);

} // namespace quill::platform
