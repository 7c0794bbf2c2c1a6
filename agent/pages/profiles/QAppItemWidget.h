#pragma once
// The application strip of the pen and remote pages: the entry for all other
// applications first, then the applications the user added, ten to a page and
// five pages at most. It keeps only the entries' texts and the choice; the
// stored list and the profiles are the main window's.

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quill {

class QTextIconButton;

class QAppItemWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 50; // the global entry and 49 applications
    static constexpr int kPerPage = 10;

    explicit QAppItemWidget(QWidget *parent = nullptr);
    ~QAppItemWidget() override;

    void initWidgetUI();
    // Back to the global entry alone, chosen; emits nothing.
    void cleanAppItem();
    // False for a full strip, an empty path or one already listed (exactly).
    bool doAddItem(const QString &path);
    void reLoadAppItem(int page);
    // Chooses the entry at `position` (from 0) and shows its page; emits
    // nothing, the caller shows the profile itself.
    void reloadSetSelectAppItem(int position);
    // Removes the chosen application and chooses the entry before it.
    void removeSelectItem();
    QString getSelectAppPath() const { return m_strSelectAppPath; }
    int getAppCount() const { return m_appList.size(); }
    void getAppList(QStringList &list) const { list = m_appList; }

    int m_iCurPage = 0;
    int m_iSelectButton = 1;
    int m_iSelectIndex = 1;

    // For tests and screenshots.
    QTextIconButton *button(int number) const { return m_buttons.value(number - 1); }
    QLabel *selectLine() const { return m_pSelectLine; }
    QPushButton *preButton() const { return m_pPreButton; }
    QPushButton *nextButton() const { return m_pNextButton; }

signals:
    void onSelectAppItem(QString path, int index);

public slots:
    void onToolClick(bool);
    void onPreClick(bool);
    void onNextClick(bool);

private:
    void showEntry(QTextIconButton *button, int entry);
    void moveMark(int buttonNumber);
    void applyArrowRule();
    void applyMarkRule();

    QStringList m_appList;
    QString m_strSelectAppPath;
    QList<QTextIconButton *> m_buttons;
    QLabel *m_pSelectLine = nullptr;
    QPushButton *m_pPreButton = nullptr;
    QPushButton *m_pNextButton = nullptr;
};

} // namespace quill
