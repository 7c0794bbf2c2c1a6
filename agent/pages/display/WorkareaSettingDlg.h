#pragma once
// The modal dialog in which the user sets the active part of the tablet: by
// a drag, by typing, or by two taps of the pen after "set work area". It
// changes no record: the mapping page takes GetWorkRect() when accepted and
// ends the driver's pen mode after every run.
//
// The device may leave while the dialog is open; it is held weakly, and the
// closing steps then leave it alone.

#include "agent/devicelink/CTablet.h"
#include "agent/widgets/PentabletDialog.h"

#include <QPointer>
#include <QRect>
#include <QRectF>

namespace Ui {
class WorkareaSettingDlg;
}

namespace quill {



class WorkareaSettingDlg : public PentabletDialog
{
    Q_OBJECT
public:
    explicit WorkareaSettingDlg(QWidget *owner);
    ~WorkareaSettingDlg() override;

    void InitLanguageUI();
    void InitUI(CTablet *tablet, QRect tabletRect, QRectF workArea, QRect pagePictureRect, QString imagePath,
                short rotation);
    QRectF GetWorkRect() const;

    Ui::WorkareaSettingDlg *form() const { return ui; }
    // True while the pen's two taps are awaited.
    bool waitingForPen() const { return m_waiting; }

public slots:
    void on_btn_setworkarea_clicked();
    void onSetAreaOk(short x, short y, short w, short h);
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();
    void done(int result) override;

private:
    void EndPenCapture();

    Ui::WorkareaSettingDlg *ui;
    QPointer<CTablet> m_tablet;
    int m_productId = 0;
    bool m_waiting = false;
};

} // namespace quill
