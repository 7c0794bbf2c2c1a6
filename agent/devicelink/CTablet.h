#pragma once
// The agent's object for one attached device: a pen tablet, a pen display,
// or the wireless dongle with the remotes and tablets paired to it. It holds
// the device's identity, the devices it stands for, their settings record
// and the values the device reported; it builds every report the agent sends
// to a device and keeps the device's part of the display mapping.

#include "agent/devicelink/CParseTabletData.h"
#include "agent/devicelink/MultiDriverData.h"
#include "agent/store/DevicesXMLData.h"
#include "agent/store/TabletDataEX.h"
#include "common/DriverRecords.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

namespace quill {

class CAction;
class XMLHelp;

struct tagRingColour
{
    int16_t r, g, b;
};

constexpr int kRingColours = 8;
constexpr int kRingLevels = 4;
using LightTable = tagRingColour[kRingColours][kRingLevels];
// The remote's dial ring by colour (row) and level (column); level 0 is off.
extern const LightTable kRingColourTable;
// The entry of a light table (the ring's, or the tablet's of TabletLight.h)
// for a colour and level from settings or an imported file: a colour outside
// the table reads as colour 0, a level outside it as the medium level 2.
tagRingColour lightTableColour(const LightTable &table, int colour, int level);
tagRingColour ringColour(int colour, int level);

// Points in device counts, as the pen reports them.
struct tagAreaPoint
{
    uint32_t x = 0;
    uint32_t y = 0;
};

class CTablet : public QObject
{
    Q_OBJECT
public:
    CTablet();
    ~CTablet() override;

    // Identity and settings.
    void DelTablet();
    void ReleseXMLData();
    bool AddDevice(tagDeviceInfo summary);
    void DelDevice(tagDeviceInfo summary);
    void RemoveXMLdata(tagDeviceInfo summary);
    bool FindDevice(tagDeviceInfo &out, const char *key);
    tagTablet_XMLData *GetTabletXMLData();
    bool LoadXML(tagDeviceInfo summary);
    void SetResetFalg(bool on) { m_bResetFlag = on; }
    bool ChangeRemoteDefaultGroupForQZ(int group);
    uint8_t DeviceTypeCode() const { return m_DeviceAttributes.DeviceType[1]; }
    // Tells whoever holds this object or one of its settings records that
    // they are about to go (Leaving). The removal calls it first, while the
    // slot still names the object.
    void Leave() { emit Leaving(); }

    // Device commands.
    void SetColor(int r, int g, int b, tagDeviceInfo *target);
    void SetColor(int r, int g, int b, const uint8_t id[6]);
    void SetOledBrightness(short level, const uint8_t id[6]);
    void GetOledBrightness(const uint8_t id[6]);
    void GetBatteryValue(const uint8_t id[6]);
    void GetSleepTime(const uint8_t id[6]);
    void SetSleepTime(short time, const uint8_t id[6]);
    void SetRemoteOledText(short kind, short index, int c, QString text, const uint8_t id[6]);
    void SetRemoteDirection(uint8_t direction, const uint8_t id[6]);
    void SetRemoteLRSpeed(uint8_t speed, const uint8_t id[6]);
    void SetColorCommand(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f);
    bool USBPairDevice(tagDeviceInfo named, uint8_t slot);
    bool ClearUSBPairDevice(tagDeviceInfo target, uint8_t slot);
    void ReflashDongleDevice();
    void InitRemoteOLEDAndLed(tagRemote_XMLData *remote);
    void UpdateRemoteOLED(tagRemoteAppConfigNode *profile, const uint8_t id[6]);
    static QString ParseRemoteItemLabel(tagKeyNode key);

    // Section savers.
    bool SaveXML();
    bool SaveTabletConfig();
    bool SavePenTabletConfig();
    bool SaveLargePenConfig();
    bool SaveThinPenConfig();
    bool SaveRadialMenuConfig();
    bool SavePreferencesConfig();
    bool SaveRemoteConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile);
    bool AddRemoteAPPConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile);
    bool RemoveRemoteAPPConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile);

    // Screen mapping and work areas (dialogpos.ini holds one group per device).
    void LoadLastScreemMapping(QString key);
    void SaveLastScreenMapping();
    // Whether dialogpos.ini holds a last mapping of this device (key) for the
    // current number of screens.
    static bool HasLastScreenMapping(const QString &key);
    bool LoadCustomVirtualWorkArea(float &x, float &y, float &w, float &h);
    void SaveCustomVirtualWorkArea(float x, float y, float w, float h);
    bool BindScreenIDWithScreenDevice(int = 0);
    void CaculateTeskWorkYellowArea();
    void SetAreaAction(TabletDataEX &record);
    // The work-area dialog's start and end of taking an area with the pen:
    // every start waits for a first corner again, so a tap left from an
    // earlier, abandoned start never counts.
    void StartAreaCapture();
    void StopAreaCapture();
    void setTskWorkAreaScroll(float x, float y);
    static QString DialogPosPath();

    std::unique_ptr<tagDevicesXMLData> m_pDevicesXMLData;
    tagDeviceAttributes m_DeviceAttributes;
    QList<tagDeviceInfo *> m_DeviceList;
    float m_fWorkAreaScrollX = 0;
    float m_fWorkAreaScrollY = 0;
    uint8_t m_bDongleFlag = 0;
    uint8_t m_bDisplayResetFlag = 0;

    // Status block: what the device last reported in its status replies.
    uint8_t m_nBright = 0;
    uint8_t m_nContrast = 0;
    uint8_t m_nGamma = 0;
    uint8_t m_nStatus6 = 0;
    uint8_t m_nColorSub = 0;
    uint8_t m_nColorValue = 0;
    uint8_t m_nColorPreset = 0;
    uint8_t m_nColorChannel[3] = {};
    uint8_t m_nStatus5_1 = 0;
    uint8_t m_nWakeWithPen = 0;
    uint8_t m_nStatus5_9 = 0;
    char m_szColorCmdReply[64] = {};
    char m_szResolution[32] = {};
    uint8_t m_InfoBlock3[32] = {};
    uint8_t m_InfoBlock4[32] = {};
    char m_szTimeText[32] = {};
    int32_t m_nInfo6 = 0;
    int8_t m_cInfo7 = 0;

    int16_t m_nScreenIndex = 0;
    // The screen of the pen display's own name that the screen binding bound
    // (1..n); 0 when none is. m_nScreenIndex falls back to screen 1 for the
    // mapping where no screen has the name, but that screen is not the pen
    // display's: it does not turn when the pen display is turned.
    int16_t m_nOwnScreen = 0;
    int16_t m_nSwitchScreen = 1;
    // Set while the device is used through a remote desktop (the login
    // session is a remote one); a pen display's picture controls are then
    // disabled.
    uint8_t m_bRemoteDesktop = 0;
    tagDeviceInfo m_DeviceInfo;
    int32_t m_nPid = 0;
    std::atomic<int32_t> m_nIndex{0};
    std::atomic<tagRemoteAppConfigNode *> m_pRemoteAppConfig{nullptr};
    std::atomic<uint8_t> m_bSetAreaMode{0};
    tagAreaPoint m_ptAreaStart;
    tagAreaPoint m_ptAreaEnd;
    // Set by the first tap of an area drawn with the pen (worker thread),
    // cleared by a new start (GUI thread). Kept per object, so that taps on
    // two devices never make one rectangle.
    std::atomic<bool> m_bAreaFirstCorner{false};
    bool m_bResetFlag = false;
    // The device's own action executor, for its status reports; owned.
    CAction *m_pAction = nullptr;

    // The report parser of the device that sent `report`: the object's own,
    // or, behind a dongle, the one of the device whose id the report carries
    // at bytes 12 to 17. Keys and buttons of two devices never mix.
    CParseTabletData &ParserFor(const uint8_t *report, int length);

signals:
    void SetAreaOk(short x, short y, short w, short h);
    void SentMultiData(quill::CTablet *tablet, quill::tagMultiDriverData data, bool eraser, int pen, QString key);
    void PostActionMsg(int slot, int message, int value);
    void PenTabletDeviceConnect(int slot, short type);
    void DeviceDisconnect(int slot, int type, QString key);
    void RemoteDeviceConnect(int slot, short type, quill::tagRemote_XMLData *remote);
    // The settings records this object holds are about to be freed: its
    // device left (the object itself is deleted after), or the pen tablet
    // behind its receiver did (its tablet part goes). A window that keeps
    // the object or one of its records closes or lets go of it here; what
    // it reads afterwards it asks the object for again.
    void Leaving();
    void SendDeviceChangeMsg(ushort, ushort, short, char *);

public slots:
    // Status reports (0xB5 and 0xF8), on the main thread.
    void ReceiveTabletPackets(quint8 *report, int length);
    void ReceivActionMsg(int slot, int message, int value);

private:
    static constexpr int kSenderParsers = 4;
    struct SenderParser
    {
        bool used = false;
        uint8_t id[6] = {};
        CParseTabletData parser;
    };
    CParseTabletData m_OwnParser;
    SenderParser m_SenderParsers[kSenderParsers];
    int m_nNextSenderParser = 0;

    void ReceiveDisplayStatus(const quint8 *report, int length);
    void ReceiveWirelessConnection(const quint8 *report, int length);
    // A receiver slot's former device: its list entry, its remote record and
    // its saved element go, so that the new one replaces it.
    void ForgetPairedDevice(const tagDeviceInfo &old);
    // The display-switch toggle of a pen display's status reply, run by the
    // object's executor.
    void ToggleScreenActive();
    bool AddTabletPart(const tagDeviceInfo &summary, const char *configName);
    // The four reports of the tablet's settings savers that honour the reset flag.
    bool SaveSection(bool (XMLHelp::*save)(tagDevicesXMLData *, unsigned char));
    void SendRingAndLabels(tagRemoteAppConfigNode *profile, const uint8_t id[6], bool pauseBeforeLabel);
    // Sends one 32-byte report through one of the facade's report senders.
    enum class Channel { PenTabletColor, RemoteTabletColor, OtherHandler, UsbPair, ScanDongle };
    void Send(Channel channel, const uint8_t report[32], int productId, const char *key);
    // The device key and product id of the identity, as the reports name the device.
    QByteArray OwnKey() const;
    int OwnProductId() const;
};

} // namespace quill

Q_DECLARE_METATYPE(quill::CTablet *)
