// The diagnostic window fed by hand: the live values over sequences of
// analysed reports, the details of devices placed in the device slots, and
// the rows that depend on the keyboard layout and the driver text.

#include "ProfilesFixture.h"

#include "agent/devicelink/DevicePause.h"
#include "agent/pages/profiles/DiagnosisFunction.h"

#include "quillmere_profilepages_autogen/include/ui_DiagnosisFunction.h"

#include <initializer_list>

using namespace quill;
using namespace quill::test;

namespace {

// Builds pen, dial and key records by hand, feeds them to a diagnosis window and compares the
// label texts and caption states that result. Further tests fill the device slots, let the window
// rebuild its list from them and read the details of the chosen entry. The fixture replaces the
// device link's sleeper with a counter, so pauses cost no time and can be counted. Slots, layout
// number and sleeper are global state, so the tests set them up before the window reads them, and
// they show the window before they expect a row to be visible.
tagMultiDriverData pen(uint8_t status, double x, double y, int pressure = 0, int tiltX = 0, int tiltY = 0,
                       uint8_t button = 0, bool down = false, bool eraser = false)
{
    tagMultiDriverData r;
    r.wFlags = 0x1;
    r.bStatus = status;
    r.fScreenX = x;
    r.fScreenY = y;
    r.nPressure = int16_t(pressure);
    r.cTiltX = int8_t(tiltX);
    r.cTiltY = int8_t(tiltY);
    r.bBtnMask = button;
    r.bBtnDown = down;
    r.bEraser = eraser;
    return r;
}

// Flag 0x4 marks a dial record. The sign of the direction decides which way the window counts.
tagMultiDriverData dial(int direction)
{
    tagMultiDriverData r;
    r.wFlags = 0x4;
    r.nRingDir = int16_t(direction);
    return r;
}

// Flag 0x2 marks a key record. The index starts at 0 but counts as index + 1 in the shown value,
// so key 0 adds 1 and key 2 adds 3.
tagMultiDriverData key(int index, bool down)
{
    tagMultiDriverData r;
    r.wFlags = 0x2;
    r.nKeyIndex = int16_t(index);
    r.bKeyDown = down;
    return r;
}

class DiagnosisWindow : public ProfilesTest
{
protected:
    // Counts the calls and drops the requested time, so a test can tell how often the code paused
    // but not for how long.
    struct NoPauses : devicelink::Sleeper
    {
        int pauses = 0;
        void sleepUs(unsigned long) override { ++pauses; }
    } sleeper;

    void SetUp() override { devicelink::setSleeper(&sleeper); }
    void TearDown() override
    {
        // The sleeper was registered by address and lives in this fixture, so it is taken out
        // before the fixture is destroyed.
        devicelink::setSleeper(nullptr);
        // The layout number is static and outlives the test. The keyboard test leaves it at -1, so
        // it goes back to 0 for the tests that follow.
        CGlobalData::g_key_select = 0;
        ProfilesTest::TearDown();
    }
};

TEST_F(DiagnosisWindow, LiveValuesOverSequencesOfReports)
{
    // The label is a widget's object name, looked up at run time. A name the form lacks yields a
    // null pointer and a crash, not a failed check.
    struct Step
    {
        tagMultiDriverData record;
        const char *label;
        const char *shown;
    };
    // The dial adds up steps in one direction and starts again when the direction turns: +3 is
    // followed by -1, not +2. A key record empties the dial value and its count, so the next step
    // shows +1. Held keys show as a sum of index + 1, not as a bit mask: keys 0 and 2 give 1 + 3 =
    // 4, and releasing key 0 leaves 3. Releasing key 5, which was not down, keeps the sum at 0,
    // and so does index -1.
    const std::initializer_list<Step> sequences[] = {
        {{dial(1), "diagnosis_curRingCode", "+1"},
         {dial(1), "diagnosis_curRingCode", "+2"},
         {dial(1), "diagnosis_curRingCode", "+3"},
         {dial(-1), "diagnosis_curRingCode", "-1"},
         {dial(-1), "diagnosis_curRingCode", "-2"},
         {key(0, true), "diagnosis_curRingCode", ""},
         {dial(1), "diagnosis_curRingCode", "+1"}},
        {{key(0, true), "diagnosis_curBTNCode", "1"},
         {key(2, true), "diagnosis_curBTNCode", "4"},
         {key(0, false), "diagnosis_curBTNCode", "3"},
         {key(2, false), "diagnosis_curBTNCode", "0"},
         {key(5, false), "diagnosis_curBTNCode", "0"},
         {key(-1, true), "diagnosis_curBTNCode", "0"},
         {dial(1), "diagnosis_curBTNCode", "0"}},
        {{pen(0xA0, 1023.5, 7.25, 812, -12, 30), "diagnosis_currentX", "1023.50"},
         {pen(0xA0, 1023.5, 7.25, 812, -12, 30), "diagnosis_currentY", "7.25"},
         {pen(0xA0, 1023.5, 7.25, 812, -12, 30), "diagnosis_currentXTilt", "-12"},
         {pen(0xA1, 1, 2, 8191), "diagnosis_currentZ", "8191"},
         {pen(0xA1, 1, 2, 100), "diagnosis_curPen", "In"},
         {pen(0xA2, 1, 2, 0, 0, 0, 2, true), "diagnosis_curPenBTN", "2"},
         {pen(0xA6, 1, 2, 0, 0, 0, 4, true), "diagnosis_curPenBTN", "6"},
         {key(1, true), "diagnosis_curPenBTN", ""},
         {pen(0xA4, 1, 2, 0, 0, 0, 2, false), "diagnosis_curPenBTN", "4"},
         {pen(0xA0, 1, 2, 0, 0, 0, 8, false), "diagnosis_curPenBTN", "0"},
         {pen(0xA2, 1, 2, 0, 0, 0, 2, true), "diagnosis_curPenBTN", "2"},
         {pen(0xC0, 0, 0), "diagnosis_curPen", "Out"},
         {pen(0xC0, 0, 0), "diagnosis_curPenBTN", "0"},
         {pen(0xE1, 1, 2, 5, 0, 0, 0, false, true), "diagnosis_curEraserMode", "Invert"},
         {pen(0xA1, 1, 2, 5), "diagnosis_curEraserMode", "Pen"}},
    };
    // In the pen sequence, buttons 2 and 4 held together show 6. The key record blanks that label
    // but does not forget the buttons, since releasing button 2 afterwards shows 4. A release of
    // 8, which was not pressed, ends at 0 rather than below it, and status 0xC0 shows the pen as
    // out and the buttons as 0.
    for (const auto &sequence : sequences) {
        // A fresh window for each sequence starts with no dial count and nothing held, while
        // inside a sequence these carry over from step to step.
        DiagnosisFunction window(nullptr);
        int at = 0;
        for (const Step &s : sequence) {
            window.UpdataXYZ(s.record);
            EXPECT_EQ(window.findChild<QLabel *>(QLatin1String(s.label))->text(), QString::fromUtf8(s.shown))
                << s.label << " after step " << at;
            ++at;
        }
    }

    // A report without pen data empties the pen values and greys their
    // captions; the dial caption follows the dial.
    DiagnosisFunction window(nullptr);
    Ui::DiagnosisFunction *ui = window.form();
    window.UpdataXYZ(pen(0xA0, 3, 4));
    EXPECT_TRUE(ui->labeldiagnosis_currentX->isEnabled());
    EXPECT_FALSE(ui->labeldiagnosis_Wheel->isEnabled());
    window.UpdataXYZ(dial(1));
    EXPECT_EQ(ui->diagnosis_currentX->text(), QString());
    EXPECT_EQ(ui->diagnosis_curPen->text(), QString());
    EXPECT_FALSE(ui->labeldiagnosis_currentX->isEnabled());
    EXPECT_FALSE(ui->labeldiagnosis_EraserDir->isEnabled());
    EXPECT_TRUE(ui->labeldiagnosis_Wheel->isEnabled());
}

TEST_F(DiagnosisWindow, DeviceDetailsFromTheDeviceSlots)
{
    // Slots 1 and 2 share a name on purpose, so five devices must give four entries in the list,
    // and list index and slot number differ from the third entry on.
    CTablet *dongle = place(0, "Quillmere Receiver", 0x80, "M5c1028bd5211");
    place(1, "Pen Tablet Vale", 0x12);
    place(2, "Pen Tablet Vale", 0x12, "M5c1028bd5299");
    CTablet *large = place(3, "Pen Display 24", 0x30, "M5c1028bd520a");
    CTablet *compact = place(4, "Pen Display 16", 0x32, "M5c1028bd520b");
    // Index 1 is the dongle's second pairing slot and feeds the ConnectDut2 label. The first one
    // stays unpaired, so its label must be empty.
    tagDeviceInfo &second = dongle->m_DeviceAttributes.tagDonglePairInfo[1];
    second.bPair = true;
    second.DevType = 0x11;
    // The leading M is not shown: the label joins the device name, a "#" and the remaining twelve
    // characters.
    std::strcpy(second.MacAddr, "Ma1b2c3d4e5f6");
    std::strcpy(reinterpret_cast<char *>(large->m_InfoBlock3), "PD24-2");
    // The value 2 is what the display context label shows as "DP".
    large->m_nInfo6 = 2;
    std::strcpy(compact->m_szColorCmdReply, "20240508");

    // The untranslated pass has to come first, because the text installed by translate is still in
    // force afterwards. It changes the expected name for type 0x11 from "Pen Tablet" to "Pen
    // Tablet Brisk".
    for (const bool translated : {false, true}) {
        if (translated)
            translate({{QStringLiteral("Common.PenTabletBrisk"), QStringLiteral("Pen Tablet Brisk")}});
        DiagnosisFunction window(nullptr);
        // isVisible is false for any child of a window that is not shown, so without this the
        // visibility checks below would fail whatever the rows do.
        window.show();
        Ui::DiagnosisFunction *ui = window.form();
        window.ReflashDeviceItem();
        QStringList entries;
        for (int i = 0; i < ui->DiagnosisDevicecomboBox->count(); ++i)
            entries << ui->DiagnosisDevicecomboBox->itemText(i);
        EXPECT_EQ(entries, (QStringList{QStringLiteral("Quillmere Receiver"), QStringLiteral("Pen Tablet Vale"),
                                        QStringLiteral("Pen Display 24"), QStringLiteral("Pen Display 16")}));
        // The dongle: only its second slot paired.
        EXPECT_EQ(ui->diagnosis_ConnectDut2->text(),
                  translated ? QStringLiteral("Pen Tablet Brisk#a1b2c3d4e5f6") : QStringLiteral("Pen Tablet#a1b2c3d4e5f6"));
        EXPECT_EQ(ui->diagnosis_ConnectDut1->text(), QString());
        EXPECT_TRUE(ui->labeldiagnosis_ConnectedDUT->isVisible());
        EXPECT_EQ(ui->diagnosis_Pid->text(), QStringLiteral("PID_5201"));
        EXPECT_EQ(ui->diagnosis_ICVersion->text(), QStringLiteral("QM_5201_V1.01 2024-05-11(101)"));
        EXPECT_TRUE(ui->labeldiagnosis_DeviceName->isEnabled());

        // The same name twice: the lower slot's.
        ui->DiagnosisDevicecomboBox->setCurrentIndex(1);
        EXPECT_EQ(window.selectedSlot(), 1);

        // A type-0x30 display hides the paired rows and shows its own group.
        ui->DiagnosisDevicecomboBox->setCurrentIndex(0);
        ui->DiagnosisDevicecomboBox->setCurrentIndex(2);
        EXPECT_FALSE(ui->labeldiagnosis_ConnectedDUT->isVisible());
        EXPECT_EQ(ui->diagnosis_ConnectDut2->text(), QString());
        EXPECT_TRUE(ui->Diagnosis_groupbox2_2->isVisible());
        EXPECT_EQ(ui->diagnosisDisplayModeNoLabel->text(), QStringLiteral("PD24-2"));
        EXPECT_EQ(ui->diagnosis_DisplayContext->text(), QStringLiteral("DP"));
        EXPECT_FALSE(ui->diagnosis_DisplayPoweron->isVisible());
        EXPECT_FALSE(ui->LogLagModeWidget->isVisible());
    }

    // The low-lag row from the firmware date on: one day before, the day,
    // and a text that is no number.
    const std::pair<const char *, bool> dates[] = {{"20240508", false}, {"20240509", true}, {"2024x509", false}};
    for (const auto &date : dates) {
        std::strcpy(compact->m_szColorCmdReply, date.first);
        // Status 1 is the switched-on state, which the check box must take over when the device is
        // chosen.
        compact->m_nStatus5_9 = 1;
        DiagnosisFunction window(nullptr);
        window.show();
        window.ReflashDeviceItem();
        window.form()->DiagnosisDevicecomboBox->setCurrentText(QStringLiteral("Pen Display 16"));
        EXPECT_EQ(window.form()->LogLagModeWidget->isVisible(), date.second) << date.first;
        if (date.second) {
            EXPECT_TRUE(window.form()->LogLagMode->isChecked());
            EXPECT_TRUE(window.form()->LogLagMode->isEnabled());
        }
    }

    // A device that left: its details empty, the slot kept.
    DiagnosisFunction window(nullptr);
    window.show();
    window.ReflashDeviceItem();
    // Deleting the object and clearing the slot go together, so that a lookup finds an empty slot
    // and not a freed device.
    delete CGlobalData::TabletArray[0];
    CGlobalData::TabletArray[0] = nullptr;
    // The list still holds the dongle's name and its index does not change, so the handler is
    // called directly to make the window look the device up again.
    window.on_DiagnosisDevicecomboBox_currentIndexChanged(QStringLiteral("Quillmere Receiver"));
    EXPECT_EQ(window.form()->diagnosis_Pid->text(), QString());
    EXPECT_FALSE(window.form()->labeldiagnosis_DeviceName->isEnabled());
    EXPECT_FALSE(window.form()->labeldiagnosis_ConnectedDUT->isVisible());
}

// Follows the low-lag box through a whole change: a click locks it and flags the device, and an
// answer for the selected slot unlocks it with the reported state.
TEST_F(DiagnosisWindow, LowLagSwitchWithoutADeviceSendsNothingAndAnswersOfOtherSlotsAreIgnored)
{
    CTablet *compact = place(2, "Pen Display 16", 0x32, "M5c1028bd520b");
    std::strcpy(compact->m_szColorCmdReply, "20240509");
    DiagnosisFunction window(nullptr);
    window.show();
    window.ReflashDeviceItem();
    // The display is the one device present, so filling the list selects it. The answers below are
    // matched against this slot number.
    ASSERT_EQ(window.selectedSlot(), 2);
    Ui::DiagnosisFunction *ui = window.form();
    ui->LogLagMode->click();
    EXPECT_FALSE(ui->LogLagMode->isEnabled());
    EXPECT_EQ(compact->m_bDisplayResetFlag, 1);
    // Slot 3 is another device's and -1 is no slot at all. Either one must leave the box locked,
    // as the answer for slot 2 is still awaited.
    window.SetLogLagModeBoxState(false, 3);
    window.SetLogLagModeBoxState(false, -1);
    EXPECT_FALSE(ui->LogLagMode->isEnabled());
    window.SetLogLagModeBoxState(true, 2);
    EXPECT_TRUE(ui->LogLagMode->isEnabled());
    EXPECT_TRUE(ui->LogLagMode->isChecked());

    // The display left before the next change: the box comes back at once.
    const int before = sleeper.pauses;
    delete CGlobalData::TabletArray[2];
    CGlobalData::TabletArray[2] = nullptr;
    ui->LogLagMode->click();
    EXPECT_TRUE(ui->LogLagMode->isEnabled());
    EXPECT_EQ(sleeper.pauses, before + 1); // 2 ms, no pending command to wait for
}

TEST_F(DiagnosisWindow, KeyboardAndDriverInstallRows)
{
    // Layouts 10 and 11 mark the upper edge: 10 still has a name, while 11 and -1 hide both
    // caption and value. The space at the end of "Chinese Traditional " is part of the expected
    // text.
    const std::pair<int, const char *> layouts[] = {{0, "English"}, {2, "Chinese Traditional "}, {10, "Spanish"},
                                                    {11, nullptr},  {-1, nullptr}};
    for (const auto &layout : layouts) {
        CGlobalData::g_key_select = layout.first;
        DiagnosisFunction window(nullptr);
        window.show();
        EXPECT_EQ(window.form()->diagnosis_KeyBoard_2->isVisible(), layout.second != nullptr) << layout.first;
        EXPECT_EQ(window.form()->labeldiagnosis_KeyBoard->isVisible(), layout.second != nullptr) << layout.first;
        if (layout.second) {
            EXPECT_EQ(window.form()->diagnosis_KeyBoard_2->text(), QString::fromUtf8(layout.second));
        }
    }
    // "KV" hides the row when something stands before it, as in "1KV.3". At the very start, as in
    // "KV1.3", it does not, and an empty version shows the row too.
    const std::pair<const char *, bool> drivers[] = {{"1.3.5-88", true}, {"1KV.3", false}, {"KV1.3", true}, {"", true}};
    for (const auto &driver : drivers) {
        DiagnosisFunction window(nullptr);
        window.show();
        window.UpDriverVersion(QString::fromUtf8(driver.first), QStringLiteral("2.0"));
        EXPECT_EQ(window.form()->labellabel_Driverinstall->isVisible(), driver.second) << driver.first;
        EXPECT_EQ(window.form()->label_Driverinstall->text(), QString());
        EXPECT_EQ(window.form()->diagnosis_XmlVerion->text(), QStringLiteral("2.0"));
    }
    DiagnosisFunction window(nullptr);
    window.show();
    EXPECT_FALSE(window.form()->labeldiagnosis_WintableTest->isVisible());
    EXPECT_FALSE(window.form()->LogLagModeWidget->isVisible());
    // Setting the choice from code must not emit the signal, or the window would report back what
    // it was just told. The user's click emits it once, with the toggled value false.
    QList<bool> told;
    QObject::connect(&window, &DiagnosisFunction::CheckUpdateDriver, [&](bool hide) { told << hide; });
    window.UpdateCheckUpdateDriver(true);
    EXPECT_TRUE(told.isEmpty());
    window.form()->AutomaticUpdateCheckBox->click();
    EXPECT_EQ(told, QList<bool>{false});
}

} // namespace
