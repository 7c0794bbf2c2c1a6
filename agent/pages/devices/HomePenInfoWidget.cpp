/*
 * Lays out a tile at fixed pixel positions and turns its clicks into signals that carry the list
 * item given through setItem. Clicks on the picture come in through an event filter; a rename goes
 * from the button through a pop-up menu to ItemRenameClicked. The gauge needs two steps:
 * SetIsShowBattery records whether it is allowed, and SetBatteryValue brings it on screen.
 */
#include "agent/pages/devices/HomePenInfoWidget.h"

#include "agent/pages/devices/HomeItemCustomizeMunulist.h"
#include "agent/widgets/BatteryWidget.h"
#include "agent/widgets/TextWidgets.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

namespace quill {

namespace {
constexpr int kRenameEntry = 1;
} // namespace

HomePenInfoWidget::HomePenInfoWidget(QWidget *parent)
    : QWidget(parent)
{
    m_pIconLabel = new QLabel(this);
    m_pIconLabel->setGeometry(1, 1, 152, 138);
    m_pIconLabel->setStyleSheet(QStringLiteral("background:rgba(224,224,224,1);"));
    m_pIconLabel->setScaledContents(true);
    // QLabel has no clicked signal, so eventFilter watches the label for mouse releases.
    m_pIconLabel->installEventFilter(this);

    m_pTitle = new FixLengTextLabel(this);
    m_pTitle->setObjectName(QStringLiteral("HomeLabelName"));
    // Tall enough for a line of the window's font, descenders included.
    m_pTitle->setGeometry(0, 140, 134, 24);

    m_pRename = new QPushButton(this);
    m_pRename->setObjectName(QStringLiteral("pushButton_editApp_Tablet"));
    m_pRename->setGeometry(134, 142, 20, 20);
    m_pRename->hide();
    connect(m_pRename, &QPushButton::clicked, this, &HomePenInfoWidget::CustomButtonClicked);

    m_pBattery = new BatteryWidget(this);
    m_pBattery->setGeometry(0, 164, 70, 17);
    m_pBattery->hide();
}

void HomePenInfoWidget::SetIcon(const QString &path)
{
    m_strIcon = path;
    m_pIconLabel->setPixmap(QPixmap(path));
}

void HomePenInfoWidget::SetLabelTitle(const QString &title)
{
    m_pTitle->setText(title);
}

void HomePenInfoWidget::SetIsShowBattery(bool show)
{
    // Calling this again hides a visible gauge until the next SetBatteryValue.
    m_bShowBattery = show;
    m_pBattery->SetBatteryInit();
    // An empty gauge before the first reading would read as a flat battery.
    m_pBattery->hide();
}

void HomePenInfoWidget::SetBCustomTabletName(bool show)
{
    m_pRename->setVisible(show);
}

void HomePenInfoWidget::SetBatteryValue(int level, int charging)
{
    m_pBattery->SetBatteryValue(level, charging);
    m_pBattery->setVisible(m_bShowBattery);
    update();
}

// CloseMenu goes out on showing as well as on hiding, so an open menu closes either way.
void HomePenInfoWidget::setWidgetVisible(bool visible)
{
    setVisible(visible);
    emit CloseMenu();
}

void HomePenInfoWidget::CustomButtonClicked()
{
    // The menu object lives on this call's stack, and exec holds the call until the menu closes. A
    // pointer received through menuOpened is invalid after that. The queued selection carries
    // copies of its arguments, so it still arrives once the list is gone.
    HomeItemCustomizeMunulist list;
    // Queued, so that the rename runs after the menu has closed.
    connect(&list, &HomeItemCustomizeMunulist::MenuSelected, this, &HomePenInfoWidget::CustomizeMenuSelectedAction,
            Qt::QueuedConnection);
    connect(this, &HomePenInfoWidget::CloseMenu, &list, &QWidget::hide);
    connect(this, &HomePenInfoWidget::CloseMenu, list.menu(), &QMenu::close);
    // The menu hangs under its own tile, clear of the tile's title and gauge.
    const QPoint at = mapToGlobal(QPoint(0, height()));
    emit menuOpened(list.menu());
    list.menu()->exec(at);
}

void HomePenInfoWidget::CustomizeMenuSelectedAction(QString, int kind)
{
    if (kind == kRenameEntry)
        emit ItemRenameClicked(m_pItem);
}

bool HomePenInfoWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pIconLabel && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The label keeps receiving the mouse after a press, even when the pointer leaves it.
        // Testing the release position means that a press dragged off the picture does not count
        // as a click.
        const QRect onScreen(mapToGlobal(QPoint(0, 0)), m_pIconLabel->size());
        if (onScreen.contains(mouse->globalPos())) {
            emit ItemClicked(m_pItem);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quill
