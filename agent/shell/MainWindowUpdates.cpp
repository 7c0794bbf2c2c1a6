// Update checks: the driver and firmware versions the update service offers,
// and the updater programs the two buttons start. Nothing the service sends is
// fetched or run; the updaters are our own programs beside the agent.

#include "agent/shell/MainWindow.h"
#include "platform/LogCategories.h"
#include "ui_MainWindow.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/shell/AgentVersion.h"
#include "agent/shell/UpdateCheck.h"
#include "agent/store/GlobalData.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QtDebug>

namespace quill {

using devicelink::MacDriverHandleClass;

namespace {

// Marks a reply the window gave up on (too long, too late): its finished
// signal changes nothing.
constexpr char kDroppedReply[] = "quillmereDropped";

// Read anew on every call, so an edited flag file counts at the next check. The read's result is
// not looked at: a key that did not arrive turns into an empty string in the callers.
QVariantMap GuideFlags()
{
    QVariantMap flags;
    platform::readFlagFile(Guide_InfoPlist, flags);
    return flags;
}

QString ChosenServiceUrl(const QString &language)
{
    // One read serves both the addresses and "Mode", so the two cannot come from different states
    // of the file.
    const QVariantMap flags = GuideFlags();
    return ChooseServiceUrl(UpdateServiceAddresses::fromFlags(flags), flags.value(QStringLiteral("Mode")).toString(),
                            language);
}

} // namespace

// Sends one GET and returns while it is under way. `finished` also runs for a dropped reply,
// because abort() emits the finished signal; each handler has to hand the reply to
// ReadUpdateReply, which is what schedules its deletion.
QNetworkReply *MainWindow::SendUpdateRequest(const QUrl &url, void (MainWindow::*finished)(QNetworkReply *))
{
    // Made at the first request and then shared by both checks; the window owns it as its parent.
    if (!m_updates.m_pUpdateNetwork)
        m_updates.m_pUpdateNetwork = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Redirects are followed, but not from https down to http. RequestUrl checks only the first
    // address, so this keeps the https rule for the later ones.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // One request, one connection: nothing of a check stays open after it.
    request.setRawHeader("Connection", "close");
    QNetworkReply *reply = m_updates.m_pUpdateNetwork->get(request);
    QNetworkAccessManager *network = m_updates.m_pUpdateNetwork;
    // Both limits below end here. The mark also makes a second call do nothing, as when the time
    // limit passes after the size limit already dropped the reply.
    const auto drop = [reply, network](const char *why) {
        if (reply->property(kDroppedReply).toBool())
            return;
        qWarning() << "update request dropped:" << why << reply->url().toString();
        // Set before abort(), which emits finished at once: without the mark ReadUpdateReply would
        // take the abort for a network failure, and the firmware button would be hidden.
        reply->setProperty(kDroppedReply, true);
        // The connection goes with the reply: a server that stalls keeps
        // no socket of the agent's.
        reply->abort();
        network->clearConnectionCache();
    };
    // The limit covers the whole exchange, not a pause within it. With the reply as context
    // object, the timer does nothing once the reply is deleted.
    QTimer::singleShot(m_updates.m_nUpdateTimeLimitMs, reply, [drop] { drop("no answer in time"); });
    // `total` is -1 while the length is unknown, so the received bytes are tested too. A reply
    // announcing 70000 bytes is dropped at its first progress report, since the limit is 65536.
    connect(reply, &QNetworkReply::downloadProgress, reply, [drop](qint64 received, qint64 total) {
        if (received > kMaxUpdateReplyBytes || total > kMaxUpdateReplyBytes)
            drop("reply too large");
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, finished] { (this->*finished)(reply); });
    return reply;
}

// False means there is no version to act on. `failed` is set only for a network error, so a caller
// can tell that from a dropped, oversized or malformed reply, which leave it untouched.
bool MainWindow::ReadUpdateReply(QNetworkReply *reply, const char *slot, const char *field, QString &latest,
                                 bool *failed)
{
    // Done first so that every return below is covered, and deferred because this runs inside the
    // reply's own finished signal.
    reply->deleteLater();
    if (reply->property(kDroppedReply).toBool())
        return false;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        qCDebug(lcAgent) << slot << "status code=" << status.toInt();
    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << slot << "Failed: " << reply->errorString();
        if (failed)
            *failed = true;
        return false;
    }
    // One byte more than allowed is asked for: a body of exactly 65536 bytes passes, and one of
    // 65537 shows itself as too long instead of being cut and parsed.
    const QByteArray body = reply->read(kMaxUpdateReplyBytes + 1);
    if (body.size() > kMaxUpdateReplyBytes || reply->bytesAvailable() > 0) {
        qWarning() << slot << "reply larger than" << kMaxUpdateReplyBytes << "bytes ignored";
        return false;
    }
    qCDebug(lcAgent) << slot << body;
    return ParseUpdateReply(body, field, latest);
}

// Both checks come through here, and the flag is not reset, so the line about the missing host is
// logged once however often they run.
bool MainWindow::UpdateHostConfigured(const QString &base)
{
    if (!base.isEmpty())
        return true;
    if (!m_updates.m_bNoUpdateHostSaid)
        qCDebug(lcAgent) << "update check: no update host is set in" << platform::userFlagPath(Guide_InfoPlist) << "or"
                << platform::installedFlagPath(Guide_InfoPlist)
                << "; no update check is made";
    m_updates.m_bNoUpdateHostSaid = true;
    return false;
}

// True only when a request was sent; its outcome comes later, in on_GetDriverFinished.
bool MainWindow::CheckUpdateService()
{
    if (m_bNotCheckUpdate)
        return false;
    // Kept so that a later firmware check asks the same base address without reading the flags
    // again.
    m_updates.m_strServiceUrl = ChosenServiceUrl(m_strLanguage);
    if (!UpdateHostConfigured(m_updates.m_strServiceUrl))
        return false;
    const QUrl url = DriverRequestUrl(m_updates.m_strServiceUrl, m_strLanguage);
    if (url.isEmpty())
        return false;
    qCDebug(lcAgent) << "ServiceUrl" << url.toString();
    SendUpdateRequest(url, &MainWindow::on_GetDriverFinished);
    return true;
}

bool MainWindow::CheckFirmwareUpdate(QString projectSign, QString currentVersion)
{
    // Kept in the window because the reply is compared with it only after this method has
    // returned.
    m_updates.m_strFirmwareVersion = currentVersion;
    // Without a driver check this run (the bundle's version could not be
    // read) the firmware check still has its address.
    const QString base = m_updates.m_strServiceUrl.isEmpty() ? ChosenServiceUrl(m_strLanguage) : m_updates.m_strServiceUrl;
    if (!UpdateHostConfigured(base))
        return true;
    const QUrl url = FirmwareRequestUrl(base, projectSign);
    if (!url.isEmpty())
        SendUpdateRequest(url, &MainWindow::on_CheckFirmwareUpdateFinished);
    return true;
}

void MainWindow::on_GetDriverFinished(QNetworkReply *reply)
{
    QString latest;
    if (!ReadUpdateReply(reply, "on_GetDriverFinished", kDriverLatestField, latest))
        return;
    // Only a null version, one that was never set, falls back to the agent's own.
    const QString installed = m_strDriverVersion.isNull() ? QString(kAgentShortVersion) : m_strDriverVersion;
    // An empty `latest` reads as version 0 and is never newer, so a reply without the field hides
    // the button.
    ui->btn_update->setVisible(compare(latest, installed));
}

void MainWindow::on_CheckFirmwareUpdateFinished(QNetworkReply *reply)
{
    QString latest;
    bool failed = false;
    if (!ReadUpdateReply(reply, "on_CheckFirmwareUpdateFinished", kFirmwareLatestField, latest, &failed)) {
        // Only a network failure hides the button; after any other unusable reply it stays as it
        // was.
        if (failed)
            ui->btn_firmwareupdate->hide();
        return;
    }
    // The installed version carries its number in brackets, while the service's is a bare number:
    // "V1.0(12)" gives 12, and an answer of "13" shows the button. Text that is not a whole number
    // becomes 0 and hides it.
    const int current = FirmwareNumber(m_updates.m_strFirmwareVersion);
    const int newest = latest.toInt();
    qCDebug(lcAgent) << "Firmware New Ver:" << latest << "Cur Ver:" << current;
    ui->btn_firmwareupdate->setVisible(current >= 0 && newest > current && !m_bNotCheckUpdate);
}

// `pid` is the caller's record of its last start: read to avoid a second copy, then overwritten
// with the new process id, or 0 when the start failed.
void MainWindow::StartUpdater(const QString &name, qint64 &pid)
{
    // The process id covers an updater started from here, even before it has a window; the window
    // search also finds one started some other way.
    if ((pid && !platform::processes().nameOfPid(pid).isEmpty()) || MacDriverHandleClass().FindLauchWindow(name))
        return;
    const QString folder = m_updates.m_strUpdaterFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_updates.m_strUpdaterFolder;
    const QString bundle = folder + QLatin1Char('/') + name + QStringLiteral(".app");
    // An .app bundle is a folder, so the program inside it has to be found; a plain file of that
    // name is started as it is.
    const QString program = QFileInfo(bundle).isDir() ? platform::bundleExecutable(bundle) : bundle;
    qCDebug(lcAgent) << "updater" << program;
    if (!QFileInfo(program).isExecutable()) {
        qWarning() << "updater not found beside the agent:" << program;
        return;
    }
    // Detached: the updater may end or restart the agent.
    pid = platform::processes().startDetached(program, {});
    // With the id at 0 the next click skips the process test and can try again.
    if (!pid) {
        qWarning() << "updater did not start:" << program;
        return;
    }
    // Look for the updater's application once a second, at most 60 times,
    // without holding the window.
    auto *poll = new QTimer(this);
    poll->setInterval(1000);
    // `looks` lives in the lambda, hence `mutable`. The timer is stopped before deleteLater()
    // because it is being deleted from within its own signal.
    connect(poll, &QTimer::timeout, poll, [poll, name, looks = 0]() mutable {
        if (MacDriverHandleClass().FindLauchWindow(name) || ++looks >= 60) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

void MainWindow::on_btn_update_clicked()
{
    // Each updater has its own process id, so a running one does not keep the other from starting.
    StartUpdater(QStringLiteral("DriverUpdate"), m_updates.m_nDriverUpdaterPid);
}

void MainWindow::on_btn_firmwareupdate_clicked()
{
    StartUpdater(QStringLiteral("FirmwareUpdate"), m_updates.m_nFirmwareUpdaterPid);
}

} // namespace quill
