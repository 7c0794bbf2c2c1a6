#pragma once
// The launcher's side of the agent: whether the agent and the driver run,
// ending and starting the agent, the show and hide requests it posts, the
// first-run decision, and its reactions to its own activation and hiding and
// to the agent's quit request.

#include <QString>

namespace quill::launcher {

// The process-wide flags of the launcher's activation and hiding.
extern bool g_show_appUI;
extern bool g_hide_appUI;

class ProcessNotifaction
{
public:
    // Registers the launcher's notification and workspace observers once per
    // process (with the application object in place; later constructions add
    // nothing).
    ProcessNotifaction();

    // True when another launcher runs in this session: a process running
    // this launcher's own executable holds the launcher's claim (its pid in
    // `other`). False when this process has taken the claim now (also over
    // a process that is no launcher of ours, or a link standing as its file;
    // both logged), or runs without it (the claim cannot be kept; logged).
    bool GetRunQuillmere(qint64 *other = nullptr);
    // The value of "guide" when it is not 0; 0 after the guide was started.
    int isFirstOpenQuillmGuide();
    // 0 neither the agent nor the driver runs, 1 the agent only, 2 both,
    // 3 the driver only.
    int isRunQuillmere();
    void KillQuillmereAgent();
    void OpenLocationApp(const QString &bundlePath);
    // Waits briefly for agent and driver, then asks for the show request 6 s
    // later, whether they came or not.
    void onShowWindow();
    // The agent started as an opened launcher starts it: without arguments,
    // so it shows its window, and the show request 6 s later.
    void StartAgentShown();
    // For a show request of the user's (an opening, the tray): an agent that
    // ended since (crashed, killed, ended by a signal) is started as the
    // launcher's start starts it. False when an agent runs, which hears the
    // request the caller posts.
    bool StartAgentWhereNone();
    void onShowQuillmereUI();
    void onHideQuillmereUI();

    // Forgets the observers and the flags, so a test can register again on
    // its own doubles.
    static void ResetForTest();
};

// The workspace's and the notification centre's callbacks.
void ReceiceApplicationActiveName(const QString &path);
void ReceiceApplicationHideName(const QString &path);
void OnQuitNotification();
void OnOpenNotification();
void on_show_window_callback();

// How an opening ended that found another launcher holding the claim.
enum class Reached {
    Activated, // the running launcher took the activation: this one ends
    Replaced,  // it ended, or was ended after not answering: this one is the launcher now
};
// Asks the launcher `pid`, which holds the claim, to activate itself until
// it answers, ends, or `timeoutMs` passes without either; then it is ended
// (logged) and this process takes its place. Needs an application object
// but constructs no ProcessNotifaction.
Reached ReachRunningLauncher(qint64 pid, int timeoutMs);

QString AgentBundle();
// True when process `pid` runs the executable of this installation's agent:
// only that one may end the launcher.
bool IsOwnAgent(qint64 pid);

} // namespace quill::launcher
