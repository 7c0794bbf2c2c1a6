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

    // True when another process named "Quillmere" runs; its pid in `other`.
    bool GetRunQuillmere(qint64 *other = nullptr);
    // Waits up to `timeoutMs` for the launcher `pid` to end; true once it has.
    bool WaitForLauncherEnd(qint64 pid, int timeoutMs);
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

QString AgentBundle();
// True when process `pid` runs the executable of this installation's agent:
// only that one may end the launcher.
bool IsOwnAgent(qint64 pid);

} // namespace quill::launcher
