#pragma once
// A large floating text over a screen or work area (a display's name), shown
// for three seconds or until its overlay closes it. Owners keep a QPointer:
// CloseTips deletes it.

#include <QWidget>

class QLabel;
class QTimer;

namespace quill {

class ChangeScreenNameTips : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kShowMs = 3000;

    explicit ChangeScreenNameTips(QWidget *parent = nullptr);
    ~ChangeScreenNameTips() override;

    void ShowInfoText(QString text, int x, int y);
    void ShowInfoForever(QString text, int x, int y, int width, int height);
    void SetCustomStyle(QString styleSheet);
    void CloseTips();

    QLabel *label() const { return textLabel; }
    QTimer *hideTimer() const { return timer; }

public slots:
    void handleTimeout();

private:
    QLabel *textLabel = nullptr;
    QTimer *timer = nullptr;
};

} // namespace quill
