// Pairing and diagnostics: the pairing dialog on its slots and on its device
// list, its three small boxes and the change-pairing choice, and the
// diagnostic window on a dongle and on a pen display with the low-lag row.

#include "ShotRegistry.h"

#include "agent/devicelink/CTablet.h"
#include "agent/pages/profiles/DiagnosisFunction.h"
#include "agent/pages/profiles/PairDevice.h"
#include "agent/pages/profiles/PairDeviceComfirDialog.h"
#include "agent/pages/profiles/RemovePairDevice.h"
#include "agent/store/GlobalData.h"

#include "quillmere_profilepages_autogen/include/ui_DiagnosisFunction.h"

#include <QComboBox>
#include <QStackedWidget>

#include <cstdio>
#include <functional>

namespace quill::shots {

namespace {

// Gives each pairing and diagnostics window a take function, held by a namespace-scope
// RegisterShot that enters it in the shot list before main walks that list. Shots that need
// hardware go through withDevices, which fills the first four slots of the global
// CGlobalData::TabletArray with records from device(), runs the callback and empties the table
// again. The window is built inside the callback, so it exists only while the records do. The
// small boxes need no device and get their texts by direct calls.
CTablet *device(const char *product, int type, const char *key, int pid)
{
    auto *t = new CTablet;
    tagDeviceAttributes &a = t->m_DeviceAttributes;
    // snprintf cuts a text that is too long for its field and still ends it with a null, so a
    // longer product name cannot run into the next field.
    std::snprintf(a.ProductName, sizeof a.ProductName, "%s", product);
    std::snprintf(a.mac, sizeof a.mac, "%s", key);
    // Four hex digits, padded with zeros: 0x5211 gives "PID_5211" here and "QM_5211_V1.09" below.
    std::snprintf(a.Pid, sizeof a.Pid, "PID_%04X", pid);
    std::snprintf(a.ICVersion, sizeof a.ICVersion, "QM_%04X_V1.09", pid);
    std::snprintf(a.ICData, sizeof a.ICData, "2024-05-19(109)");
    a.TabletType = int16_t(type);
    a.DeviceType[1] = uint8_t(type);
    // The 16-bit field holds ids up to 0x7FFF as positive numbers; 0x5211 is 21009 and fits.
    // m_nPid is given the number without the cast.
    a.vend_pid = int16_t(pid);
    t->m_nPid = pid;
    return t;
}

// Attached: the dongle with a pen tablet in slot 1, a tablet and a remote by
// cable, and a compact pen display with low-lag firmware; gone afterwards.
QImage withDevices(const std::function<QImage()> &take)
{
    CTablet *dongle = device("Quillmere Receiver", 0x80, "M5c1028bd5211", 0x5211);
    tagDeviceInfo &first = dongle->m_DeviceAttributes.tagDonglePairInfo[0];
    first.bPair = true;
    first.DevType = 0x11;
    // Gives "M5c1028bd5204", the same form as the keys passed to device(): an M and twelve hex
    // digits.
    std::snprintf(first.MacAddr, sizeof first.MacAddr, "M%s", "5c1028bd5204");
    CTablet *display = device("Pen Display 16", 0x32, "M5c1028bd520b", 0x520B);
    std::snprintf(display->m_szColorCmdReply, sizeof display->m_szColorCmdReply, "20240509");
    std::snprintf(reinterpret_cast<char *>(display->m_InfoBlock3), sizeof display->m_InfoBlock3, "PD16-QZ");
    display->m_nInfo6 = 3;
    display->m_nStatus5_9 = 1;
    // From here the table owns the records. The slots are overwritten without a look at what they
    // held, so they must be empty on entry.
    CGlobalData::TabletArray[0] = dongle;
    CGlobalData::TabletArray[1] = device("Pen Tablet Vale", 0x12, "M5c1028bd5201", 0x5201);
    CGlobalData::TabletArray[2] = device("Keyvane Remote", 0x20, "M5c1028bd5202", 0x5202);
    CGlobalData::TabletArray[3] = display;
    const QImage image = take();
    // The loop variable is a reference to the pointer, so the null lands in the table itself and
    // no later shot finds a deleted record. It runs over the whole table, not just the four slots
    // filled above; deleting a null slot does nothing.
    for (CTablet *&t : CGlobalData::TabletArray) {
        delete t;
        t = nullptr;
    }
    return image;
}

const RegisterShot pairSlots("PairDevice_slots", [] {
    return withDevices([] {
        PairDevice dialog(nullptr);
        return grabWindow(&dialog);
    });
});

const RegisterShot pairList("PairDevice_devices", [] {
    return withDevices([] {
        PairDevice dialog(nullptr);
        // Turns the page directly, without a click. The stack is found by its object name, which
        // must stay the same in the dialog.
        dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->setCurrentIndex(1);
        return grabWindow(&dialog);
    });
});

const RegisterShot pairQuestion("PairDeviceComfirDialog_pair", [] {
    PairDeviceComfirDialog box(nullptr);
    // The number picks the variant of the box: 0 for this question, 1 for the removal and 2 for
    // the missing dongle in the shots below.
    box.InitLanguageUI(0);
    box.SetPairDeviceName(QStringLiteral("Keyvane#5c1028bd5202"), QString(), 2);
    return grabWindow(&box);
});

const RegisterShot removeQuestion("PairDeviceComfirDialog_remove", [] {
    PairDeviceComfirDialog box(nullptr);
    box.InitLanguageUI(1);
    box.SetPairTextEdit(QStringLiteral("Pen Tablet"), 1);
    return grabWindow(&box);
});

const RegisterShot connectDongle("PairDeviceComfirDialog_connectDongle", [] {
    PairDeviceComfirDialog box(nullptr);
    box.InitLanguageUI(2);
    return grabWindow(&box);
});

const RegisterShot changePairing("RemovePairDevice", [] {
    RemovePairDevice box(nullptr);
    box.SetChangePairDeviceTextEdit(QStringLiteral("Pen Tablet"), 1);
    return grabWindow(&box);
});

// Takes the diagnostic window with `chosen` selected and one made-up input record shown. `chosen`
// is captured by reference, which holds because withDevices calls the lambda before it returns.
QImage diagnosis(const QString &chosen)
{
    return withDevices([&] {
        DiagnosisFunction window(nullptr);
        window.ReflashDeviceItem();
        // Must follow ReflashDeviceItem: a combo box that is not editable takes a text only if it
        // is already in its list, and otherwise keeps its selection.
        window.form()->DiagnosisDevicecomboBox->setCurrentText(chosen);
        window.UpdateCheckUpdateDriver(false);
        window.UpSystemVersion(QStringLiteral("Linux 6.1.0-18-amd64, Debian GNU/Linux 12 (bookworm), x86_64"));
        window.UpDriverVersion(QStringLiteral("1.3.5-88"), QStringLiteral("2.0"));
        tagMultiDriverData record;
        record.wFlags = 0x1 | 0x2 | 0x4;
        record.bStatus = 0xA1;
        record.fScreenX = 1023.5;
        record.fScreenY = 640.25;
        record.nPressure = 2841;
        record.cTiltX = -12;
        record.cTiltY = 7;
        record.bBtnMask = 2;
        record.bBtnDown = 1;
        record.nKeyIndex = 2;
        record.bKeyDown = 1;
        record.nRingDir = 1;
        window.UpdataXYZ(record);
        return grabWindow(&window);
    });
}

// The text has to equal a product name given in withDevices, letter for letter, or the picture
// shows another device.
const RegisterShot diagnosisDongle("DiagnosisFunction_dongle", [] { return diagnosis(QStringLiteral("Quillmere Receiver")); });
const RegisterShot diagnosisDisplay("DiagnosisFunction_penDisplay", [] { return diagnosis(QStringLiteral("Pen Display 16")); });

} // namespace

} // namespace quill::shots
