#pragma once
// The box that shows and changes the function of a pen button or tablet
// key: the function's name on its first line, its details on the second; a
// click opens the catalog above or below it.

#include <QWidget>

namespace Ui { class KeyCombox; }

namespace quill {

class KeyCombox : public QWidget
{
    Q_OBJECT
public:
    explicit KeyCombox(QWidget *parent = nullptr);
    ~KeyCombox() override;

    void SetKeyUIData(short id, const char *data);
    void SetKeyBoxType(int type) { m_nType = type; }
    void SetTeskFlag(bool penDisplay) { m_bTskFlag = penDisplay; }
    void SetWidgetHightLight(bool on);
    void SetWidgetHoverLight(bool on);
    void ShowMenuListView();

    QString data() const { return m_strData; }
    short currentId() const { return m_nCurId; }
    bool isMenuOpen() const { return m_bMenuOpen; }
    bool isHovered() const { return m_bHover; }
    Ui::KeyCombox *form() const { return ui; }

signals:
    void KeyComBoxChange(short group, short id, QString data);
    void HighLignSignal(bool on);
    void HideDialog();

public slots:
    void MenuSelectedAction(QString text, short group, short id);
    void setEnabled(bool enabled) { m_bEnable = enabled; }
    // The device the box shows is leaving or another is shown: an open menu
    // or dialog closes, and a choice still on its way is dropped.
    void OnHideDialog()
    {
        ++m_nLetGo;
        emit HideDialog();
    }
    void SetWidgetHightLightFalse();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyStyle(const char *frame);

    Ui::KeyCombox *ui;
    QString m_strData;
    short m_nCurId = 0;
    bool m_bHover = false;
    bool m_bMenuOpen = false;
    bool m_bEnable = true;
    bool m_bTskFlag = false;
    int m_nType = 0;
    int m_nLetGo = 0;
};

} // namespace quill
