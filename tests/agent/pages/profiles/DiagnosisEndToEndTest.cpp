// The diagnostic window opened from the real main window, on a private bus
// with the real driver and a simulated pen display (0x520B): the driver's
// forwarding while it is open, live pen values, the low-lag switch through
// the display's answers, and, with a pen tablet beside the display, only the
// named product's values.

#include "RealWindowFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/pages/profiles/DiagnosisFunction.h"
#include "agent/shell/MainWindow.h"
#include "agent/store/GlobalData.h"
#include "support/Spin.h"

#include "quillmere_profilepages_autogen/include/ui_DiagnosisFunction.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>

using namespace quill;
using namespace quill::test;

namespace {

QByteArray hexBytes(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The main window with the live records it was handed counted.
class CountingWindow : public MainWindow
{
public:
    int records = 0;
    void ReceivMultiData(CTablet *device, const MULTIDRDATA &record, bool eraser, int pen,
                         const QString &key) override
    {
        ++records;
        MainWindow::ReceivMultiData(device, record, eraser, pen, key);
    }
};

class DiagnosisEndToEnd : public RealWindowTest<CountingWindow>
{
protected:
    QList<QByteArray> received;

    // An input report from `device`, padded to its report size.
    static void inject(platform::VirtualHidDevice *device, const char *bytes)
    {
        QByteArray r = hexBytes(bytes);
        r.append(QByteArray(device->identity().properties.maxInputReportSize - r.size(), '\0'));
        EXPECT_GT(device->sendInputReport(r), 0);
    }

    bool got(const char *prefix) const
    {
        for (const QByteArray &r : received)
            if (r.startsWith(hexBytes(prefix)))
                return true;
        return false;
    }
};

TEST_F(DiagnosisEndToEnd, ForwardingLivePenValuesAndTheLowLagSwitch)
{
    platform::VirtualHidDevice *display = plug("520B");
    // A pen tablet beside it, whose touch is not the display's.
    platform::VirtualHidDevice *tablet = plug("5201");
    QObject::connect(display, &platform::VirtualHidDevice::outputReport,
                     [this](const QByteArray &r) { received << r.left(32); });
    startDriver();
    CTablet *device = nullptr;
    bool tabletAttached = false;
    const bool ready = spinUntil([&] {
        for (CTablet *t : CGlobalData::TabletArray) {
            if (t && t->m_nPid == 0x520B)
                device = t;
            tabletAttached |= t && t->m_nPid == 0x5201;
        }
        return device && tabletAttached && got("02 B4 10") && isHeard(tablet);
    }, 20000);
    // Which of them never came, and what the display heard, for a run that
    // fails.
    QStringList heard;
    for (const QByteArray &r : received)
        heard << QString::fromLatin1(r.left(4).toHex(' '));
    ASSERT_TRUE(ready) << "the agent " << (device ? "took" : "never took") << " the display"
                       << (tabletAttached ? "" : " and never took the tablet")
                       << (isHeard(tablet) ? "" : "; the driver never switched the tablet on") << "; it heard "
                       << heard.join(QStringLiteral(", ")).toStdString();
    main->SetCurrentDevice(device);

    auto send = [&](const char *bytes) { inject(display, bytes); };
    // The display's firmware date answer, before the window opens.
    send("02 B5 00 10 01 04 20 24 05 09");
    ASSERT_TRUE(spinUntil([&] { return QByteArray(device->m_szColorCmdReply) == "20240509"; }, 10000));
    const char hover[] = "02 A0 00 40 00 30 00 00 00 00 00 00";

    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<DiagnosisFunction *>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        Ui::DiagnosisFunction *ui = window->form();
        // The box lists both products; the display is chosen.
        EXPECT_EQ(ui->DiagnosisDevicecomboBox->count(), 2);
        ui->DiagnosisDevicecomboBox->setCurrentText(QStringLiteral("Pen Display 16"));
        EXPECT_EQ(ui->DiagnosisDevicecomboBox->currentText(), QStringLiteral("Pen Display 16"));
        EXPECT_TRUE(ui->LogLagModeWidget->isVisible());

        // The hover reaches the window only while the driver forwards.
        send(hover);
        EXPECT_TRUE(spinUntil([&] { return !ui->diagnosis_currentX->text().isEmpty(); }, 10000));
        EXPECT_FALSE(ui->diagnosis_currentY->text().isEmpty());
        EXPECT_EQ(ui->diagnosis_curPen->text(), QStringLiteral("In"));

        // Ticking sends the command; the box waits for the answer.
        received.clear();
        ui->LogLagMode->click();
        EXPECT_FALSE(ui->LogLagMode->isEnabled());
        EXPECT_TRUE(spinUntil([&] { return got("02 B5 01 05 09 00 01 00"); }, 10000));
        spinFor(100);
        EXPECT_FALSE(ui->LogLagMode->isEnabled());
        send("02 B5 00 05 09 00 01");
        EXPECT_TRUE(spinUntil([&] { return ui->LogLagMode->isEnabled(); }, 10000));
        EXPECT_TRUE(ui->LogLagMode->isChecked());
        EXPECT_EQ(device->m_bDisplayResetFlag, 0);

        // Clearing it sends the other value.
        received.clear();
        ui->LogLagMode->click();
        EXPECT_TRUE(spinUntil([&] { return got("02 B5 01 05 09 00 02 00"); }, 10000));
        send("02 B5 00 05 09 00 02");
        EXPECT_TRUE(spinUntil([&] { return ui->LogLagMode->isEnabled(); }, 10000));
        EXPECT_FALSE(ui->LogLagMode->isChecked());

        // The tablet's touch reaches the agent, not the display's values.
        const char touch[] = "02 A1 00 50 00 60 00 08 00 00 00 00";
        ui->diagnosis_currentX->clear();
        const int before = main->records;
        inject(tablet, touch);
        EXPECT_TRUE(spinUntil([&] { return main->records > before; }, 10000));
        spinFor(100);
        EXPECT_TRUE(ui->diagnosis_currentX->text().isEmpty());
        // Named in the box, the tablet shows its own.
        ui->DiagnosisDevicecomboBox->setCurrentText(QStringLiteral("Pen Tablet Tarn"));
        ASSERT_EQ(ui->DiagnosisDevicecomboBox->currentText(), QStringLiteral("Pen Tablet Tarn"));
        inject(tablet, "02 A1 00 70 00 20 00 09 00 00 00 00");
        EXPECT_TRUE(spinUntil([&] { return !ui->diagnosis_currentX->text().isEmpty(); }, 10000));
        checked = true;
        QTest::keyClick(window, Qt::Key_Escape);
    });
    main->onDiagnosisFun();
    EXPECT_TRUE(checked);
    EXPECT_EQ(main->diagnosisWindow(), nullptr);

    // Escape ended the forwarding: a hover no longer reaches the agent.
    const int before = main->records;
    EXPECT_GT(before, 0);
    send(hover);
    spinFor(500);
    EXPECT_EQ(main->records, before);
}

} // namespace
