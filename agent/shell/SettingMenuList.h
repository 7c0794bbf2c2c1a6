#pragma once
// The settings button's menu: six whole-program actions, each told apart by
// its place in the menu, never by its (translated) text.

#include <QWidget>

class QAction;
class QListView;
class QMenu;

namespace quill {

class SettingMenuList : public QWidget
{
    Q_OBJECT
public:
    enum Entry { DeleteApp, Export, Import, ResetAll, Pair, Diagnostics, EntryCount };

    explicit SettingMenuList(QWidget *parent = nullptr);

    // True disables "Delete Selected Application"; false changes nothing.
    void DisableRemoveAppaction(bool disable);
    // True takes "Delete Selected Application" out of the menu.
    void RemoveAppaction(bool remove);
    // Runs the menu at `at` (global); a chosen entry is signalled before it
    // returns.
    void exec(const QPoint &at);

    QMenu *menu() const { return m_menu; }
    QAction *action(int index) const { return m_actions[index]; }

signals:
    void MenuSelected(QString text, int index);

private slots:
    void OnActionKeyStoke(QAction *action);

private:
    void CreateConfiguration();

    QListView *m_list = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_actions[EntryCount] = {};
};

} // namespace quill
