#include "uninstaller/AppDelegate.h"

#include "guide/FlagFiles.h"
#include "platform/Authorization.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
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

// SIGKILL is delivered at once, but the process is gone only when the
// kernel has reaped or orphaned it; the next step waits for that.
void endAndWait(qint64 pid)
{
    platform::Processes &procs = platform::processes();
    if (!procs.end(pid, true))
        return;
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        bool alive = false;
        for (const platform::ProcessInfo &p : procs.list())
            alive = alive || p.pid == pid;
        if (!alive)
            return;
        QThread::msleep(10);
    }
    qWarning("Process %lld did not end", pid);
}

void endExactName(const QString &name)
{
    const qint64 self = platform::processes().selfPid();
    for (const platform::ProcessInfo &p : platform::processes().list()) {
        if (p.pid != self && p.name == name)
            endAndWait(p.pid);
    }
}

} // namespace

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

bool AppDelegate::authorization()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // Installed, the removals stay inside the installation this program
    // belongs to, whatever the environment says.
    const QString root = ExecutableInstallRoot().isNull() ? platform::installRoot() : ExecutableInstallRoot();
    m_root = root;
    m_authorized = platform::authorization().obtain(exe, {QStringLiteral("--remove-elevated")},
                                                    [root](const QByteArray &request) {
                                                        return AnswerRemoval(root, request);
                                                    });
    if (!m_authorized)
        qWarning("Copy Rights Unsuccessful: %d", -60006);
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
    const QList<platform::ProcessInfo> launchers = platform::processes().findByName(QStringLiteral("Quillmere"));
    if (!launchers.isEmpty())
        endAndWait(launchers.front().pid);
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

void AppDelegate::OnUninstall()
{
    m_stayed.clear();
    if (!authorization()) {
        platform::authorization().release();
        emit finished(0);
        return;
    }
    quitQuillmereDriver();
    quitQuillmereAgent();
    quitQuillmereGuide();
    quitQuillmere();
    // The user's run flag file lies in the user's settings folder and goes
    // with it when the user asks; kept, it says the guide is to run again.
    guide::ResetGuideFlag();

    removeElevated(RunFlagFile);
    removeElevated(InstalledFlagFile);
    removeElevated(LaunchAgent);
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
    if (!m_stayed.isEmpty() && reportStayed)
        reportStayed(m_stayed);
    emit finished(0);
}

} // namespace quill::uninstaller
