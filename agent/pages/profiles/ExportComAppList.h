#pragma once
// The export dialog's own pop-up list of the application rows, in place of
// the combo box's drop-down: at most 30 rows, the current one checked.

#include <QWidget>

class QAction;
class QListView;
class QMenu;

namespace quill {

class ExportComAppList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 30;

    explicit ExportComAppList(QWidget *parent = nullptr);
    ~ExportComAppList() override;

    void setContextString(const QStringList &texts);
    void CheckSelected(int row);
    QMenu *menu() const { return m_pMenu; }

signals:
    void MenuSelected(QString text, int row);

public slots:
    void OnActionKeyStoke(QAction *action);
    bool CreateActionToMenu(short row, QString text);

private:
    struct Entry
    {
        QAction *action = nullptr;
        short row = 0;
    };
    Entry m_entries[kMaxRows + 1];
    int m_iLastIndex = -1;
    QListView *m_pView = nullptr;
    QMenu *m_pMenu = nullptr;
};

} // namespace quill
