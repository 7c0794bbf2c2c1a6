// The pairing dialog on a private bus with the real driver and simulated
// devices: a dongle (0x5211) and, by cable, a remote (0x5202) and a pen
// tablet (0x5201); the real main window receives the devices. What the slots and the list show, and what reaches the
// devices as the user pairs, removes, cancels, and as devices come and go.

#include "RealWindowFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/functions/pickers/NumberCombox.h"
#include "agent/pages/profiles/PairDevice.h"
#include "agent/shell/MainWindow.h"
#include "agent/store/GlobalData.h"
#include "support/CapturedLog.h"
#include "support/Spin.h"

#include "quillmere_profilepages_autogen/include/ui_PairDevice.h"
#include "quillmere_profilepages_autogen/include/ui_PairDeviceComfirDialog.h"
#include "quillmere_profilepages_autogen/include/ui_RemovePairDevice.h"
#include "agent/pages/profiles/PairDeviceComfirDialog.h"
#include "agent/pages/profiles/RemovePairDevice.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace quill;
using namespace quill::test;

namespace {

QByteArray hexBytes(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QByteArray zeroFilled(QByteArray r)
{
    r.append(QByteArray(32 - r.size(), '\0'));
    return r;
}

// Calls `act` with the next modal dialog that opens over `over` (a dialog
// already open counts as none).
void whenDialogOpens(QWidget *over, std::function<void(QDialog *)> act)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act, over] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog != over) {
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start(10);
}

class PairingEndToEnd : public RealWindowTest<MainWindow>
{
protected:
    QMap<QString, QList<QByteArray>> received;

    platform::VirtualHidDevice *plugRecorded(const char *productId)
    {
        platform::VirtualHidDevice *d = plug(productId);
        const QString name = QLatin1String(productId);
        QObject::connect(d, &platform::VirtualHidDevice::outputReport,
                         [this, name](const QByteArray &r) { received[name] << r.left(32); });
        return d;
    }

    CTablet *deviceOf(int productId) const
    {
        for (CTablet *t : CGlobalData::TabletArray)
            if (t && t->m_nPid == productId)
                return t;
        return nullptr;
    }

    // The reports a device got that start with 02 B4 or 02 B8 (pairing and scan).
    QList<QByteArray> pairingReports(const char *device) const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : received.value(QLatin1String(device)))
            if (r.startsWith(hexBytes("02 B4 20")) || r.startsWith(hexBytes("02 B4 40")) || r.startsWith(hexBytes("02 B8 01")))
                out << r;
        return out;
    }

    static QString slotName(PairDevice &d, int slot)
    {
        return PairDevice::shownName(slot == 1 ? d.form()->PairDevice1 : d.form()->PairDevice2);
    }
    static QString slotAddress(PairDevice &d, int slot)
    {
        return PairDevice::shownAddress(slot == 1 ? d.form()->PairDevice1 : d.form()->PairDevice2);
    }
    static QString greyText(PairDevice &d, int slot)
    {
        NumberCombox *box = slot == 1 ? d.form()->PairDevice1 : d.form()->PairDevice2;
        return box->findChild<QLabel *>(QStringLiteral("NCMBLabel3"))->text();
    }
    // A click on a slot box (the box in pairing mode says only which it is).
    static void clickSlot(PairDevice &d, int slot)
    {
        (slot == 1 ? d.form()->PairDevice1 : d.form()->PairDevice2)->ShowMenuListView();
    }
    static void clickRow(PairDevice &d, int row)
    {
        QListView *list = d.form()->PairDeviceListView;
        d.showClick(list->model()->index(row, 0));
    }

    void connectReport(platform::VirtualHidDevice *dongle, int slot, int type, const char *address)
    {
        QByteArray r = zeroFilled(hexBytes("02 F8 02"));
        r[3] = char(slot);
        r[4] = char(type);
        const QByteArray a = hexBytes(address);
        for (int i = 0; i < 6; ++i)
            r[10 + i] = a[i];
        r.append(QByteArray(dongle->identity().properties.maxInputReportSize - r.size(), '\0'));
        EXPECT_GT(dongle->sendInputReport(r), 0);
    }
};

TEST_F(PairingEndToEnd, PairRemoveCancelAndDevicesThatLeave)
{
    platform::VirtualHidDevice *dongleDevice = plugRecorded("5211");
    platform::VirtualHidDevice *remoteDevice = plugRecorded("5202");
    plugRecorded("5201");
    devicelink::MacDriverHandleClass().InitKeyEvent();
    startDriver();
    ASSERT_TRUE(spinUntil([&] { return deviceOf(0x5211) && deviceOf(0x5202) && deviceOf(0x5201); }, 20000));
    CTablet *dongle = deviceOf(0x5211);
    CTablet *remote = deviceOf(0x5202);
    // The driver hears a device once it has asked it for its battery.
    auto heard = [&](const char *device) {
        for (const QByteArray &r : received.value(QLatin1String(device)))
            if (r.startsWith(hexBytes("02 B4 10")))
                return true;
        return false;
    };
    ASSERT_TRUE(spinUntil([&] { return heard("5211") && !pairingReports("5211").isEmpty(); }, 10000));
    received.clear();

    // Both slots free: slot 1 lists the tablet and the remote.
    {
        PairDevice d(nullptr);
        EXPECT_EQ(slotName(d, 1), QString());
        EXPECT_EQ(greyText(d, 1), QStringLiteral("Empty"));
        clickSlot(d, 1);
        EXPECT_EQ(d.form()->stackedWidget->currentIndex(), 1);
        EXPECT_EQ(sorted(d.rowTexts()), (QStringList{QStringLiteral("Keyvane#5c1028bd5202"),
                                                     QStringLiteral("Pen Tablet#5c1028bd5201")}));
    }

    // The dongle reports a pen tablet connected in slot 1.
    connectReport(dongleDevice, 1, 0x10, "a1b2c3d4e5f6");
    ASSERT_TRUE(spinUntil([&] { return dongle->m_DeviceAttributes.tagDonglePairInfo[0].bPair; }, 10000));
    {
        PairDevice d(nullptr);
        EXPECT_EQ(slotName(d, 1), QStringLiteral("Pen Tablet"));
        EXPECT_EQ(slotAddress(d, 1), QStringLiteral("a1b2c3d4e5f6"));
        EXPECT_EQ(greyText(d, 2), QStringLiteral("Empty"));
        clickSlot(d, 2);
        EXPECT_EQ(d.rowTexts(), QStringList{QStringLiteral("Keyvane#5c1028bd5202")});

        // Cancelling the question stays on the list and sends nothing.
        whenDialogOpens(&d, [](QDialog *ask) { ask->reject(); });
        clickRow(d, 0);
        EXPECT_EQ(d.form()->stackedWidget->currentIndex(), 1);

        // Confirming pairs the remote into slot 2.
        QString question;
        whenDialogOpens(&d, [&](QDialog *ask) {
            question = static_cast<PairDeviceComfirDialog *>(ask)->form()->PairTextEdit->toPlainText();
            ask->accept();
        });
        clickRow(d, 0);
        EXPECT_EQ(question, QStringLiteral("Do you want to pair \"Keyvane#5c1028bd5202\" to connetion slot 2 ?"));
        EXPECT_EQ(d.form()->stackedWidget->currentIndex(), 0);
        EXPECT_EQ(slotName(d, 2), QStringLiteral("Keyvane"));
        EXPECT_EQ(slotAddress(d, 2), QStringLiteral("5c1028bd5202"));
    }
    QByteArray toRemote = zeroFilled(hexBytes("02 B4 20 00 28 BD 52 11")
                                     + QByteArray(reinterpret_cast<const char *>(dongle->m_DeviceInfo.mac), 6)
                                     + hexBytes("80"));
    QByteArray toDongle = zeroFilled(hexBytes("02 B4 20 02 28 BD 52 02")
                                     + QByteArray(reinterpret_cast<const char *>(remote->m_DeviceInfo.mac), 6)
                                     + hexBytes("20"));
    ASSERT_TRUE(spinUntil([&] { return pairingReports("5211").size() >= 2 && !pairingReports("5202").isEmpty(); }, 10000));
    EXPECT_EQ(pairingReports("5202"), QList<QByteArray>{toRemote});
    EXPECT_EQ(pairingReports("5211"), (QList<QByteArray>{toDongle, zeroFilled(hexBytes("02 B8 01"))}));

    // The dongle says the remote connected in slot 2: a new opening shows it.
    connectReport(dongleDevice, 2, 0x20, "5c1028bd5202");
    ASSERT_TRUE(spinUntil([&] { return dongle->m_DeviceAttributes.tagDonglePairInfo[1].bPair; }, 10000));
    received.clear();
    {
        PairDevice d(nullptr);
        EXPECT_EQ(slotName(d, 2), QStringLiteral("Keyvane"));
        EXPECT_EQ(slotAddress(d, 2), QStringLiteral("5c1028bd5202"));

        // REMOVE, then confirm the removal.
        QString change, removal;
        whenDialogOpens(&d, [&](QDialog *box) {
            change = static_cast<RemovePairDevice *>(box)->form()->PairTextEdit->toPlainText();
            whenDialogOpens(box, [&](QDialog *ask) {
                removal = static_cast<PairDeviceComfirDialog *>(ask)->form()->PairTextEdit->toPlainText();
                ask->accept();
            });
            static_cast<RemovePairDevice *>(box)->form()->button_remove->click();
        });
        clickSlot(d, 2);
        EXPECT_EQ(change, QStringLiteral("Do you want to replace or remove \"Keyvane\" form connection slot 2 ?"));
        EXPECT_EQ(removal, QStringLiteral("Are you sure you want to remove \"Keyvane\" form connection slot 2?"));
        EXPECT_EQ(slotName(d, 2), QString());
        EXPECT_EQ(greyText(d, 2), QStringLiteral("Empty"));
        EXPECT_FALSE(dongle->m_DeviceAttributes.tagDonglePairInfo[1].bPair);
    }
    ASSERT_TRUE(spinUntil([&] { return !pairingReports("5211").isEmpty(); }, 10000));
    EXPECT_EQ(pairingReports("5211").first(), zeroFilled(hexBytes("02 B4 40 02")));

    // A listed remote that left, its slot taken by another device before its
    // row is clicked, gets nothing sent.
    {
        PairDevice d(nullptr);
        clickSlot(d, 2);
        ASSERT_EQ(d.rowTexts(), QStringList{QStringLiteral("Keyvane#5c1028bd5202")});
        const int remoteSlot = remote->m_nIndex;
        remoteDevice->unplug();
        ASSERT_TRUE(spinUntil([&] { return CGlobalData::TabletArray[remoteSlot] == nullptr; }, 10000));
        plugRecorded("5203");
        ASSERT_TRUE(spinUntil([&] { return CGlobalData::TabletArray[remoteSlot] != nullptr; }, 10000));
        spinFor(200);
        received.clear();
        CapturedLog log;
        whenDialogOpens(&d, [](QDialog *ask) { ask->accept(); });
        clickRow(d, 0);
        EXPECT_EQ(log.matching(QStringLiteral("nothing sent")).size(), 1);
        EXPECT_EQ(d.form()->stackedWidget->currentIndex(), 0);
        spinFor(300);
        for (const char *device : {"5211", "5201", "5203"})
            EXPECT_TRUE(pairingReports(device).isEmpty()) << device;
    }

    // The dongle leaves while the question is open: nothing is sent, the
    // slots say there is no dongle, and a slot click gives the notice.
    // REPLACE lists the slot's own tablet again beside the other one; the
    // question names both.
    {
        PairDevice d(nullptr);
        whenDialogOpens(&d, [](QDialog *box) { static_cast<RemovePairDevice *>(box)->form()->button_replace->click(); });
        clickSlot(d, 1);
        ASSERT_EQ(d.form()->stackedWidget->currentIndex(), 1);
        EXPECT_EQ(sorted(d.rowTexts()), (QStringList{QStringLiteral("Pen Tablet#5c1028bd5201"),
                                                     QStringLiteral("Pen Tablet#5c1028bd5203")}));
        QString question;
        whenDialogOpens(&d, [&](QDialog *ask) {
            question = static_cast<PairDeviceComfirDialog *>(ask)->form()->PairTextEdit->toPlainText();
            ask->reject();
        });
        clickRow(d, int(d.rowTexts().indexOf(QStringLiteral("Pen Tablet#5c1028bd5201"))));
        EXPECT_EQ(question, QStringLiteral("Do you want to replace \"Pen Tablet\" with \"Pen Tablet#5c1028bd5201\" int Slot 1?"));
    }
    {
        PairDevice d(main.get());
        QObject::connect(main.get(), &MainWindow::DongleConnect, &d, &PairDevice::onDongleConnect);
        whenDialogOpens(&d, [](QDialog *box) { static_cast<RemovePairDevice *>(box)->form()->button_replace->click(); });
        clickSlot(d, 1);
        ASSERT_EQ(d.form()->stackedWidget->currentIndex(), 1);
        ASSERT_FALSE(d.rowTexts().isEmpty());
        received.clear();
        const int dongleSlot = dongle->m_nIndex;
        QString toldWhileAsking;
        whenDialogOpens(&d, [&](QDialog *ask) {
            dongleDevice->unplug();
            // The window tells the dialog at once, the question still open.
            EXPECT_TRUE(spinUntil([&] { return d.form()->stackedWidget->currentIndex() == 0; }, 10000));
            EXPECT_EQ(CGlobalData::TabletArray[dongleSlot], nullptr);
            toldWhileAsking = greyText(d, 2);
            ask->accept();
        });
        clickRow(d, 0);
        EXPECT_EQ(toldWhileAsking, QStringLiteral("Dongle not detected"));
        EXPECT_EQ(d.form()->stackedWidget->currentIndex(), 0);
        EXPECT_EQ(greyText(d, 1), QStringLiteral("Dongle not detected"));
        EXPECT_EQ(greyText(d, 2), QStringLiteral("Dongle not detected"));
        spinFor(300);
        for (const char *device : {"5201", "5203"})
            EXPECT_TRUE(pairingReports(device).isEmpty()) << device;

        bool oneButton = false;
        QString notice;
        whenDialogOpens(&d, [&](QDialog *box) {
            auto *form = static_cast<PairDeviceComfirDialog *>(box)->form();
            oneButton = form->ApplyAPP_ok->isVisible() && !form->ApplyAPP_cancel->isVisible();
            notice = form->PairDeviceTitlelabel->text();
            box->accept();
        });
        clickSlot(d, 1);
        EXPECT_TRUE(oneButton);
        EXPECT_EQ(notice, QStringLiteral("Connect Dongle"));
    }
}

} // namespace
