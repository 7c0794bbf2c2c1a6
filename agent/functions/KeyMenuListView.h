#pragma once
// The catalog of assignable functions: a pop-up menu built in code for one
// kind of control (its mode), and the table other windows ask for the
// display text of a function id.
//
// Modes: 0 look-up only; 1 large-pen buttons; 2 thin-pen buttons; 5 eraser
// ends; 3 and 8 tablet keys (8 with the pen-display functions); 4 remote
// keys; 6 radial-menu items; 7 dongle slots.

#include <QWidget>

#include <array>
#include <cstdint>

class QAction;
class QListView;
class QMenu;

namespace quill {

class KeyMenuListView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kEntries = 43;

    explicit KeyMenuListView(QWidget *parent = nullptr);

    void SetIsTskFlag(bool penDisplay) { m_bTskFlag = penDisplay; }
    void CreateMenuList(int mode);
    void CreateActionToMenu(short group, short id, const QString &text, QMenu *menu);
    void CheckSelected(int id);
    QString GetActionString(short id) const;

    QMenu *menu() const { return m_pMenu; }
    int mode() const { return m_nMode; }
    // The entry's action (null when the mode did not create the id).
    QAction *actionOf(short id) const;

signals:
    void MenuSelected(QString text, short group, short id);

public slots:
    void OnActionKeyStoke(QAction *action);

private:
    struct Entry
    {
        QAction *action = nullptr;
        int16_t id = 0;
        int16_t group = 0;
        QMenu *menu = nullptr;
    };
    void CreateFirstClassMenu();
    void CreateMouseClicksMenu();
    void CreateTabletMenu();
    void CreateNavigationMenu();
    void CreateApplicationsMenu();
    QMenu *makeSubmenu(int titleId);
    const Entry *find(short id) const;

    QMenu *m_pMenu = nullptr;
    std::array<Entry, kEntries> m_entries{};
    int m_nLast = -1;
    int m_nDefault = 0;
    bool m_bTskFlag = false;
    QListView *m_pView = nullptr;
    QMenu *m_pMouseMenu = nullptr;
    QMenu *m_pTabletMenu = nullptr;
    QMenu *m_pNavigationMenu = nullptr;
    QMenu *m_pApplicationsMenu = nullptr;
    int m_nMode = 0;
};

} // namespace quill
