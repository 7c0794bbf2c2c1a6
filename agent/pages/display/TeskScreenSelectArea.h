#pragma once
// The frame over the screen a pen display's pen is switched to, with that
// screen's name shown at its corner for three seconds. Mouse events pass
// through it; Escape or CloseWidget closes (and deletes) it.

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "agent/widgets/ChangeScreenNameTips.h"

namespace Ui {
class TeskScreenSelectArea;
}

namespace quill {



class TeskScreenSelectArea : public QWidget
{
    Q_OBJECT
public:
    explicit TeskScreenSelectArea(QWidget *parent = nullptr);
    ~TeskScreenSelectArea() override;

    void SetBackColorStyle(short style, float opacity);
    void SetScreenArea(QRect r, QString name, bool allScreens);
    QColor frameColour() const { return m_frameColour; }
    ChangeScreenNameTips *tip() const { return m_tip; }

public slots:
    void CloseWidget();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::TeskScreenSelectArea *ui;
    QPointer<ChangeScreenNameTips> m_tip;
    QColor m_frameColour;
};

} // namespace quill
