/*
 * Turns a click in a plot into a cursor offset, marks it with a red dot and previews it with a
 * pointer picture. The offset lives in m_nX and m_nY: SetOffSetXYValue fills them, clicks caught
 * by the event filter replace them, and GetOffSetXYValue reads them back. A click takes effect at
 * once and cancelling does not restore the earlier pair, so the dialog's result has to be checked
 * before the offset is used.
 */
#include "agent/pages/display/CursorOffset.h"

#include "agent/pages/display/PenDisplayLogic.h"
#include "agent/widgets/LanguageText.h"
#include "ui_CursorOffset.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPixmap>

namespace quill {

CursorOffset::CursorOffset(QWidget *owner) : PentabletDialog(owner), ui(new Ui::CursorOffset)
{
    // Besides building the form, setupUi connects the on_..._clicked slots by object name, so
    // renaming a button or its slot silently breaks the link.
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->PentabletDialogWidget);
    ui->CursorOffsetClisckWidget->installEventFilter(this);
    ui->MousePointlabel->setPixmap(QPixmap(QStringLiteral(":/image/Res/cursor_offset_pointer.png")));
    ui->MousePointlabel->hide();
    InitLanguageUI();
}

CursorOffset::~CursorOffset()
{
    delete ui;
}

void CursorOffset::InitLanguageUI()
{
    ui->PLabelTitle->setText(languageText(QStringLiteral("Tesk.CursorOffset"), QStringLiteral("Cursor Offset")));
    ui->CursorOffsetGrayLabel1->setText(
        languageText(QStringLiteral("Tesk.PlotCursorOffset"), QStringLiteral("Plot Cursor Offset")));
    ui->CursorOffsetGrayLabel2->setText(languageText(QStringLiteral("Tesk.PreviewArea"), QStringLiteral("Preview Area")));
    ui->btn_cancel_gray->setText(languageText(QStringLiteral("Common.cancel"), QStringLiteral("CANCEL")));
    ui->btn_ok_black->setText(languageText(QStringLiteral("Preference.TeskApply"), QStringLiteral("CONFIRM")));
    const QString tips = languageText(QStringLiteral("Preference.DisplaySwitchTips4"));
    if (!tips.isEmpty())
        ui->TipsButton->SetTipsText(tips, false);
    ui->TipsButton->SetTipsWidgetSize(220, 150);
    // Measured in the title's own font, which the style sheet sets.
    ui->PLabelTitle->ensurePolished();
    // The button follows the title with a gap of 10 pixels: a title at x 20 and 100 wide puts it
    // at 130. The cap of 720 keeps a long translation from pushing it further right.
    const int titleWidth = qMin(ui->PLabelTitle->fontMetrics().horizontalAdvance(ui->PLabelTitle->text()), 720);
    ui->TipsButton->move(ui->PLabelTitle->x() + titleWidth + 10, ui->TipsButton->y());
}

void CursorOffset::SetOffSetXYValue(int x, int y)
{
    m_nX = short(x);
    m_nY = short(y);
    // The values are stored even when they lie outside the plot; the dot then stays where it was.
    if (pendisplay::insidePlot(x, y))
        ui->RedPointlabel->move(pendisplay::redDotPosition(x, y));
}

void CursorOffset::GetOffSetXYValue(int &x, int &y) const
{
    x = m_nX;
    y = m_nY;
}

void CursorOffset::OnShowCursorOffset()
{
    QPoint at;
    // Both positions are read afresh on every call, so the preview still fits after the dialog has
    // been moved.
    if (!pendisplay::previewCursorPosition(QCursor::pos(), pos(), m_nX, m_nY, at)) {
        ui->MousePointlabel->hide();
        return;
    }
    ui->MousePointlabel->move(at);
    ui->MousePointlabel->show();
}

bool CursorOffset::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->CursorOffsetClisckWidget && event->type() == QEvent::MouseButtonPress) {
        QPoint offset;
        // The position is relative to the plot widget because the filter watches that widget. A
        // click that plotOffset turns down leaves the offset and the dot unchanged.
        if (pendisplay::plotOffset(static_cast<QMouseEvent *>(event)->localPos(), offset)) {
            m_nX = short(offset.x());
            m_nY = short(offset.y());
            ui->RedPointlabel->move(pendisplay::redDotPosition(offset.x(), offset.y()));
        }
    }
    // The press is passed on even when it set an offset, so the base class still sees it.
    return PentabletDialog::eventFilter(watched, event);
}

void CursorOffset::on_btn_cancel_gray_clicked()
{
    reject();
}

void CursorOffset::on_btn_ok_black_clicked()
{
    accept();
}

} // namespace quill
