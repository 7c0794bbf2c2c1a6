#pragma once
// One tile of the remote page's dial click sequence: a dial mode's colour
// circle, its name and its function. It lights its frame while the pointer
// is over it, dims while its mode is disabled, and asks the page to edit its
// mode when it is clicked.

#include <QString>
#include <QWidget>

namespace Ui { class RemoteDialClickSeqWidget; }

namespace quill {

class RemoteDialClickSeqWidget : public QWidget
{
    Q_OBJECT
public:
    RemoteDialClickSeqWidget(int id, QWidget *parent = nullptr);
    ~RemoteDialClickSeqWidget() override;

    void SetWidgetID(int id) { m_iID = id; }
    int WidgetID() const { return m_iID; }
    void SetCircleColor(QString style);
    QString CircleColor() const { return m_strCircleStyle; }
    void SetRadioName(QString name);
    void SetRadioName();
    void SetRemoteSeModeLabel2(QString text);
    void SetWidgetEnable(bool enabled);
    bool WidgetEnabled() const { return m_bEnable; }
    void ShowHoverShadow(bool on);
    // Empties the tile before a profile is loaded into the tiles.
    void Clear();

    Ui::RemoteDialClickSeqWidget *form() const { return ui; }

signals:
    void DialSeqWidgetHover(QString style);
    void DialSeqWidgetLeave();
    void DialSeqWidgetMousePress(int id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::RemoteDialClickSeqWidget *ui;
    int m_iID = 0;
    QString m_strCircleStyle;
    bool m_bEnable = true;
    bool m_bHover = false;
};

} // namespace quill
