#pragma once
// The remote page's two pop-up menus: the key-set options under "Options"
// (RemoteOptionMenuList) and the remote's own settings under "Customize"
// (RemoteCustomizeMenuList). Each is built for one opening; the page runs
// menu() and deletes the object after. A choice is reported as the picked
// entry's text and id.

#include "DialPopupMenus.h"

class QLabel;
class QMenu;

namespace quill {

class RemoteOptionMenuList : public DialPopupMenu
{
    Q_OBJECT
public:
    // setNames: the five set names as the tabs show them, A..E.
    RemoteOptionMenuList(int setIndex, const QString *setNames, QWidget *parent = nullptr);

    // Takes Re-enable off the menu of an enabled set, Disable off a disabled
    // one's; the entry stays in the table.
    void SetMutMenuShow(bool enabled);
    QMenu *replaceMenu() const { return m_pReplaceMenu; }
    int actionStructNum() const { return int(m_entries.size()) - 1; }

signals:
    void KeyMenuListViewDelete();

private:
    void CreateCopyAction();
    void CreateResetAction();
    void CreateReplaceAllSetsMenu(const QString *setNames);
    void CreateResetALLAction();
    void CreateViewAllSetAction();
    QString named(const char *key, const char *english) const;

    QMenu *m_pReplaceMenu = nullptr;
    QString m_strSetName;
    int m_iSetIndex;
};

class RemoteCustomizeMenuList : public DialPopupMenu
{
    Q_OBJECT
public:
    explicit RemoteCustomizeMenuList(QWidget *parent = nullptr);

    // Checks the first entry with that id (a sleep or a brightness entry).
    void CheckSleepSelected(int id);
    // Shows the check mark of the orientation row 101..104 with that id only.
    void CheckRemoteRotateSelected(int id);
    QLabel *rotateCheckLabel(int id) const
    {
        return id >= 101 && id <= 104 ? m_pRotateCheckLabels[id - 101] : nullptr;
    }
    QMenu *rotateMenu() const { return m_pRotateMenu; }
    QMenu *sleepMenu() const { return m_pSleepMenu; }
    QMenu *brightnessMenu() const { return m_pBrightnessMenu; }

private:
    void CreateFirstClassMenu();
    void CreateRotateMenu();
    void CreateSleepMenu();
    void CreateBrightnessMenu();
    void CreateActionToMenu(short id, const QString &text, QMenu *menu);
    struct SpacedEntry
    {
        short id;
        const char *key;
        const char *english;
    };
    // Entries separated from each other, their texts after ten spaces.
    void CreateSpacedEntries(QMenu *target, const SpacedEntry *entries, int count);

    QMenu *m_pRotateMenu = nullptr;
    QMenu *m_pSleepMenu = nullptr;
    QMenu *m_pBrightnessMenu = nullptr;
    QLabel *m_pRotateCheckLabels[4] = {};
};

} // namespace quill
