#pragma once
// The page of one remote record, as far as the window needs it: its record,
// the slot it is reached through, the profile it shows and what it sends.

#include "agent/store/RemoteXMLData.h"

#include <QString>
#include <QWidget>

namespace quill {

class RemoteWidget : public QWidget
{
    Q_OBJECT
public:
    RemoteWidget(tagRemote_XMLData *record, QWidget *parent = nullptr);

    tagRemote_XMLData *GetRemoteXmlData() const { return m_pRecord; }
    void SetCurrentDeviceNum(int slot) { m_nSlot = slot; }
    int GetCurTabletID() const { return m_nSlot; }
    void SetRemoteWidgetName();
    QString shownName() const { return m_strName; }

    void OnSelectAppItem(const QString &path, int index, bool sendOLED);
    void OnUpdateCurAppRenameForUI(const QString &name) { m_strAppName = name; }
    void OnRemoteChangeVerticalDisplay() {}
    void UpdateRemoteOLEDText();
    void ReFlashOLEDForReset() {}
    void OnSelectTabButton(int set) { m_nSet = set; }

    int GetOledBright() const { return m_nOledBright; }
    void SetOledBrightness(int level) { m_nOledBright = level; }
    void UpdateOledBrightness(short level) { m_nOledBright = level; }
    void SetBatteryValue(int level, int charging);
    void UpdateSleepTimeForRemote(int time) { m_nSleep = time; }
    void ResetRemoteCurAppSetting() {}
    void AddAPPSaveToConfigFile(tagRemoteAppConfigNode *) {}
    void RemoveAPPSaveToConfigFile(tagRemoteAppConfigNode *) {}

    // The profile the page shows.
    tagRemoteAppConfigNode *m_pCurRemoteAppConfig = nullptr;

    int batteryLevel() const { return m_nBattery; }
    const QString &appPath() const { return m_strAppPath; }

signals:
    void QStringAndIntSignals(QString text, int code, quill::tagRemote_XMLData *record);
    void CopyAndPasteFun(bool copy, int set);

private:
    tagRemote_XMLData *m_pRecord = nullptr;
    int m_nSlot = 0;
    QString m_strName;
    QString m_strAppPath;
    QString m_strAppName;
    int m_nAppIndex = 1;
    int m_nSet = 0;
    int m_nOledBright = 0;
    int m_nBattery = 0;
    int m_nCharging = 0;
    int m_nSleep = 0;
};

} // namespace quill
