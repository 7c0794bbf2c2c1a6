/*
 * Declares the picker widget and its short-lived menu holder. The picker keeps the chosen id
 * between openings, while each menu holder builds its own actions and reports a choice by signal.
 * CreateMenuList has to run before CheckSelected, which searches the entries it made.
 */
#pragma once
// The keyboard-layout picker and the pop-up menu it opens.

#include <QMenu>
#include <QWidget>

class QListView;

namespace Ui {
class GuideKeyComBox;
}

namespace quill::guide {

// The layouts in menu order; the index is the keyboard layout index.
QStringList keyboardLayoutNames();

// Owns the menu through the QObject parent chain, so deleting the view also deletes the menu and
// its actions.
class KeyMenuListView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kEntries = 41;

    explicit KeyMenuListView(QWidget *parent = nullptr);

    void CreateMenuList(int mode);
    void CheckSelected(int id);
    void CreateActionToMenu(short group, short id, const QString &text, QMenu *menu);
    QMenu *menu() const { return m_menu; }
    int EntryCount() const { return m_entryCount; }

signals:
    void MenuSelected(QString text, short group, short id);

public slots:
    void OnActionKeyStoke(QAction *action);

private:
    struct Entry
    {
        QAction *action = nullptr;
        short id = 0;
        short group = 0;
        QMenu *menu = nullptr;
    };
    QListView *m_list = nullptr;
    QMenu *m_menu = nullptr;
    Entry m_entries[kEntries];
    // Index of the last used entry, not a count: -1 when empty, 10 with the eleven layouts loaded.
    int m_entryCount = -1;
    int m_mode = 0;
};

class keycombox : public QWidget
{
    Q_OBJECT
public:
    explicit keycombox(QWidget *parent = nullptr);
    ~keycombox() override;

    void LoadRTContext(int, int, const QString &text);
    void SetWidgetHightLight(int mode);
    QString text() const;
    int currentId() const { return m_currentId; }
    bool menuOpen() const { return m_menuOpen; }
    // The menu while it is open (tests pick from it); null otherwise.
    KeyMenuListView *openView() const { return m_view; }

signals:
    void KeyComBoxChange(short group, short id, QString text);

public slots:
    void onShowMenuListView();
    void MenuSelectedAction(QString text, short group, short id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::GuideKeyComBox *ui;
    bool m_hover = false;
    bool m_menuOpen = false;
    bool m_enabled = true;
    // Id of the last pick; 0 until there is one.
    int m_currentId = 0;
    int m_menuMode = 0;
    // Set only while the menu's exec() runs; onShowMenuListView owns the view and deletes it.
    KeyMenuListView *m_view = nullptr;
};

} // namespace quill::guide
