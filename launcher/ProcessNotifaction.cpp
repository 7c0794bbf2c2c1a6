#include "launcher/ProcessNotifaction.h"

#include "guide/FlagFiles.h"
#include "platform/LogCategories.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Opener.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/ProgramClaim.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <climits>
#include <cstdio>

namespace quill::launcher {

bool g_show_appUI = false;
bool g_hide_appUI = false;

namespace {

const QString kAgentName = QStringLiteral("QuillmereAgent");
const QString kDriverName = QStringLiteral("QuillmereDriver");
const QString kGuideName = QStringLiteral("QuillmereGuide");
const QString kLauncherFragment = QStringLiteral("Quillmere.app/Contents/MacOS/Quillmere");
const QString kShow = QStringLiteral("OnShowTrueQuillmereUI");
const QString kHide = QStringLiteral("OnHideTrueQuillmereUI");

// How long an ended launcher's claim may take to come free.
constexpr int kEndingLauncherMs = 3000;
// Launchers an opening ends for not answering before it gives up on the
// claim (each found holding it after the one before was ended).
constexpr int kMaxReplaced = 3;

// This session's launcher claim, taken by the first start and kept for the
// process's life. Only a launcher of ours keeps it from a start: anything
// else that holds it would make every opening run a launcher of its own.
platform::ProgramClaim &launcherClaim()
{
    static const QString path = platform::sessionClaimPath(QStringLiteral("launcher"));
    static platform::ProgramClaim claim(path, platform::runsThisProgram(QStringLiteral("launcher"), path));
    return claim;
}

bool g_registered = false;
bool g_quitOnce = false;
QList<int> g_notificationIds;
QList<int> g_workspaceIds;

void post(const QString &name)
{
    platform::notificationCenter().post(name, QString());
}

// The fragment at a position after the first character, as an absolute
// path always has its "/" first.
bool isLauncherPath(const QString &path)
{
    return path.indexOf(kLauncherFragment) > 0;
}

} // namespace

QString AgentBundle()
{
    return platform::systemPath(QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app"));
}

bool IsOwnAgent(qint64 pid)
{
    const QString executable = platform::processes().executablePath(pid);
    if (executable.isEmpty())
        return false;
    const QString agent = QFileInfo(platform::bundleExecutable(AgentBundle())).canonicalFilePath();
    return !agent.isEmpty() && executable == agent;
}

ProcessNotifaction::ProcessNotifaction()
{
    if (g_registered || !QCoreApplication::instance())
        return;
    g_registered = true;
    platform::NotificationCenter &center = platform::notificationCenter();
    g_notificationIds << center.addObserver(QStringLiteral("OnQuitQuillmereUI"), QString(),
                                            [](const platform::Notification &n) {
                                                if (IsOwnAgent(n.senderPid))
                                                    OnQuitNotification();
                                                else
                                                    qWarning("OnQuitQuillmereUI from process %lld, not this "
                                                             "installation's agent: ignored",
                                                             n.senderPid);
                                            });
    g_notificationIds << center.addObserver(QStringLiteral("OnOpenQuillmereUI"), QString(),
                                            [](const platform::Notification &) { OnOpenNotification(); });
    platform::Workspace &workspace = platform::workspace();
    g_workspaceIds << workspace.addApplicationObserver(
        platform::WorkspaceEvent::DidActivateApplication,
        [](platform::WorkspaceEvent, const QString &path) { ReceiceApplicationActiveName(path); });
    g_workspaceIds << workspace.addApplicationObserver(
        platform::WorkspaceEvent::DidHideApplication,
        [](platform::WorkspaceEvent, const QString &path) { ReceiceApplicationHideName(path); });
}

void ProcessNotifaction::ResetForTest()
{
    for (int id : qAsConst(g_notificationIds))
        platform::notificationCenter().removeObserver(id);
    for (int id : qAsConst(g_workspaceIds))
        platform::workspace().removeObserver(id);
    g_notificationIds.clear();
    g_workspaceIds.clear();
    g_registered = false;
    g_quitOnce = false;
    g_show_appUI = false;
    g_hide_appUI = false;
}

bool ProcessNotifaction::GetRunQuillmere(qint64 *other)
{
    // Not by name: any program of the user's may be called so. The claim is
    // taken in the same step as the look, so two starts at once cannot both
    // find the place free, nor both find it taken.
    platform::ProgramClaim &claim = launcherClaim();
    if (claim.tryTake() != platform::ProgramClaim::State::HeldByOther)
        return false;
    if (other)
        *other = claim.holder();
    return true;
}

Reached ReachRunningLauncher(qint64 pid, int timeoutMs)
{
    platform::ProgramClaim &claim = launcherClaim();
    platform::Processes &procs = platform::processes();
    qint64 holder = pid;
    int replaced = 0;
    QString why;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // A launcher that is still starting serves no activation yet (the
        // bus says so at once) or answers once its event loop runs.
        const qint64 left = timeoutMs - waited.elapsed();
        if (left > 0 && platform::requestActivation(holder, int(left), &why))
            return Reached::Activated;
        if (claim.tryTake() != platform::ProgramClaim::State::HeldByOther) {
            qCDebug(lcLauncher, "The launcher %lld has ended: this one takes its place", holder);
            return Reached::Replaced;
        }
        if (claim.holder() != holder) {
            // Another opening took the place of the one that ended.
            holder = claim.holder();
            waited.restart();
            continue;
        }
        if (waited.elapsed() < timeoutMs) {
            QThread::msleep(20);
            continue;
        }
        if (replaced++ == kMaxReplaced) {
            qWarning("No launcher of this session answered and none could be ended: this one runs without the claim");
            return Reached::Replaced;
        }
        // Stopped or hung: opening the program must not end in nothing.
        qWarning("The running launcher (process %lld) did not answer within %d ms (%s): it is ended and this "
                 "opening takes its place",
                 holder, timeoutMs, why.isEmpty() ? "no reply" : qUtf8Printable(why));
        procs.endBecause(holder, true, "it took no activation while it held the launcher's place");
        // The kernel frees the claim once the process is gone.
        QElapsedTimer ending;
        ending.start();
        while (claim.tryTake() == platform::ProgramClaim::State::HeldByOther && claim.holder() == holder
               && ending.elapsed() < kEndingLauncherMs)
            QThread::msleep(10);
        waited.restart();
    }
}

int ProcessNotifaction::isFirstOpenQuillmGuide()
{
    platform::Processes &procs = platform::processes();
    const QList<platform::ProcessInfo> guides = procs.findByName(kGuideName);
    if (!guides.isEmpty())
        procs.endBecause(guides.front().pid, true, "the first run starts again");
    QThread::msleep(10);
    // The installation may still be putting the flag file in place.
    const QString installed = guide::installedFlagFile();
    // Two looks at once, then up to ten more 1 ms apart; on either way.
    for (int look = 0; look < 12 && !QFile::exists(installed); ++look) {
        if (look >= 2)
            QThread::msleep(1);
    }
    if (guide::EnsureRunFlagFile()) {
        const qlonglong guide = guide::RunFlagValue(QStringLiteral("guide"));
        if (guide != 0)
            return int(qBound<qlonglong>(INT_MIN, guide, INT_MAX)); // never 0 once bounded
    }
    const QString program = platform::bundleExecutable(
        platform::systemPath(QStringLiteral("/Applications/Quillmere/Driver/QuillmereGuide.app")));
    procs.startDetached(program, {QStringLiteral("/mini")});
    return 0;
}

int ProcessNotifaction::isRunQuillmere()
{
    const qint64 self = platform::processes().selfPid();
    bool agent = false;
    bool driver = false;
    for (const platform::ProcessInfo &p : platform::processes().list()) {
        if (p.pid == self)
            continue;
        if (p.name.compare(kAgentName, Qt::CaseInsensitive) == 0)
            agent = true;
        else if (p.name.compare(kDriverName, Qt::CaseInsensitive) == 0)
            driver = true;
        if (agent && driver)
            break;
    }
    if (agent)
        return driver ? 2 : 1;
    return driver ? 3 : 0;
}

void ProcessNotifaction::KillQuillmereAgent()
{
    const QList<platform::ProcessInfo> agents = platform::processes().findByName(kAgentName);
    if (!agents.isEmpty())
        platform::processes().endBecause(agents.front().pid, true, "it runs without its driver");
}

void ProcessNotifaction::OpenLocationApp(const QString &bundlePath)
{
    platform::openPath(bundlePath);
}

void ProcessNotifaction::onShowWindow()
{
    // Two looks at once, then up to ten more 20 ms apart (about 200 ms).
    bool up = isRunQuillmere() == 2 || isRunQuillmere() == 2;
    for (int i = 0; i < 10 && !up; ++i) {
        QThread::msleep(20);
        up = isRunQuillmere() == 2;
    }
    platform::runOnMainThread(6000, on_show_window_callback);
}

void ProcessNotifaction::StartAgentShown()
{
    OpenLocationApp(AgentBundle());
    onShowWindow();
}

bool ProcessNotifaction::StartAgentWhereNone()
{
    const int running = isRunQuillmere();
    if (running == 1 || running == 2)
        return false;
    // The resident launcher is the user's one way back to the window: no
    // menu quits it, and the desktop opens no second one.
    qCDebug(lcLauncher, "No agent runs: it is started for the window");
    StartAgentShown();
    return true;
}

void ProcessNotifaction::onShowQuillmereUI()
{
    post(kShow);
}

void ProcessNotifaction::onHideQuillmereUI()
{
    post(kHide);
}

void on_show_window_callback()
{
    ProcessNotifaction().onShowQuillmereUI();
}

void ReceiceApplicationActiveName(const QString &path)
{
    qCDebug(lcLauncher, "ActiveName:%s,g_show_appUI:%d", qUtf8Printable(path), int(g_show_appUI));
    if (isLauncherPath(path)) {
        // Started again whatever the flag says: the request this activation
        // stands for would otherwise reach no one.
        if (!ProcessNotifaction().StartAgentWhereNone() && !g_show_appUI)
            post(kShow);
        g_show_appUI = true;
    } else {
        g_show_appUI = false;
    }
    g_hide_appUI = false;
}

void ReceiceApplicationHideName(const QString &path)
{
    qCDebug(lcLauncher, "HideName:%s", qUtf8Printable(path));
    if (isLauncherPath(path)) {
        if (!g_hide_appUI)
            post(kHide);
        g_hide_appUI = true;
    } else {
        g_hide_appUI = false;
    }
    g_show_appUI = false;
}

void OnQuitNotification()
{
    qCDebug(lcLauncher, "quit requested");
    if (g_quitOnce)
        return;
    g_quitOnce = true;
    // By our own pid: a name would match any program called so.
    platform::processes().endBecause(platform::processes().selfPid(), true,
                                     "this installation's agent asked it to quit (OnQuitQuillmereUI)");
}

void OnOpenNotification()
{
    qCDebug(lcLauncher, "open requested");
}

} // namespace quill::launcher
