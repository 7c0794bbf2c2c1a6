#pragma once
// A combo box whose mouse press opens a styled pop-up menu of its own
// (MenuComboBoxList) below the box, with the current entry ticked. The closed
// box may show a title text that is not one of the entries.

#include <QAction>
#include <QComboBox>
#include <QStringList>

class QListView;
class QMenu;

namespace quill {

class MenuComboBoxList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTableSize = 20;
    static constexpr int kOfferedEntries = 10;

    explicit MenuComboBoxList(QWidget *parent = nullptr);
    ~MenuComboBoxList() override;

    void CreateMenuListItem(QStringList texts);
    void SetCheckedItem(QString text);
    QMenu *menu() const { return listMenu; }

public slots:
    void CreateActionToMenu(short value, QString text);
    void OnActionKeyStoke(QAction *action);

signals:
    void MenuSelected(QString text, int value);

private:
    struct Entry
    {
        QAction *action = nullptr;
        short value = 0;
    };
    Entry entries[kTableSize];
    int lastEntry = -1;
    QListView *view = nullptr;
    QMenu *listMenu = nullptr;
};

class MenuCombox : public QComboBox
{
    Q_OBJECT
public:
    explicit MenuCombox(QWidget *parent = nullptr);
    ~MenuCombox() override;

    void addMenuItem(const QString &text);
    void setTitleText(QString text);
    void ClearMenuItem();
    void setMenuCoordinateOffset(int x, int y);
    void setCurIndex(int index);
    QStringList menuItems() const { return entries; }

public slots:
    void MenuSelectedAction(QString text, int index);

signals:
    void MenuComboxActiveItem(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QStringList entries;
    int offsetX = 0;
    int offsetY = 0;
};

} // namespace quill
