/*
 * Runs the radial menu window: Init gives it a record it does not own, labels and lock buttons are
 * filled from that, and a clicked sector's index picks the item whose function runs. A click on a
 * lock button is written into the same record, so it outlasts the window. Closing the visible
 * dialog emits finished, which OnFinished turns into a single call of a handler shared by all
 * menus. The record must stay alive until LetGo or another Init replaces it.
 */
#include "RadialDialog.h"
#include "agent/widgets/TranslucentWindow.h"
#include "platform/LogCategories.h"
#include "ui_RadialDialog.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/functions/CAction.h"
#include "agent/functions/KeyMenuListView.h"
#include "agent/store/AssignmentData.h"
#include "agent/store/GlobalData.h"

#include <QCursor>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>

namespace quill {

namespace {

void tellDriverClosed(int, int productId)
{
    if (productId != 0)
        devicelink::MacDriverHandleClass().sendOpenRadioMenu(false, productId);
}

RadialDialog::CloseHandler &closeHandler()
{
    static RadialDialog::CloseHandler handler = tellDriverClosed;
    return handler;
}

} // namespace

void RadialDialog::SetCloseHandler(CloseHandler handler)
{
    closeHandler() = handler ? std::move(handler) : CloseHandler(tellDriverClosed);
}

RadialDialog::RadialDialog(QWidget *parent) : QDialog(parent), ui(new Ui::RadialDialog)
{
    ui->setupUi(this);
    // The window takes no focus, so the keyboard stays with the window the user was working in.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    useTranslucencyCutToPaint(this);
    ui->BtnLock_2->hide();
    devicelink::MacDriverHandleClass().showNoActiveWindow(this);
    // Index i is the label of Items[i], which a click in sector i runs, so this order must match
    // the ring's.
    m_Labels = {ui->Item_1, ui->Item_2, ui->Item_3, ui->Item_4, ui->Item_5, ui->Item_6, ui->Item_7, ui->Item_8};
    CentreOnCursor();
    ui->Button_switch->installEventFilter(this);
    connect(ui->radialwidget, &RadialWidget::ItemClicked, this, &RadialDialog::ReciveItemClicked);
    m_pAction = new CAction;
    m_pAction->setParent(this);
    connect(m_pAction, &CAction::PostActionMsg, this, &RadialDialog::ReceivActionMsg);
    connect(this, &QDialog::finished, this, &RadialDialog::OnFinished);
    show();
}

RadialDialog::~RadialDialog()
{
    delete ui;
}

void RadialDialog::CentreOnCursor()
{
    const QPoint cursor = QCursor::pos();
    move(cursor.x() - width() / 2, cursor.y() - height() / 2);
}

// Centres again because the cursor may have moved since the constructor. With null the old labels
// and buttons stay and clicks on items do nothing.
void RadialDialog::Init(tagRadialSetNode *radial)
{
    m_pRadial = radial;
    CentreOnCursor();
    RelashLabel();
    if (!m_pRadial)
        return;
    // BtnLock stands for the pinned state and BtnLock_2 for the unpinned one; one of the two is
    // shown at a time.
    ui->BtnLock->setVisible(m_pRadial->lock != 0);
    ui->BtnLock_2->setVisible(m_pRadial->lock == 0);
}

void RadialDialog::RelashLabel()
{
    if (!m_pRadial)
        return;
    for (int i = 0; i < kRadialItemCount; ++i)
        m_Labels[size_t(i)]->setText(GetRadialName(m_pRadial->Items[i].node));
}

QString RadialDialog::GetRadialName(const tagRadialBaseNode &node) const
{
    KeyMenuListView catalog;
    catalog.CreateMenuList(6);
    const QString text = catalog.GetActionString(node.Actid);
    const QString data = assignment::readField(node);
    if (node.Actid != assignment::kKeyStrokeForm || data.isEmpty())
        return text;
    // Named as the pickers and the remote's page name it: its name, or its
    // keys as this system's keyboards name them.
    return assignment::displayName(node.Actid, data);
}

void RadialDialog::ReciveItemClicked(short sector)
{
    qCDebug(lcAgent) << "ItemClicked" << sector;
    if (!m_pRadial || sector < 0 || sector >= kRadialItemCount)
        return;
    tagRadialItemNode &item = m_pRadial->Items[sector];
    m_pAction->DoRadialMenuAction(item.node);
    if (item.lock == 0 && m_pRadial->lock == 0)
        close();
}

void RadialDialog::on_BtnLock_clicked()
{
    ui->BtnLock_2->show();
    ui->BtnLock->hide();
    if (m_pRadial)
        m_pRadial->lock = 0;
}

void RadialDialog::on_BtnLock_2_clicked()
{
    ui->BtnLock_2->hide();
    ui->BtnLock->show();
    if (m_pRadial)
        m_pRadial->lock = 1;
}

void RadialDialog::on_BtnClose_clicked()
{
    qCDebug(lcAgent) << "on_BtnClose_clicked";
    close();
}

void RadialDialog::LetGo()
{
    m_pRadial = nullptr;
    close();
}

void RadialDialog::OnFinished()
{
    if (m_bCloseHandled)
        return;
    // Set before the handler runs, so a close that it triggers cannot call it again.
    m_bCloseHandled = true;
    // A slot out of range or without a device yields product id 0.
    const CTablet *tablet =
        m_nTabletId >= 0 && m_nTabletId < kTabletSlots ? CGlobalData::TabletArray[m_nTabletId] : nullptr;
    closeHandler()(m_nTabletId, tablet ? int(tablet->m_DeviceAttributes.vend_pid) : 0);
}

bool RadialDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Button_switch) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_bDragging = true;
            m_DragStart = static_cast<QMouseEvent *>(event)->localPos().toPoint();
            break;
        case QEvent::MouseMove:
            // localPos is relative to the button, which moves with the window, so the press point
            // stays the reference: pressed at x 10 and now at 14, the window goes 4 to the right
            // and the pointer is back at 10.
            if (m_bDragging)
                move(pos() + static_cast<QMouseEvent *>(event)->localPos().toPoint() - m_DragStart);
            break;
        case QEvent::MouseButtonRelease:
            m_bDragging = false;
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RadialDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close on Escape. Other keys go to QWidget's handler, past QDialog's, so Enter
    // does not click a default button either.
    if (event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}

} // namespace quill
