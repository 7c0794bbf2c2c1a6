#pragma once
// The pen pages' customize menu (pen tilt, pen buttons, mouse mode, click and
// tap) and the mouse-mode speed question it asks before mouse mode goes on.

#include "agent/widgets/PentabletDialog.h"

#include <QWidget>

class QCheckBox;
class QSlider;
class QPushButton;

namespace quill {

class FixLengTextLabel;
struct tagTablet_XMLData;

class CustomizePenWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CustomizePenWidget(QWidget *parent = nullptr);
    void SetChecked(bool on);
    void SetLabelText(const QString &text);
    void SetActionNum(int row) { m_nRow = row; }
    QCheckBox *checkBox() const { return m_pCheck; }

signals:
    void CustomizePenCheckBoxChange(int row, int state);

public slots:
    void on_CustomizePenCheckBox_stateChanged(int state);

private:
    FixLengTextLabel *m_pLabel = nullptr;
    QCheckBox *m_pCheck = nullptr;
    int m_nRow = 0;
};

class MouseModeSpeed : public PentabletDialog
{
    Q_OBJECT
public:
    explicit MouseModeSpeed(QWidget *parent);
    void SetMouseSpped(short speed);
    int GetMouseSpeed() const;
    QSlider *slider() const { return m_pSlider; }
    QPushButton *okButton() const { return m_pOk; }

private:
    QSlider *m_pSlider = nullptr;
    QPushButton *m_pOk = nullptr;
};

class CustomizeMenu : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRows = 4;
    static constexpr int kMouseSpeedAction = 302;

    CustomizeMenu(int pen, QWidget *parent);
    void SetActionCheckMode(tagTablet_XMLData *record);
    CustomizePenWidget *row(int number) const { return m_rows[number - 1]; }
    int pen() const { return m_nPen; }

signals:
    void CustomizeMenuAction(int pen, int action, int value);
    // The speed question is about to run (tests and screenshots reach it here).
    void speedDialogOpened(MouseModeSpeed *dialog);
    void HideDialog();

public slots:
    void on_CustomizePenCheckBoxChange(int row, int state);
    // The device the menu was opened for is no longer the one shown: the
    // menu and its speed question close, and nothing is changed.
    void OnHideDialog();

protected:
    bool event(QEvent *event) override;

private:
    int m_nPen = 0;
    short m_nSpeed = 5;
    CustomizePenWidget *m_rows[kRows] = {};
};

} // namespace quill
