/*
 * Shows a help text in a frameless window and signals its button when the window is deactivated.
 * It does not hide itself: TipsWidgetShow(false) reaches the button's setButtonStatus, which
 * decides whether the note goes. Plain and rich texts have separate text widgets, of which one is
 * visible at a time.
 */
#include "agent/widgets/TipsWidget.h"
#include "agent/widgets/TranslucentWindow.h"

#include "agent/widgets/TipsToolButton.h"
#include "ui_TipsWidget.h"

#include <QEvent>

namespace quill {

TipsWidget::TipsWidget(TipsToolButton *parent)
    : QWidget(parent)
    , ui(new Ui::TipsWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    useTranslucencyCutToPaint(this);
    setObjectName(QStringLiteral("TipsWidget"));
    if (parent)
        toButton = connect(this, &TipsWidget::TipsWidgetShow, parent, &TipsToolButton::setButtonStatus,
                           Qt::DirectConnection);
    installEventFilter(this);
}

TipsWidget::~TipsWidget()
{
    // A button being destroyed deletes this note after its own destructor has run, so no late
    // signal may reach it. Without a parent the connection is empty and this does nothing.
    disconnect(toButton);
    delete ui;
}

void TipsWidget::SetTipsContext(QString text, bool rich)
{
    if (rich) {
        ui->TipsWidgetTextEdit1->setOpenExternalLinks(true);
        ui->TipsWidgetTextEdit1->setText(text);
    } else {
        ui->TipsWidgetTextEdit->setText(text);
        ui->TipsWidgetTextEdit->setReadOnly(true);
        ui->TipsWidgetTextEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    ui->TipsWidgetTextEdit1->setVisible(rich);
    ui->TipsWidgetTextEdit->setVisible(!rich);
}

void TipsWidget::SetTipsSize(int width, int height)
{
    // The given size is the panel's: 200 x 100 makes the window 220 x 120 and both text widgets
    // 180 x 80.
    resize(width + 20, height + 20);
    ui->TipsWidget1->resize(width, height);
    ui->TipsWidgetTextEdit->resize(width - 20, height - 20);
    ui->TipsWidgetTextEdit1->resize(width - 20, height - 20);
}

bool TipsWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::WindowDeactivate) {
        emit TipsWidgetShow(false);
        // Returning true keeps the event from the widget; the direct connection has already run
        // the button's slot by now.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quill
