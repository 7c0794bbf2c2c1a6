#pragma once
// The cursor offset of a pen display: a click into the circular plot picks
// how far the cursor sits from the pen tip, and the preview area shows the
// cursor so shifted while the pen moves over it.

#include "agent/widgets/PentabletDialog.h"

namespace Ui {
class CursorOffset;
}

namespace quill {

class CursorOffset : public PentabletDialog
{
    Q_OBJECT
public:
    explicit CursorOffset(QWidget *owner);
    ~CursorOffset() override;

    Ui::CursorOffset *ui;

    void SetOffSetXYValue(int x, int y);
    void GetOffSetXYValue(int &x, int &y) const;

public slots:
    // Each pen report passed to the agent while the dialog runs.
    void OnShowCursorOffset();
    void on_btn_cancel_gray_clicked();
    void on_btn_ok_black_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitLanguageUI();

    short m_nX = 0;
    short m_nY = 0;
};

} // namespace quill
