#pragma once
// The pop-up menu of a home tile: one entry, "Edit Device Name".

#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QListView;
class QMenu;

namespace quill {

class HomeItemCustomizeMunulist : public QWidget
{
    Q_OBJECT
public:
    explicit HomeItemCustomizeMunulist(QWidget *parent = nullptr);

    QMenu *menu() const { return m_pMenu; }

public slots:
    void OnActionKeyStoke(QAction *action);

signals:
    void MenuSelected(QString text, int kind);

private:
    struct Entry
    {
        QString text;
        int kind;
    };
    QListView *m_pView = nullptr;
    QMenu *m_pMenu = nullptr;
    QList<Entry> m_entries;
};

} // namespace quill
