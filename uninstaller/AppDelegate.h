#pragma once
// The uninstaller's window and its sequence: the user confirms, grants
// administrator rights, and the programs are ended and removed.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QMessageBox;

namespace Ui {
class UninstallWindow;
}

namespace quill::platform {
struct ProcessInfo;
}

namespace quill::uninstaller {

// True when `executable` (an absolute path as the process list gives it)
// lies inside the install root `root` ("" for "/").
bool IsUnderInstallRoot(const QString &executable, const QString &root);

class AppDelegate : public QWidget
{
    Q_OBJECT
public:
    explicit AppDelegate(QWidget *parent = nullptr);
    ~AppDelegate() override;

    // The start: remembers the home folder and sets the texts for the
    // preferred languages.
    void applicationDidFinishLaunching(const QStringList &preferredLanguages);
    void initWithLanguage(const QStringList &preferredLanguages);

    void OnCancel();
    void OnUninstall();

    bool authorization();
    void quitQuillmereDriver();
    void quitQuillmereAgent();
    void quitQuillmereGuide();
    void quitQuillmere();
    // Ends the agent, the driver, the guide and the launcher, in that order,
    // until none of them runs.
    void endPrograms();
    bool isExistLocationFilePath(const QString &path, bool isDir) const;

    // How an uninstall ended when nothing stayed behind.
    enum class Outcome {
        Removed,   // everything is gone
        Cancelled, // the password prompt was cancelled: nothing changed
        CannotAsk, // no one could be asked for the password (no authentication
                   // agent, no pkexec), or this user may not act as an
                   // administrator: nothing changed
        Failed,    // the package system could not remove the package: nothing changed
    };

    // What stayed after the removals, shown to the user in one message; a
    // test may take it instead.
    std::function<void(const QStringList &stayed)> reportStayed;
    // The outcome with its cause (what pkexec or dpkg said; may be empty),
    // shown to the user in a message box; a test may take it instead.
    std::function<void(Outcome, const QString &cause)> reportOutcome;
    // The box for an outcome, not shown yet; and the same shown until the
    // user closes it.
    std::unique_ptr<QMessageBox> outcomeBox(Outcome outcome, const QString &cause = QString());
    void showOutcome(Outcome outcome, const QString &cause = QString());
    // Where dpkg keeps its lists of the packages' files.
    QString packageDatabase = QStringLiteral("/var/lib/dpkg/info");

    Ui::UninstallWindow *form() const { return ui; }

signals:
    // The program ends with this code (always 0).
    void finished(int code);

private:
    // This user's programs of that name that run from this installation.
    QList<platform::ProcessInfo> ownPrograms(const QString &name, Qt::CaseSensitivity cs) const;
    // The same among the processes `running`.
    QList<platform::ProcessInfo> ownPrograms(const QString &name, Qt::CaseSensitivity cs,
                                             const QList<platform::ProcessInfo> &running) const;
    bool anyProgramRuns() const;
    void endExactName(const QString &name);
    QString removalRoot() const;
    void removePackage();
    bool removeElevated(int entry);
    void removeUserSettings();
    void refused(int code, const QByteArray &said);
    void reportEnd();
    void keepOutcomeTexts();

    Ui::UninstallWindow *ui;
    QString homePath;
    QString m_root; // the install root the removals work in
    bool m_authorized = false;
    QStringList m_stayed;
    // The outcomes' texts, read before the removal takes the bundle that
    // holds them.
    QStringList m_outcomeTexts;
};

} // namespace quill::uninstaller
