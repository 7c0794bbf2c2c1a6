/*
 * Runs the work-area editor as a dialog and adds the pen as a way to set the area. The set button
 * puts the driver into its area mode, starts the device's capture and waits for one SetAreaOk,
 * whose area goes to the embedded editor. InitUI has to come before that, as it supplies the
 * device and the product id. Every way of closing passes through done(), which stops a capture
 * still running before the base class ends the dialog.
 */
#include "agent/pages/display/WorkareaSettingDlg.h"
#include "ui_WorkareaSettingDlg.h"
#include "ui_WorkAreaSettingWidget.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/functions/MyLrc.h"
#include "agent/store/GlobalData.h"
#include "agent/widgets/LanguageText.h"

namespace quill {

namespace {

constexpr int kPenSetsArea = 9;  // the driver's mouse command: the pen sets the work area

} // namespace

WorkareaSettingDlg::WorkareaSettingDlg(QWidget *owner)
    : PentabletDialog(owner)
    , ui(new Ui::WorkareaSettingDlg)
{
    // setupUi also connects slots by name, on_<object>_<signal>, and it searches nested widgets
    // too. That is how btn_setworkarea, which sits inside the embedded editor, reaches its slot
    // here; renaming a button or a slot breaks the link silently at build time.
    ui->setupUi(this);
    ui->label_bg->lower();
    ui->btn_cancel->raise();
    SetQGraphicsDropShadowEffect(ui->main_WorkareaSettingDlg);
    InitLanguageUI();
}

WorkareaSettingDlg::~WorkareaSettingDlg()
{
    delete ui;
}

void WorkareaSettingDlg::InitLanguageUI()
{
    ui->btn_ok->setText(languageText(QStringLiteral("Common.ok"), ui->btn_ok->text()));
    ui->btn_cancel->setText(languageText(QStringLiteral("Common.cancel"), ui->btn_cancel->text()));
    ui->WorkareaSettingTitle->setText(
        languageText(QStringLiteral("WorkareaSetWidget.title"), ui->WorkareaSettingTitle->text()));
}

void WorkareaSettingDlg::InitUI(CTablet *tablet, QRect tabletRect, QRectF workArea, QRect pagePictureRect,
                                QString imagePath, short rotation)
{
    m_tablet = tablet;
    // The id is copied because onSetAreaOk needs it to switch the driver's mode off even when the
    // weak device pointer has become null.
    m_productId = tablet ? uint16_t(tablet->m_DeviceAttributes.vend_pid) : 0;
    if (tablet)
        connect(tablet, &CTablet::Leaving, this, &QWidget::close);
    ui->workareasetting_widget->InitUI(tabletRect, workArea, pagePictureRect, imagePath, rotation);
}

QRectF WorkareaSettingDlg::GetWorkRect() const
{
    const QRect r = ui->workareasetting_widget->GetWorkRect();
    return QRectF(r.x(), r.y(), r.width(), r.height());
}

void WorkareaSettingDlg::on_btn_setworkarea_clicked()
{
    if (!m_tablet)
        return;
    devicelink::MacDriverHandleClass().sendMouseEvent(kPenSetsArea, true, m_productId);
    m_tablet->StartAreaCapture();
    const QString hint = CGlobalData::LanguageText(QStringLiteral("PreferMapping.TabeltHelpInfo1"));
    if (CGlobalData::Show_Info)
        CGlobalData::Show_Info->ShowInfoText(hint, false);
    // The device emits on the worker thread; the automatic connection brings
    // the area here, queued.
    connect(m_tablet.data(), &CTablet::SetAreaOk, this, &WorkareaSettingDlg::onSetAreaOk, Qt::UniqueConnection);
    m_waiting = true;
}

void WorkareaSettingDlg::onSetAreaOk(short x, short y, short w, short h)
{
    ui->workareasetting_widget->SetWorkRect(QRectF(x, y, w, h));
    // One press of the button accepts one area: without this, a later capture result would
    // overwrite what the user has since typed or dragged.
    if (m_tablet)
        disconnect(m_tablet.data(), &CTablet::SetAreaOk, this, &WorkareaSettingDlg::onSetAreaOk);
    devicelink::MacDriverHandleClass().sendMouseEvent(kPenSetsArea, false, m_productId);
    m_waiting = false;
}

void WorkareaSettingDlg::on_btn_ok_clicked()
{
    accept();
}

void WorkareaSettingDlg::on_btn_cancel_clicked()
{
    reject();
}

void WorkareaSettingDlg::done(int result)
{
    // accept() and reject() both end in done(), so the capture is stopped here once for either
    // outcome.
    EndPenCapture();
    PentabletDialog::done(result);
}

void WorkareaSettingDlg::EndPenCapture()
{
    if (m_tablet) {
        m_tablet->StopAreaCapture();
        disconnect(m_tablet.data(), &CTablet::SetAreaOk, this, &WorkareaSettingDlg::onSetAreaOk);
    }
    if (CGlobalData::Show_Info)
        CGlobalData::Show_Info->CloseInfo();
    m_waiting = false;
}

} // namespace quill
