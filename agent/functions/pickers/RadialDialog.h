#pragma once
// The radial menu: a window centred on the cursor with a ring of eight items
// and a bar of buttons (pin, settings, drag handle) below it. A click on an
// item runs the item's function and closes the menu, unless the item keeps
// it open or the menu is pinned.

#include "agent/store/RadialXMLData.h"

#include <QDialog>
#include <QPoint>

#include <array>
#include <functional>

namespace Ui { class RadialDialog; }

namespace quill {

class CAction;
class WholeTextLabel;

class RadialDialog : public QDialog
{
    Q_OBJECT
public:
    // What every close of the menu does, once per menu, however it closes
    // (close button, an item, replaced by a new menu): by default tells the
    // driver, for the device in the menu's slot, that the menu is closed, and
    // nothing when the slot holds no device (product id 0). The settings
    // window puts its own use count of the driver's forwarding here; null
    // restores the default.
    using CloseHandler = std::function<void(int slot, int productId)>;
    static void SetCloseHandler(CloseHandler handler);

    explicit RadialDialog(QWidget *parent = nullptr);
    ~RadialDialog() override;

    // The radial set of the current device's current profile (not owned).
    void Init(tagRadialSetNode *radial);
    void SetTabletId(int slot) { m_nTabletId = slot; }
    void RelashLabel();
    QString GetRadialName(const tagRadialBaseNode &node) const;

    Ui::RadialDialog *form() const { return ui; }
    WholeTextLabel *itemLabel(int i) const { return m_Labels[size_t(i)]; }
    CAction *executor() const { return m_pAction; }

signals:
    void PostActionMsg(int tabletId, int msgId, int msgData);
    void ShowRadialPage();

public slots:
    void ReciveItemClicked(short sector);
    void ReceivActionMsg(int a, int b, int c) { emit PostActionMsg(a, b, c); }
    void on_BtnLock_clicked();
    void on_BtnLock_2_clicked();
    void on_BtnSetting_clicked() { emit ShowRadialPage(); }
    void on_BtnClose_clicked();
    // The record's device is leaving: the menu forgets the record and
    // closes; until Init gives it another, it runs and shows nothing.
    void LetGo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CentreOnCursor();
    void OnFinished();

    tagRadialSetNode *m_pRadial = nullptr;
    Ui::RadialDialog *ui;
    QPoint m_DragStart;
    bool m_bDragging = false;
    CAction *m_pAction = nullptr;
    std::array<WholeTextLabel *, kRadialItemCount> m_Labels{};
    int m_nTabletId = 0;
    bool m_bCloseHandled = false;
};

} // namespace quill
