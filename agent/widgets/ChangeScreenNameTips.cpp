#include "agent/widgets/ChangeScreenNameTips.h"
#include "agent/widgets/TranslucentWindow.h"

#include <QLabel>
#include <QTimer>

namespace quill {

ChangeScreenNameTips::ChangeScreenNameTips(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    useTranslucencyCutToPaint(this);
    setAttribute(Qt::WA_DeleteOnClose);
    textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("ChangeScreenNameTips"));
    textLabel->setGeometry(0, 0, 520, 100);
    textLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    textLabel->setWordWrap(true);
    // The window is only as large as its text, so its transparent rest
    // catches no clicks meant for what lies below.
    resize(textLabel->size());
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ChangeScreenNameTips::handleTimeout);
}

ChangeScreenNameTips::~ChangeScreenNameTips() = default;

void ChangeScreenNameTips::ShowInfoText(QString text, int x, int y)
{
    if (text.isEmpty())
        return;
    textLabel->setText(text);
    textLabel->move(0, 0);
    resize(textLabel->size());
    move(x, y);
    show();
    timer->start(kShowMs);
    repaint();
}

void ChangeScreenNameTips::ShowInfoForever(QString text, int x, int y, int width, int height)
{
    if (text.isEmpty())
        return;
    textLabel->resize(width, height);
    textLabel->setText(text);
    // The text stands centred in the box it is given (the style sheet may
    // hold the box to a minimum size), but the window holds only the text:
    // the rest of the box catches no click meant for what lies under it, and
    // a compositing manager draws no shadow over the screen there.
    textLabel->move(0, 0);
    const QRect ink = paintedBounds(textLabel);
    const QRect held = ink.isEmpty() ? QRect(QPoint(0, 0), textLabel->size()) : ink;
    textLabel->move(-held.topLeft());
    resize(held.size());
    move(x + held.x(), y + held.y());
    show();
    repaint();
}

void ChangeScreenNameTips::SetCustomStyle(QString styleSheet)
{
    textLabel->setStyleSheet(styleSheet);
}

void ChangeScreenNameTips::CloseTips()
{
    if (timer->isActive())
        timer->stop();
    close();
}

void ChangeScreenNameTips::handleTimeout()
{
    if (timer->isActive())
        timer->stop();
    hide();
    repaint();
}

} // namespace quill
