/*
 * Carries out privileged work as a conversation of one request line and one answer line. A process
 * that is root already calls the handler directly; otherwise pkexec starts an elevated program,
 * which says "ready" and then answers on its standard output what it reads from its standard
 * input. serveElevated() is that program's side of the exchange. obtain() has to succeed before
 * request() gets answers, and release() ends the conversation. The test double records what it is
 * asked and starts no process.
 */
#include "platform/Authorization.h"

#include <QDebug>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

namespace quill::platform {

namespace {
Authorization *g_authorization = nullptr;
}

SystemAuthorization::SystemAuthorization() : asRoot(::geteuid() == 0) {}

SystemAuthorization::~SystemAuthorization()
{
    release();
}

// Ends an earlier grant first, so one conversation at most is open. On the pkexec path `handler`
// is not used: the elevated program has to serve the requests itself.
bool SystemAuthorization::obtain(const QString &program, const QStringList &arguments, Handler handler)
{
    release();
    m_refusal = 0;
    m_refusalMessage.clear();
    if (asRoot) {
        m_inProcess = std::move(handler);
        return true;
    }
    // Stands until success or a real exit code replaces it, so -1 means that no exit code was
    // obtained.
    m_refusal = -1;
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty()) {
        qWarning("Authorization: pkexec is not installed");
        return false;
    }
    auto *process = new QProcess;
    // Keeps error output out of the lines read as answers, and available as the refusal's message.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setReadChannel(QProcess::StandardOutput);
    process->start(pkexec, QStringList{program} + arguments);
    if (!process->waitForStarted(10000)) {
        qWarning("Authorization: pkexec did not start");
        delete process;
        return false;
    }
    // The user may take a while at the prompt.
    while (!process->canReadLine()) {
        // Waits without a time limit. Loops because data may arrive in pieces, and only a whole
        // line counts.
        if (process->state() == QProcess::NotRunning || !process->waitForReadyRead(-1)) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
            m_refusalMessage = process->readAllStandardError().trimmed();
            qWarning("Authorization: refused (%d)%s%s", process->exitCode(), m_refusalMessage.isEmpty() ? "" : ": ",
                     m_refusalMessage.constData());
            // A killed or crashed process has no meaningful exit code, so the refusal stays -1.
            if (process->exitStatus() == QProcess::NormalExit)
                m_refusal = process->exitCode();
            delete process;
            return false;
        }
    }
    if (process->readLine().trimmed() != "ready") {
        qWarning("Authorization: the elevated program did not say it is ready");
        process->kill();
        process->waitForFinished(5000);
        delete process;
        return false;
    }
    m_elevated = process;
    m_refusal = 0;
    return true;
}

// An empty result may mean no grant, an ended program, 120 seconds of silence or an answer that is
// itself empty. `line` must not contain a newline, which would make it two requests and shift
// every later answer by one.
QByteArray SystemAuthorization::request(const QByteArray &line)
{
    if (m_inProcess)
        return m_inProcess(line);
    if (!m_elevated)
        return QByteArray();
    m_elevated->write(line + '\n');
    m_elevated->waitForBytesWritten(10000);
    while (!m_elevated->canReadLine()) {
        if (m_elevated->state() == QProcess::NotRunning || !m_elevated->waitForReadyRead(120000))
            return QByteArray();
    }
    return m_elevated->readLine().trimmed();
}

void SystemAuthorization::release()
{
    m_inProcess = nullptr;
    if (!m_elevated)
        return;
    // The end of input ends the loop in serveElevated(), so the program can finish by itself
    // before a kill is tried.
    m_elevated->closeWriteChannel();
    if (!m_elevated->waitForFinished(10000)) {
        m_elevated->kill();
        m_elevated->waitForFinished(5000);
    }
    delete m_elevated;
    m_elevated = nullptr;
}

// Output is forwarded as it comes; errors are held back, written to stderr once the program has
// ended, and copied to `errors` if wanted. Returns -1 when the program could not run or crashed.
int SystemAuthorization::runElevated(const QString &program, const QStringList &arguments, QByteArray *errors)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    if (asRoot) {
        process.start(program, arguments);
    } else {
        const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
        if (pkexec.isEmpty()) {
            qWarning("Authorization: pkexec is not installed");
            return -1;
        }
        process.start(pkexec, QStringList{program} + arguments);
    }
    // The user may take a while at the prompt.
    if (!process.waitForStarted(10000) || !process.waitForFinished(-1)) {
        qWarning("Authorization: %s did not run", qUtf8Printable(program));
        return -1;
    }
    const QByteArray said = process.readAllStandardError();
    std::fwrite(said.constData(), 1, size_t(said.size()), stderr);
    if (errors)
        *errors = said;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool TestAuthorization::obtain(const QString &, const QStringList &, Handler handler)
{
    // Refused attempts count too.
    ++obtained;
    if (!grant)
        return false;
    m_handler = std::move(handler);
    released = false;
    return true;
}

QByteArray TestAuthorization::request(const QByteArray &line)
{
    requests << line;
    // Runs before the handler, so a test can change the state that the handler will meet.
    if (beforeEach)
        beforeEach(line);
    return m_handler ? m_handler(line) : QByteArray();
}

void TestAuthorization::release()
{
    m_handler = nullptr;
    released = true;
}

// Runs nothing: the command is recorded, and `grant` picks which prepared code and text come back.
int TestAuthorization::runElevated(const QString &program, const QStringList &arguments, QByteArray *errors)
{
    elevatedCommands << (QStringList{program} + arguments);
    if (errors)
        *errors = grant ? elevatedErrors : refusalText;
    return grant ? elevatedExitCode : refusalCode;
}

Authorization &authorization()
{
    // Destroyed at exit, which releases an elevated program still open.
    static SystemAuthorization system;
    return g_authorization ? *g_authorization : system;
}

void setAuthorization(Authorization *service)
{
    g_authorization = service;
}

int serveElevated(const Authorization::Handler &handler)
{
    // Must match the word obtain() waits for.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        const QByteArray answer = handler(QByteArray::fromStdString(line));
        std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout);
        std::fputc('\n', stdout);
        // Output to a pipe is buffered; without the flush the answer would stay here while the
        // other side waits for it.
        std::fflush(stdout);
    }
    return 0;
}

} // namespace quill::platform
