#pragma once
// The two pop-up menus of the dial click-sequence dialog: the function menu
// (ZoomComboList) and the mode's options menu
// (DialClickSeqSettiOptionMenuList). Each owns a QMenu and a table of its
// entries in creation order, and reports the entry the user picked as its
// text and id. The caller runs menu() itself and deletes the object after.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QAction;
class QListView;
class QMenu;

namespace quill {

class DialPopupMenu : public QWidget
{
    Q_OBJECT
public:
    QMenu *menu() const { return m_pMenu; }
    // The entries' texts in menu order, a separator as an empty string.
    QStringList shownTexts() const;
    // The action of the entry with that id (the first one), or null.
    QAction *actionFor(int16_t id) const;

signals:
    void MenuSelected(QString text, int id);

public slots:
    // Reports the entry whose action was triggered: two entries with the
    // same text still report their own ids.
    void OnActionKeyStoke(QAction *action);

protected:
    DialPopupMenu(QWidget *parent, int capacity, int minimumWidth, const QString &menuName, const QString &keyPrefix);
    // Appends an entry to `target` (the menu itself when null); an entry
    // beyond the table's room is not made (null).
    QAction *addEntry(int16_t id, QString text, QMenu *target = nullptr);
    // A submenu of the menu, styled like it.
    QMenu *addSubmenu(const QString &title, int minimumWidth = 0);

    struct Entry
    {
        QAction *action;
        int16_t id;
    };
    std::vector<Entry> m_entries;
    int m_nCapacity;

private:
    QListView *m_pListView;
    QMenu *m_pMenu;
    QString m_strKeyPrefix;
};

// What the dial does in a mode: Zoom, Scroll, Rotate, Keystroke..., Disable
// and, after a separator, Reset to Default.
class ZoomComboList : public DialPopupMenu
{
    Q_OBJECT
public:
    explicit ZoomComboList(QWidget *parent = nullptr);

public slots:
    void CreateActionToMenu(short id, QString text);
};

// Rename "<name>", Disable or Enable, Reset All Sets to Defaults.
class DialClickSeqSettiOptionMenuList : public DialPopupMenu
{
    Q_OBJECT
public:
    explicit DialClickSeqSettiOptionMenuList(QString name, QWidget *parent = nullptr);

    void CreateActionToMenu(short id, QString text);
    // Takes Enable off the menu of an enabled mode, Disable off a disabled
    // one's; the entry stays in the table.
    void SetCurrerntTabState(bool enabled);

private:
    QString m_strName;
};

} // namespace quill
