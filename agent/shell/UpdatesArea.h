#pragma once
// The settings window's state for the update checks: the requests' network
// and limits, the versions the service answered and the updaters started.

#include <QString>
#include <QtGlobal>

class QNetworkAccessManager;

namespace quill {

struct UpdatesArea
{
    QNetworkAccessManager *m_pUpdateNetwork = nullptr;
    bool m_bNoUpdateHostSaid = false;
    QString m_strServiceUrl;
    QString m_strFirmwareVersion;
    QString m_strUpdaterFolder;
    int m_nUpdateTimeLimitMs = 30000;
    // The updaters this agent started; they outlive it.
    qint64 m_nDriverUpdaterPid = 0, m_nFirmwareUpdaterPid = 0;
};

} // namespace quill
