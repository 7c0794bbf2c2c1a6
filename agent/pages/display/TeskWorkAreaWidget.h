#pragma once
// The pen display's virtual tablet area drawn where it lies on the pen
// display's own screen while its pen is switched to another screen, with a
// button bar above it. In custom editing the user moves the area and resizes
// it at its corners, always within the pen display's screen; the owner reads
// the result back with GetWorkArea. Escape ends custom editing as its Cancel
// does. Closing deletes the window.

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "agent/widgets/ChangeScreenNameTips.h"

namespace Ui {
class TeskWorkAreaWidget;
}

class QPushButton;

namespace quill {



class TeskWorkAreaWidget : public QWidget
{
    Q_OBJECT
public:
    // The window's margins around the area: the button bar and its gap above.
    static constexpr int kSide = 7;
    static constexpr int kBar = 60;
    static constexpr int kTop = kBar + 7 + 12;
    static constexpr int kMinSize = 70;

    explicit TeskWorkAreaWidget(int deviceSlot, QWidget *parent = nullptr);
    ~TeskWorkAreaWidget() override;

    void SetInCustomResizeMode(bool custom, int screen);
    void SetShowBlackLineForEveryScreen(bool all);
    void SetBackColorStyle(short style, float opacity);
    void SetWorkArea(QRectF area, QString name, int x, int y);
    QRectF GetWorkArea() const { return m_area; }

    bool inCustomResizeMode() const { return m_inCustomResizeMode; }
    bool changed() const { return m_changed; }
    int nameFontSize() const { return m_nameFontSize; }
    QColor fillColour() const { return m_fillColour; }
    QPushButton *button(int which) const; // 1 switch, 2 close, 3 cancel, 4 save

public slots:
    void CloseWidget();
    void on_TeskWorkAreaSwithDisplay_clicked();
    void on_TeskWorkAreaCloseBtn_clicked();
    void on_TeskWorkAreaCancelButton_clicked();
    void on_TeskWorkAreaSaveButton_clicked();

signals:
    void ButtonSignal(int deviceSlot, int button);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void InitLanguageUI();
    void ResizeWidget();
    bool nearCorner() const { return (m_nearLeft || m_nearRight) && (m_nearTop || m_nearBottom); }

    Ui::TeskWorkAreaWidget *ui;
    QString m_screenName;
    QPointer<ChangeScreenNameTips> m_nameTip;
    QPointer<ChangeScreenNameTips> m_customTip;
    int m_deviceSlot = 0;
    bool m_allScreens = false;
    QRectF m_area;
    int m_nameFontSize = 26;
    QColor m_borderColour;
    QColor m_fillColour;
    bool m_inCustomResizeMode = false;
    bool m_moving = false;
    bool m_resizing = false;
    QPoint m_lastGlobalPos;
    int m_screenIndex = 0;
    bool m_nearLeft = false;
    bool m_nearRight = false;
    bool m_nearTop = false;
    bool m_nearBottom = false;
    bool m_changed = false;
    QString m_customTipText;
};

} // namespace quill
