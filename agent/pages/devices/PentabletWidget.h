#pragma once
// The page of one pen tablet or pen display: the profile of the selected
// application, its light and battery. The window makes one per pen device.

#include <QString>
#include <QWidget>

namespace quill {

class CTablet;
struct tagAppTabletConfigNode;

class PentabletWidget : public QWidget
{
    Q_OBJECT
public:
    PentabletWidget(CTablet *device, short type, QWidget *parent = nullptr);

    CTablet *GetTablet() const { return m_pTablet; }
    short deviceType() const { return m_nType; }
    void SetCurrentDeviceNum(int slot) { m_nSlot = slot; }
    int GetCurTabletID() const { return m_nSlot; }

    // Shows the profile of an application (index 1: all other applications);
    // with `sendColour` its light goes to the device.
    void OnSelectAppItem(const QString &path, int index, bool sendColour);
    // Sends the shown profile's light to the device.
    void UpdateTabletLEDLight();
    void SetBatteryValue(int level, int charging);
    void UpdateInkStatus() {}

    const QString &appPath() const { return m_strAppPath; }
    int appIndex() const { return m_nAppIndex; }
    int batteryLevel() const { return m_nBattery; }
    int batteryCharging() const { return m_nCharging; }

signals:
    void RenameApp();
    void RenamePenTablet(int slot);

private:
    CTablet *m_pTablet = nullptr;
    short m_nType = 0;
    int m_nSlot = 0;
    QString m_strAppPath;
    int m_nAppIndex = 1;
    int m_nBattery = 0;
    int m_nCharging = 0;
};

} // namespace quill
