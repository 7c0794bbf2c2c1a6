#pragma once
// The numbered box of a remote key, a radial-menu item or a pairing slot:
// the same box as the key picker's with its position in front.

#include <QWidget>

namespace Ui { class NumberCombox; }

namespace quill {

class NumberCombox : public QWidget
{
    Q_OBJECT
public:
    explicit NumberCombox(QWidget *parent = nullptr);
    ~NumberCombox() override;

    void SetKeyUIData(short id, const char *data);
    void SetLabel0Text(int n);
    void SetLabel1Text(QString first, const QString &second);
    void SetLabel1Text(const QString &first, const QString &second, int id);
    void SetDisableText(const QString &text);
    void SetBranchSymbolVisable(bool visible) { m_bBranchSymbol = visible; }
    void SetKeyBoxType(int type) { m_nType = type; }
    void SetWidgetHightLight(bool on);
    void SetWidgetHoverLight(bool on);
    void ShowMenuListView();

    QString data() const { return m_strData; }
    // Keeps an assignment's data without showing it (the page shows its own lines).
    void SetData(const QString &data) { m_strData = data; }
    // The whole text of the second line.
    QString secondLine() const;
    QString functionText() const { return m_strFunText; }
    short currentId() const { return m_nCurId; }
    int number() const { return m_nNumber; }
    bool isMenuOpen() const { return m_bMenuOpen; }
    Ui::NumberCombox *form() const { return ui; }

signals:
    void NumberComboxChange(int number, short group, short id, QString data);
    void HighLignSignal(int number, bool on);
    void DeleteDialog();

public slots:
    void MenuSelectedAction(QString text, short group, short id);
    void setEnabled(bool enabled);
    void MenuClose();
    // As the key box's: open menus and dialogs close, a choice on its way
    // is dropped.
    void OnHideDialog()
    {
        ++m_nLetGo;
        emit DeleteDialog();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Look { Normal, Highlighted, Hovered };
    void applyStyle(Look look);

    Ui::NumberCombox *ui;
    QString m_strData;
    QString m_strFunText;
    short m_nCurId = 0;
    int m_nNumber = 0;
    int m_nType = 4;
    bool m_bMenuOpen = false;
    bool m_bHover = false;
    bool m_bEnable = true;
    bool m_bBranchSymbol = true;
    int m_nLetGo = 0;
};

} // namespace quill
