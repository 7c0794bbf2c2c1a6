#pragma once
// The screen-area editor inside ScreenSettingDialog: a scaled picture of all
// screens with the area on it, changed by a drag, by the four boxes (global
// pixels) or by two clicks on the screens themselves (SelectScreenArea).

#include <QPixmap>
#include <QRect>
#include <QWidget>

namespace Ui {
class ScreenSettingWidget;
}

namespace quill {

class QRubber;
struct AreaBoxes;

class ScreenSettingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenSettingWidget(QWidget *parent = nullptr);
    ~ScreenSettingWidget() override;

    // `screens` holds ten rectangles (0 the desktop), `pictures` entries 1..n.
    void InitUI(const QRect *screens, int &n, QRect area, const QPixmap *pictures);
    void SetRange();
    void SetScreenValue(int x, int y, int w, int h);
    QRect GetScreenRect() const;

    Ui::ScreenSettingWidget *form() const { return ui; }
    QRubber *rubber() const { return m_rubber; }
    QRect areaPictureRect() const { return m_areaPictureRect; }

public slots:
    void spinBox_valueChanged(int);
    void on_ScreenRubberRectChange(QRect parentRect, QRect localRect);
    void on_SetScreenRect(QRect rect);
    void on_btn_selectscreenarea_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AreaBoxes boxes() const;
    void UpdateAreaPicture();

    Ui::ScreenSettingWidget *ui;
    QPixmap m_screenPixmaps[10];
    QRect m_areaPictureRect;
    QRect m_pictureRects[10];
    QRect m_screenRects[10];
    int m_screenCount = 0;
    QRubber *m_rubber;
};

} // namespace quill
