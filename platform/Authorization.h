#pragma once
// Administrator rights for a few requests (Authorization Services of the
// design). As root the requests are answered in this process; otherwise a
// second copy of the program is started once through pkexec, by argument
// vector, and answers them: it writes "ready" when it runs, then reads one
// request per line on its standard input and writes one answer line for
// each (serveElevated). A refused prompt ends it without "ready".

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

namespace quill::platform {

class Authorization
{
public:
    // Answers one request line (without its line end) with one answer line.
    using Handler = std::function<QByteArray(const QByteArray &request)>;

    virtual ~Authorization() = default;
    // Obtains the rights: `handler` answers in this process when it already
    // has them; otherwise `program` with `arguments` is started elevated and
    // must serve the same handler. False when the rights were refused.
    virtual bool obtain(const QString &program, const QStringList &arguments, Handler handler) = 0;
    // One request under the rights; empty when they were not obtained or
    // the elevated process is gone.
    virtual QByteArray request(const QByteArray &line) = 0;
    // Gives the rights up (the elevated process ends).
    virtual void release() = 0;
    // Why the last obtain was refused, as pkexec says it: 126 the prompt was
    // cancelled, 127 no authentication agent could ask or this user may not
    // act as an administrator; -1 when pkexec could not run; 0 after a grant.
    virtual int refusal() const = 0;
    // What pkexec wrote to its standard error when it refused; empty after
    // a grant.
    virtual QByteArray refusalMessage() const = 0;
    // Runs `program` with `arguments` (an argument vector, no shell) as root
    // and waits for its end: through pkexec, which asks for the rights, or
    // directly when this process has them. Its exit code; -1 when it could
    // not run, 126 when the prompt was cancelled, 127 when no one could be
    // asked or the user may not have the rights. What it (or pkexec) wrote to
    // its standard error goes to `errors` (when given) and on to ours.
    virtual int runElevated(const QString &program, const QStringList &arguments, QByteArray *errors) = 0;
};

class SystemAuthorization final : public Authorization
{
public:
    SystemAuthorization();
    ~SystemAuthorization() override;
    bool obtain(const QString &program, const QStringList &arguments, Handler handler) override;
    QByteArray request(const QByteArray &line) override;
    void release() override;
    int refusal() const override { return m_refusal; }
    QByteArray refusalMessage() const override { return m_refusalMessage; }
    int runElevated(const QString &program, const QStringList &arguments, QByteArray *errors) override;

    // Whether this process has the rights already (it runs as root).
    bool asRoot;

private:
    int m_refusal = 0;
    QByteArray m_refusalMessage;
    Handler m_inProcess;
    QProcess *m_elevated = nullptr;
};

// Grants or refuses as a test says; a granted one answers with the handler
// in this process, with the test's own rights.
class TestAuthorization final : public Authorization
{
public:
    bool obtain(const QString &program, const QStringList &arguments, Handler handler) override;
    QByteArray request(const QByteArray &line) override;
    void release() override;
    int refusal() const override { return grant ? 0 : refusalCode; }
    QByteArray refusalMessage() const override { return grant ? QByteArray() : refusalText; }
    // Records the command; answers `elevatedExitCode` with `elevatedErrors`,
    // or `refusalCode` with `refusalText` when not granted.
    int runElevated(const QString &program, const QStringList &arguments, QByteArray *errors) override;

    bool grant = true;
    int refusalCode = 126;
    QByteArray refusalText;
    int elevatedExitCode = 0;
    QByteArray elevatedErrors;
    QList<QStringList> elevatedCommands; // program first
    int obtained = 0;
    std::function<void(const QByteArray &request)> beforeEach; // called before each request is answered
    QList<QByteArray> requests;
    bool released = false;

private:
    Handler m_handler;
};

Authorization &authorization();
void setAuthorization(Authorization *service); // nullptr restores the system one

// The elevated side: "ready", then one answer line for each request line
// until the end of standard input. Returns the exit code.
int serveElevated(const Authorization::Handler &handler);

} // namespace quill::platform
