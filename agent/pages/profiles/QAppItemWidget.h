#pragma once
// The application strip of the pen and remote pages: the entry for all other
// applications first, then the applications the user added. For now it keeps
// the entries and the choice; the strip's drawing comes with its page.

#include <QStringList>
#include <QWidget>

namespace quill {

class QAppItemWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxApps = 50;

    explicit QAppItemWidget(QWidget *parent = nullptr);

    // Empties the strip; only the entry for all other applications is left,
    // and chosen.
    void cleanAppItem();
    // False for an empty path, one already listed, or a full strip.
    bool doAddItem(const QString &path);
    int getAppCount() const { return m_paths.size(); }
    // Empty for the entry for all other applications.
    QString getSelectAppPath() const;
    void getAppList(QStringList &list) const { list = m_paths; }
    // Removes the chosen application and chooses its neighbour.
    void removeSelectItem();
    // 1 for the entry for all other applications.
    int selectedNumber() const { return m_selected < 0 ? 1 : m_selected + 2; }

signals:
    void onSelectAppItem(QString path, int index);

private:
    QStringList m_paths;
    int m_selected = -1; // into m_paths; -1: all other applications
};

} // namespace quill
