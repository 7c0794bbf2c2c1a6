#include "uninstaller/AppDelegate.h"

#include "guide/FlagFiles.h"
#include "platform/Authorization.h"
#include "platform/LogCategories.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/ProgramEnd.h"
#include "uninstaller/Localization.h"
#include "uninstaller/Removal.h"
#include "ui_AppDelegate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>

namespace quill::uninstaller {

namespace {

// Rounds of ends before the uninstaller goes on without them: each round
// waits for what it ended, so only a program that keeps coming back uses
// them up.
constexpr int kEndRounds = 10;

// Whether process `pid` is gone (reaped, or orphaned and reaped) within
// `ms` milliseconds.
bool goneWithin(qint64 pid, int ms)
{
    platform::Processes &procs = platform::processes();
    QDeadlineTimer deadline(ms);
    do {
        bool alive = false;
        for (const platform::ProcessInfo &p : procs.list())
            alive = alive || p.pid == pid;
        if (!alive)
            return true;
        QThread::msleep(10);
    } while (!deadline.hasExpired());
    return false;
}

// Asked to end first (SIGTERM): a program's last work lets go of the keys
// and buttons it holds in the X server, which keeps them down for good after
// a SIGKILL (every click a Ctrl-click, the hover a drag), and saves what a
// full disk kept back. The programs give that work kLastWorkSeconds
// themselves; one still there a little later is killed. The next step waits
// for the end either way.
void endAndWait(qint64 pid)
{
    constexpr int kAskedMs = int(platform::kLastWorkSeconds) * 1000 + 2000;
    platform::Processes &procs = platform::processes();
    if (!procs.endBecause(pid, false, "Quillmere is being removed"))
        return;
    if (goneWithin(pid, kAskedMs))
        return;
    if (!procs.endBecause(pid, true, "Quillmere is being removed, and it did not end when asked"))
        return;
    if (!goneWithin(pid, 5000))
        qWarning("Process %lld did not end", pid);
}

} // namespace

bool IsUnderInstallRoot(const QString &executable, const QString &root)
{
    if (executable.isEmpty() || !executable.startsWith(QLatin1Char('/')))
        return false;
    const QString canonicalRoot = QFileInfo(root.isEmpty() ? QStringLiteral("/") : root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return false;
    if (canonicalRoot == QLatin1String("/"))
        return true;
    return executable.startsWith(canonicalRoot + QLatin1Char('/'));
}

// The process list holds this user's programs only; of those, only the ones
// that run from this installation are ended, never a program of the same
// name from another one.
QList<platform::ProcessInfo> AppDelegate::ownPrograms(const QString &name, Qt::CaseSensitivity cs) const
{
    return ownPrograms(name, cs, platform::processes().list());
}

QList<platform::ProcessInfo> AppDelegate::ownPrograms(const QString &name, Qt::CaseSensitivity cs,
                                                      const QList<platform::ProcessInfo> &running) const
{
    platform::Processes &procs = platform::processes();
    const qint64 self = procs.selfPid();
    QList<platform::ProcessInfo> found;
    for (const platform::ProcessInfo &p : running) {
        if (p.pid == self || p.name.compare(name, cs) != 0)
            continue;
        const QString exe = procs.executablePath(p.pid);
        if (IsUnderInstallRoot(exe, m_root))
            found << p;
        else
            qCDebug(lcUninstaller, "%s (%lld) runs from %s, outside this installation; it is left running",
                    qUtf8Printable(p.name), static_cast<long long>(p.pid),
                    exe.isEmpty() ? "an unknown place" : qUtf8Printable(exe));
    }
    return found;
}

void AppDelegate::endExactName(const QString &name)
{
    for (const platform::ProcessInfo &p : ownPrograms(name, Qt::CaseSensitive))
        endAndWait(p.pid);
}

AppDelegate::AppDelegate(QWidget *parent) : QWidget(parent), ui(new Ui::UninstallWindow)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    connect(ui->cancelLabel, &QPushButton::clicked, this, &AppDelegate::OnCancel);
    connect(ui->uninstallLabel, &QPushButton::clicked, this, &AppDelegate::OnUninstall);
    reportStayed = [this](const QStringList &stayed) {
        QMessageBox::warning(this, windowTitle(),
                             tr("These could not be removed:") + QStringLiteral("\n") + stayed.join(QLatin1Char('\n')));
    };
    reportOutcome = [this](Outcome outcome, const QString &cause) { showOutcome(outcome, cause); };
}

void AppDelegate::keepOutcomeTexts()
{
    m_outcomeTexts.clear();
    for (const char *key : {"Result.1", "Result.2", "Result.3", "Result.4"})
        m_outcomeTexts << LocalizedTextForKey(QLatin1String(key));
}

void AppDelegate::showOutcome(Outcome outcome, const QString &cause)
{
    outcomeBox(outcome, cause)->exec();
}

std::unique_ptr<QMessageBox> AppDelegate::outcomeBox(Outcome outcome, const QString &cause)
{
    if (m_outcomeTexts.size() != 4)
        keepOutcomeTexts();
    QString text;
    QMessageBox::Icon icon = QMessageBox::Warning;
    switch (outcome) {
    case Outcome::Removed:
        text = m_outcomeTexts[0];
        icon = QMessageBox::Information;
        break;
    case Outcome::Cancelled:
        text = m_outcomeTexts[1];
        break;
    case Outcome::CannotAsk: {
        // What an administrator runs to do the same without a prompt on the
        // desktop.
        const QString command = InstalledByPackage(m_root, packageDatabase)
                                    ? QStringLiteral("sudo apt-get remove quillmere")
                                    : QStringLiteral("sudo \"%1\"").arg(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
        text = m_outcomeTexts[2].arg(command);
        break;
    }
    case Outcome::Failed:
        text = m_outcomeTexts[3];
        break;
    }
    // The cause in the words of whoever refused or failed, below the text
    // (a translation need not make room for it).
    if (!cause.isEmpty())
        text += QStringLiteral("\n\n") + cause;
    return std::make_unique<QMessageBox>(icon, windowTitle().isEmpty() ? QStringLiteral("Quillmere") : windowTitle(), text,
                                         QMessageBox::Ok, this);
}

namespace {

// What a refusing pkexec or a failing dpkg wrote, for the box: its last
// lines, which say why (dpkg ends with its error).
QString saidText(const QByteArray &said)
{
    constexpr int kShownChars = 600;
    QString text = QString::fromLocal8Bit(said).trimmed();
    if (text.size() > kShownChars)
        text = QStringLiteral("…") + text.right(kShownChars);
    return text;
}

} // namespace

void AppDelegate::refused(int code, const QByteArray &said)
{
    if (code == 126) {
        qInfo("Uninstall cancelled at the password prompt: nothing was changed");
        if (reportOutcome)
            reportOutcome(Outcome::Cancelled, QString());
        return;
    }
    // pkexec answers 127 both when no authentication agent can ask and when
    // this user may not be asked at all.
    const QString cause = saidText(said);
    qWarning("Copy Rights Unsuccessful: %d%s%s", code, cause.isEmpty() ? "" : ": ", qUtf8Printable(cause));
    if (reportOutcome)
        reportOutcome(Outcome::CannotAsk, cause);
}

void AppDelegate::reportEnd()
{
    if (!m_stayed.isEmpty()) {
        if (reportStayed)
            reportStayed(m_stayed);
    } else if (reportOutcome) {
        reportOutcome(Outcome::Removed, QString());
    }
}

AppDelegate::~AppDelegate()
{
    delete ui;
}

void AppDelegate::applicationDidFinishLaunching(const QStringList &preferredLanguages)
{
    m_authorized = false;
    homePath = platform::homePath();
    initWithLanguage(preferredLanguages);
}

void AppDelegate::initWithLanguage(const QStringList &preferredLanguages)
{
    StoreLanguage(preferredLanguages);
    ui->contentLabel->setText(LocalizedTextForKey(QStringLiteral("Actions.1")));
    ui->cancelLabel->setText(LocalizedTextForKey(QStringLiteral("Actions.2")));
    ui->uninstallLabel->setText(LocalizedTextForKey(QStringLiteral("Actions.3")));
    ui->checkBtn->setText(LocalizedTextForKey(QStringLiteral("Actions.4")));
    ui->tipLabel->setText(LocalizedTextForKey(QStringLiteral("Actions.5")));
}

void AppDelegate::OnCancel()
{
    emit finished(0);
}

QString AppDelegate::removalRoot() const
{
    // Installed, the removals stay inside the installation this program
    // belongs to, whatever the environment says.
    return ExecutableInstallRoot().isNull() ? platform::installRoot() : ExecutableInstallRoot();
}

bool AppDelegate::authorization()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString root = removalRoot();
    m_root = root;
    m_authorized = platform::authorization().obtain(exe, {QStringLiteral("--remove-elevated")},
                                                    [root](const QByteArray &request) {
                                                        return AnswerRemoval(root, request);
                                                    });
    return m_authorized;
}

void AppDelegate::quitQuillmereDriver()
{
    endExactName(QStringLiteral("QuillmereDriver"));
}

void AppDelegate::quitQuillmereAgent()
{
    endExactName(QStringLiteral("QuillmereAgent"));
}

void AppDelegate::quitQuillmereGuide()
{
    endExactName(QStringLiteral("QuillmereGuide"));
}

void AppDelegate::quitQuillmere()
{
    const QList<platform::ProcessInfo> launchers = ownPrograms(QStringLiteral("Quillmere"), Qt::CaseInsensitive);
    if (!launchers.isEmpty())
        endAndWait(launchers.front().pid);
}

// One look at the process list for all of them.
bool AppDelegate::anyProgramRuns() const
{
    const QList<platform::ProcessInfo> running = platform::processes().list();
    for (const QString &name : {QStringLiteral("QuillmereAgent"), QStringLiteral("QuillmereDriver"),
                                QStringLiteral("QuillmereGuide")}) {
        if (!ownPrograms(name, Qt::CaseSensitive, running).isEmpty())
            return true;
    }
    return !ownPrograms(QStringLiteral("Quillmere"), Qt::CaseInsensitive, running).isEmpty();
}

// The agent first: it starts the driver again when the driver ends without
// being asked to quit, and it must not start one from an installation that
// is being removed. Then looked at again: one program may start another
// between the look for a name and its end (an agent a launcher starts for
// an opening, a guide's launcher, a child that has not yet become the
// program it runs). Done once two looks in a row, a tenth of a second apart
// as the package's removal looks, find none: a program that started another
// and ended by itself during one look leaves it to the next.
void AppDelegate::endPrograms()
{
    for (int round = 0; round < kEndRounds; ++round) {
        quitQuillmereAgent();
        quitQuillmereDriver();
        quitQuillmereGuide();
        quitQuillmere();
        if (!anyProgramRuns()) {
            QThread::msleep(100);
            if (!anyProgramRuns())
                return;
        }
    }
    qWarning("A Quillmere program still runs after %d rounds of ends; it may hold the removed files until it ends",
             kEndRounds);
}

bool AppDelegate::isExistLocationFilePath(const QString &path, bool) const
{
    // A link counts as something there, even when it leads nowhere.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool AppDelegate::removeElevated(int entry)
{
    const QString path = m_root + EntryPath(entry);
    if (!isExistLocationFilePath(path, false))
        return false;
    const QByteArray answer = platform::authorization().request(QByteArray::number(entry));
    if (answer != "ok") {
        qWarning("Error: %s: %s", qUtf8Printable(EntryPath(entry)),
                 answer.isEmpty() ? "no answer" : answer.constData());
        m_stayed << path;
    }
    return true;
}

// With the user's own rights: an elevated removal in a home folder could be
// led by the user's links anywhere.
void AppDelegate::removeUserSettings()
{
    const QString folder = homePath + QStringLiteral("/.Quillmere");
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return;
    const QString config = folder + QStringLiteral("/config.xml");
    if (QFileInfo::exists(config) && !QFile::remove(config))
        qWarning("Error: %s could not be removed", qUtf8Printable(config));
    const bool removed = info.isSymLink() ? QFile::remove(folder) : QDir(folder).removeRecursively();
    if (!removed) {
        qWarning("Error: %s could not be removed", qUtf8Printable(folder));
        m_stayed << folder;
    }
}

// The package system removes its own files, runs the package's scripts (which
// end the programs) and forgets the package; the user's own files stay the
// user's, removed with the user's rights. Nothing of that happens before the
// package is gone: a removal that failed leaves the programs running and the
// settings as they were.
void AppDelegate::removePackage()
{
    QByteArray said;
    const int code = platform::authorization().runElevated(
        QStringLiteral("/usr/bin/dpkg"), {QStringLiteral("--remove"), QStringLiteral("quillmere")}, &said);
    if (code == 126 || code == 127 || code < 0) {
        refused(code, said);
        emit finished(0);
        return;
    }
    if (code != 0) {
        QString cause = saidText(said);
        cause = cause.isEmpty() ? QStringLiteral("dpkg --remove quillmere ended with status %1").arg(code)
                                : QStringLiteral("%1\n(dpkg status %2)").arg(cause).arg(code);
        qWarning("Error: dpkg --remove quillmere ended with %d: nothing else was changed", code);
        if (reportOutcome)
            reportOutcome(Outcome::Failed, cause);
        emit finished(0);
        return;
    }
    endPrograms();
    guide::ResetGuideFlag();
    if (ui->checkBtn->isChecked())
        removeUserSettings();
    reportEnd();
    emit finished(0);
}

void AppDelegate::OnUninstall()
{
    keepOutcomeTexts();
    m_stayed.clear();
    m_root = removalRoot();
    if (InstalledByPackage(m_root, packageDatabase)) {
        removePackage();
        return;
    }
    if (!authorization()) {
        const int code = platform::authorization().refusal();
        const QByteArray said = platform::authorization().refusalMessage();
        platform::authorization().release();
        refused(code, said);
        emit finished(0);
        return;
    }
    endPrograms();
    // The user's run flag file lies in the user's settings folder and goes
    // with it when the user asks; kept, it says the guide is to run again.
    guide::ResetGuideFlag();

    removeElevated(RunFlagFile);
    removeElevated(InstalledFlagFile);
    removeElevated(LaunchAgent);
    removeElevated(UdevRule);
    if (ui->checkBtn->isChecked())
        removeUserSettings();
    if (removeElevated(SecondDriver))
        removeElevated(SecondDriverFolder);
    removeElevated(Launcher);
    removeElevated(Guide);
    removeElevated(Agent);
    if (removeElevated(FlagFolder)) {
        removeElevated(DriverFolder);
        removeElevated(InstallationFolder);
    }
    removeElevated(Uninstaller);

    platform::authorization().release();
    reportEnd();
    emit finished(0);
}

} // namespace quill::uninstaller
