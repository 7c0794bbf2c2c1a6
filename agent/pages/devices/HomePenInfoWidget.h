#pragma once
// One tile of the home page: a device's or pen's picture, its title, for
// wireless devices a battery gauge once the device has reported its level,
// and for renamable devices a button with a one-entry menu.

#include <QString>
#include <QWidget>

class QLabel;
class QListWidgetItem;
class QPushButton;

namespace quill {

class BatteryWidget;
class FixLengTextLabel;

class HomePenInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit HomePenInfoWidget(QWidget *parent = nullptr);

    void SetIcon(const QString &path);
    void SetLabelTitle(const QString &title);
    void SetIsShowBattery(bool show);
    void SetBCustomTabletName(bool show);
    void SetBatteryValue(int level, int charging);
    void setWidgetVisible(bool visible);

    void setItem(QListWidgetItem *item) { m_pItem = item; }
    QListWidgetItem *item() const { return m_pItem; }
    QString icon() const { return m_strIcon; }
    bool showsBattery() const { return m_bShowBattery; }
    QLabel *iconLabel() const { return m_pIconLabel; }
    FixLengTextLabel *titleLabel() const { return m_pTitle; }
    QPushButton *renameButton() const { return m_pRename; }
    BatteryWidget *battery() const { return m_pBattery; }

public slots:
    void CustomButtonClicked();
    void CustomizeMenuSelectedAction(QString text, int kind);

signals:
    void ItemClicked(QListWidgetItem *item);
    void ItemRenameClicked(QListWidgetItem *item);
    void CloseMenu();
    // The tile's menu is about to run (tests and screenshots reach it here).
    void menuOpened(QWidget *menu);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_pIconLabel = nullptr;
    FixLengTextLabel *m_pTitle = nullptr;
    QPushButton *m_pRename = nullptr;
    BatteryWidget *m_pBattery = nullptr;
    QListWidgetItem *m_pItem = nullptr;
    QString m_strIcon;
    bool m_bShowBattery = false;
};

} // namespace quill
