/*
 * Runs the dialog as a small state machine over the chosen slot, the dongle's table index and the
 * listed rows. Init finds the dongle and fills both slot boxes. A click on a box then leads to the
 * no-dongle notice, the device list or the change question. Questions run in nested event loops,
 * during which devices can come and go, so stillValid checks the table again after each answer and
 * before anything is sent. Pairing and removal are reported through the CTablet objects, and the
 * boxes change only after those calls succeed.
 */
#include "agent/pages/profiles/PairDevice.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DataAction.h"
#include "agent/functions/pickers/NumberCombox.h"
#include "agent/pages/profiles/PairDeviceComfirDialog.h"
#include "agent/pages/profiles/RemovePairDevice.h"
#include "agent/store/GlobalData.h"
#include "agent/widgets/LanguageText.h"
#include "agent/widgets/TextWidgets.h"
#include "agent/widgets/TipsToolButton.h"
#include "ui_PairDevice.h"

#include <QDebug>
#include <QStandardItemModel>

namespace quill {

namespace {

const char kTipsPage[] =
    "To use our devices wirelessly, they must be paired to the dongle. \nThe initial pairing requires both the device "
    "(via the included USB cable) and the dongle to be connected to your computer at the same time. \nA single dongle "
    "can support wireless connection for up to two Quillmere devices. \nTo remove or replace a pairing, select the "
    "device from a connection slot and follow the prompts.";

// Finds the label by its object name inside the box. A missing label gives an empty string, which
// callers can't tell from a label without text.
QString labelText(const NumberCombox *box, const char *name)
{
    const auto *label = box->findChild<FixLengTextLabel *>(QLatin1String(name));
    return label ? label->text() : QString();
}

QString freeSlotText()
{
    return languageText(QStringLiteral("PairDevice.empty"), QStringLiteral("Empty"));
}

} // namespace

// The model is a child of this dialog, so Qt frees it, while the form is a plain pointer deleted
// in the destructor.
PairDevice::PairDevice(QWidget *parent)
    : PentabletDialog(parent)
    , ui(new Ui::PairDevice)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->PairDeviceWidget);
    ui->PairDeviceListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pDeviceModel = new QStandardItemModel(this);
    const QPoint at = ui->TipsButton->pos();
    ui->TipsButton->SetTipsWidgetSize(204, 400);
    // The offsets subtract the button's own position: for a button at (300, 20) the call passes
    // -514 and -30.
    ui->TipsButton->SetTipsWidgetPos(-214 - at.x(), -10 - at.y());
    ui->TipsButton->setPressIcons(QStringLiteral(":/image/Res/Helpicon-Active.png"),
                                  QStringLiteral(":/image/Res/Helpicon-Inactive.png"));
    ui->TipsButton->setIconSize(QSize(43, 43));
    for (int slot = 1; slot <= 2; ++slot) {
        NumberCombox *box = slotBox(slot);
        box->SetLabel0Text(slot);
        box->SetKeyBoxType(7);
        connect(box, &NumberCombox::NumberComboxChange, this, &PairDevice::OnNumberComboxClick);
    }
    InitLanguageUI();
    ui->stackedWidget->setCurrentIndex(0);
    // setCurrentIndex emits no signal when page 0 is already current, so the handler is called
    // directly to set the title and the buttons.
    on_stackedWidget_currentChanged(0);
    Init();
}

PairDevice::~PairDevice()
{
    delete ui;
}

// Only 2 selects the second box; any other number falls back to the first, so the result is one of
// the two boxes whatever is passed.
NumberCombox *PairDevice::slotBox(int slot) const
{
    return slot == 2 ? ui->PairDevice2 : ui->PairDevice1;
}

QString PairDevice::shownName(const NumberCombox *box)
{
    return labelText(box, "NCMBLabel1");
}

QString PairDevice::shownAddress(const NumberCombox *box)
{
    return labelText(box, "NCMBLabel2");
}

// The texts come in list order, so entry n belongs to row n of the view.
QStringList PairDevice::rowTexts() const
{
    QStringList out;
    for (const pairing::Row &row : m_vecRowDeviceIndex)
        out << row.text;
    return out;
}

void PairDevice::InitLanguageUI()
{
    m_strTabletTypeName = pairing::tabletTypeName();
    m_strRemoteTypeName = pairing::remoteTypeName();
    setTranslatedText(ui->UseReceiverLabel, "PairDevice.Receiver");
    setTranslatedText(ui->ConectedUseDeviceLabel, "PairDevice.ConnectUsb");
    setTranslatedText(ui->PairDeviceRefreshBtn, "PairDevice.Refresh");
    setTranslatedText(ui->PairDeviceCloseBtn, "Common.Close");
    setTranslatedText(ui->PairDeviceBackBtn, "Common.GoBack");
    setTranslatedText(ui->WirelessPairTips1, "PairDevice.tips1");
    setTranslatedText(ui->WirelessPairTips2, "PairDevice.tips2");
    setTranslatedText(ui->WirelessPairTips3, "PairDevice.tips3");
    setTranslatedText(ui->PairDeviceTitle, "PairDevice.tips4");
    setTranslatedText(ui->PairDevicePage2Tip1, "PairDevice.tips5");
    ui->TipsButton->SetTipsText(languageText(QStringLiteral("PairDevice.tipspage"), QString::fromUtf8(kTipsPage)), false);
}

// Searches the device table afresh and redraws both boxes, so it can be called again after any
// change. When no dongle is found, m_iDongleIndex keeps its former value; m_bFindDongle tells
// whether the index counts.
bool PairDevice::Init()
{
    m_bFindDongle = false;
    const int dongle = pairing::findDongle();
    if (dongle >= 0) {
        m_iDongleIndex = dongle;
        m_bFindDongle = true;
    }
    // Both boxes start out as free, because the loop below skips slots that have nothing to show.
    for (int slot = 1; slot <= 2; ++slot)
        slotBox(slot)->SetDisableText(freeSlotText());
    if (m_bFindDongle) {
        const tagDeviceAttributes &a = CGlobalData::TabletArray[m_iDongleIndex]->m_DeviceAttributes;
        for (int slot = 1; slot <= 2; ++slot) {
            // Slots count from 1 and the array from 0, so slot 2 reads tagDonglePairInfo[1].
            const pairing::SlotView view = pairing::slotView(a.tagDonglePairInfo[slot - 1]);
            // An empty type name covers an unpaired entry as well as a paired one whose type
            // slotView doesn't know.
            if (view.typeName.isEmpty())
                continue;
            slotBox(slot)->setEnabled(true);
            slotBox(slot)->SetLabel1Text(view.typeName, view.address);
        }
    } else {
        const QString none = languageText(QStringLiteral("PairDevice.donglenoconnect"), QStringLiteral("Dongle not detected"));
        for (int slot = 1; slot <= 2; ++slot)
            slotBox(slot)->SetDisableText(none);
    }
    ui->WirelessParingwidget->setEnabled(true);
    // Free boxes, and boxes without a dongle, stay enabled too: a click on them has to reach
    // OnNumberComboxClick, which opens the list or the notice.
    for (int slot = 1; slot <= 2; ++slot)
        slotBox(slot)->setEnabled(true);
    return m_bFindDongle;
}

// Entering page 1 uses m_iCurrentSlot for both the title and the list, so the slot must be set
// before the page is switched.
void PairDevice::on_stackedWidget_currentChanged(int index)
{
    if (index == 0) {
        const QString title = languageText(QStringLiteral("SettingMenu.5"));
        // Without a translation the title already on the label stays.
        if (!title.isEmpty())
            ui->PairDeviceTitlelabel->setText(title);
    } else if (index == 1) {
        const QString title = languageText(QStringLiteral("PairDevice.title"));
        if (!title.isEmpty())
            ui->PairDeviceTitlelabel->setText(title + QStringLiteral(" - ") + languageText(QStringLiteral("PairDevice.Slot"))
                                              + QLatin1Char(' ') + QString::number(m_iCurrentSlot));
        EmumUsbDevice();
    }
    ui->PairDeviceCloseBtn->setVisible(index == 0);
    ui->PairDeviceRefreshBtn->setVisible(index == 1);
    ui->PairDeviceBackBtn->setVisible(index == 1);
}

// Rebuilds the list for the current slot, leaving out what would clash with the other one: for
// slot 1 it passes on what box 2 shows. Model rows and m_vecRowDeviceIndex are filled in the same
// order, which lets showClick use the row number as an index.
void PairDevice::EmumUsbDevice()
{
    m_pDeviceModel->clear();
    const NumberCombox *other = slotBox(m_iCurrentSlot == 1 ? 2 : 1);
    m_vecRowDeviceIndex = pairing::pairableRows(shownName(other), shownAddress(other));
    for (const pairing::Row &row : m_vecRowDeviceIndex)
        m_pDeviceModel->appendRow(new QStandardItem(row.text));
    ui->PairDeviceListView->setModel(m_pDeviceModel);
    // This method runs on each visit to page 1 and each refresh; connecting every time would make
    // one click call showClick several times.
    if (!m_bListClickConnected) {
        connect(ui->PairDeviceListView, &QListView::clicked, this, &PairDevice::showClick);
        m_bListClickConnected = true;
    }
}

// The offset (-1, -1) stands for "leave it centred". Any other offset is added to this dialog's
// position: (200, 50) over a dialog at (300, 100) puts the question at (500, 150).
bool PairDevice::runOver(PentabletDialog &dialog, const QPoint &offsetFromThis)
{
    // The size is taken before shrinking, since it could not be restored afterwards otherwise.
    const QSize former = size();
    dialog.ShowDialogInCenter();
    if (offsetFromThis != QPoint(-1, -1))
        dialog.move(pos() + offsetFromThis);
    resize(0, 0);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    resize(former);
    return accepted;
}

void PairDevice::OnNumberComboxClick(int slot)
{
    // Forcing the number to 1 or 2 keeps the later m_iCurrentSlot - 1 within the pair array.
    m_iCurrentSlot = slot == 2 ? 2 : 1;
    if (!m_bFindDongle) {
        PairDeviceComfirDialog notice(this);
        notice.InitLanguageUI(2);
        notice.ShowDialogInCenter();
        notice.exec();
        return;
    }
    // The name is kept for the questions that follow. If it is empty, the slot is free and
    // showClick later asks the pair question; otherwise it asks the replace question.
    m_strSlotDeviceName = shownName(slotBox(m_iCurrentSlot));
    if (m_strSlotDeviceName.isEmpty()) {
        ui->stackedWidget->setCurrentIndex(1);
        return;
    }
    RemovePairDevice change(this);
    change.SetChangePairDeviceTextEdit(m_strSlotDeviceName, m_iCurrentSlot);
    // The dialog lives on the stack, so both connections end when it is destroyed on return.
    connect(&change, &RemovePairDevice::on_remove_device, this, &PairDevice::onRemovePairDevice);
    connect(&change, &RemovePairDevice::on_replace_device, this, &PairDevice::onReplacePairDevice);
    runOver(change);
}

// A null row checks the dongle alone. On failure the page and boxes are already reset and
// m_iDongleIndex may have changed, so the caller must stop there.
bool PairDevice::stillValid(const pairing::Row *row)
{
    if (!pairing::isDongleAt(m_iDongleIndex)) {
        qWarning("PairDevice: device slot %d no longer holds the dongle; nothing sent", m_iDongleIndex);
    } else if (row && !pairing::rowStillAttached(*row)) {
        qWarning() << "PairDevice:" << row->text << "is no longer attached at device slot" << row->deviceIndex
                   << "; nothing sent";
    } else {
        return true;
    }
    ui->stackedWidget->setCurrentIndex(0);
    Init();
    return false;
}

void PairDevice::showClick(QModelIndex index)
{
    const int r = index.row();
    if (r < 0 || r >= m_vecRowDeviceIndex.size())
        return;
    // The row is copied, so it stays the one that was asked about even if the list is filled again
    // while the question is open.
    const pairing::Row row = m_vecRowDeviceIndex[r];
    PairDeviceComfirDialog ask(this);
    ask.InitLanguageUI(0);
    ask.SetPairDeviceName(row.text, m_strSlotDeviceName, m_iCurrentSlot);
    if (!runOver(ask))
        return;
    if (!stillValid(&row))
        return;
    // The pointers are fetched after the check, not before the question, because the table entries
    // may change while it is open.
    CTablet *device = CGlobalData::TabletArray[row.deviceIndex];
    CTablet *dongle = CGlobalData::TabletArray[m_iDongleIndex];
    // The device learns the dongle first; the dongle then takes it into the slot.
    if (device->USBPairDevice(dongle->m_DeviceInfo, 0)
        && dongle->USBPairDevice(device->m_DeviceInfo, uint8_t(m_iCurrentSlot))) {
        dongle->ReflashDongleDevice();
        // pairableRows joins type and address with "#", so "Pen Tablet#A1B2" splits into "Pen
        // Tablet" and "A1B2".
        const int hash = row.text.indexOf(QLatin1Char('#'));
        slotBox(m_iCurrentSlot)->SetLabel1Text(row.text.left(hash), row.text.mid(hash + 1));
    }
    ui->stackedWidget->setCurrentIndex(0);
}

// Sends nothing to the dongle: it only opens the list, with the slot and its name kept so that a
// row click asks the replace question.
void PairDevice::onReplacePairDevice()
{
    if (m_bFindDongle)
        ui->stackedWidget->setCurrentIndex(1);
}

// Only the dongle has to be present, as the removal goes to it alone; the paired device may be
// away. If the dongle refuses, the box and the stored entry stay as they were.
void PairDevice::onRemovePairDevice()
{
    PairDeviceComfirDialog ask(this);
    ask.InitLanguageUI(1);
    ask.SetPairTextEdit(m_strSlotDeviceName, m_iCurrentSlot);
    if (!runOver(ask, QPoint(200, 50)))
        return;
    if (!stillValid(nullptr))
        return;
    CTablet *dongle = CGlobalData::TabletArray[m_iDongleIndex];
    if (!dongle->ClearUSBPairDevice(dongle->m_DeviceInfo, uint8_t(m_iCurrentSlot)))
        return;
    dongle->ReflashDongleDevice();
    slotBox(m_iCurrentSlot)->SetDisableText(freeSlotText());
    // The hold lasts until the end of the function and so covers the write to the shared
    // attributes below.
    devicelink::WorkerHold hold;
    // slotView reads this flag, so a later Init that finds it cleared shows the slot as free. Slot
    // 2 clears entry 1.
    dongle->m_DeviceAttributes.tagDonglePairInfo[m_iCurrentSlot - 1].bPair = false;
}

void PairDevice::on_PairDeviceBackBtn_clicked()
{
    ui->stackedWidget->setCurrentIndex(0);
    Init();
}

void PairDevice::on_PairDeviceRefreshBtn_clicked()
{
    EmumUsbDevice();
}

void PairDevice::on_PairDeviceCloseBtn_clicked()
{
    accept();
}

// A connection matters only while no dongle is known, and its index is ignored because Init
// searches by itself. A disconnection counts only for the dongle in use; Init may then pick up
// another one.
void PairDevice::onDongleConnect(bool connected, int index)
{
    if (connected) {
        if (!m_bFindDongle)
            Init();
        return;
    }
    if (index != m_iDongleIndex)
        return;
    ui->stackedWidget->setCurrentIndex(0);
    Init();
}

} // namespace quill
