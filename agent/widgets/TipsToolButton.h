#pragma once
// The small "?" help button: a press pops up its note (TipsWidget) at an
// offset from the button; the note goes when it loses activation or when the
// owner calls OnHideDialog.

#include <QIcon>
#include <QPoint>
#include <QToolButton>

namespace quill {

class TipsWidget;

class TipsToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TipsToolButton(QWidget *parent = nullptr);
    ~TipsToolButton() override;

    // The disabled icon is the inactive path up to its last ".png" followed
    // by "_disabled.png".
    void setPressIcons(QString active, QString inactive);
    void SetTipsWidgetPos(int x, int y);
    void SetTipsText(QString text, bool rich);
    void SetTipsWidgetSize(int width, int height);

    TipsWidget *note() const { return tips; }
    bool isPressed() const { return pressed; }
    // The paths of the icon shown now, for tests and screenshots.
    QString shownIconPath() const { return shownIcon; }

public slots:
    void setButtonStatus(bool shown);
    void OnHideDialog();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showIcon(const QString &path);
    void hideNote();

    bool pressed = false;
    TipsWidget *tips = nullptr;
    QString activeIcon, inactiveIcon, disabledIcon;
    QString shownIcon;
    QPoint offset{-6, 16};
    bool mouseHeld = false;
};

} // namespace quill
