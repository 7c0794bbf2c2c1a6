#pragma once
// The tablet work-area editor inside WorkareaSettingDlg: the device's picture
// with the active area on it, changed by a drag on the active surface or by
// the four boxes (tablet units). The pen's two taps reach it through the
// dialog.

#include <QPixmap>
#include <QRect>
#include <QRectF>
#include <QWidget>

namespace Ui {
class WorkAreaSettingWidget;
}

namespace quill {

class QRubber;
struct AreaBoxes;

class WorkAreaSettingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WorkAreaSettingWidget(QWidget *parent = nullptr);
    ~WorkAreaSettingWidget() override;

    void InitUI(QRect tabletRect, QRectF workArea, QRect pagePictureRect, QString imagePath, short rotation);
    void SetRange();
    void SetTabletValue(int x, int y, int w, int h);
    void SetWorkArea(QRectF area, QRect tabletRect);
    void SetWorkRect(QRectF area);
    QRect GetWorkRect() const;

    Ui::WorkAreaSettingWidget *form() const { return ui; }
    QRubber *rubber() const { return m_rubber; }
    QRect areaPictureRect() const { return m_areaPictureRect; }
    QRect tabletPictureRect() const { return m_tabletPictureRect; }
    // Where the device picture is drawn, centred in its box.
    QRect pictureRect() const;

public slots:
    void spinBox_valueChanged(int);
    void on_WorkRubberRectChange(QRect parentRect, QRect localRect);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AreaBoxes boxes() const;

    Ui::WorkAreaSettingWidget *ui;
    QRect m_areaPictureRect;
    QRect m_tabletPictureRect;
    QRect m_tabletRect;
    QRubber *m_rubber;
    QPixmap m_tabletPixmap;
};

} // namespace quill
