#include "agent/pages/display/ScreenCalibrate.h"
#include "agent/widgets/TranslucentWindow.h"

#include "agent/widgets/LanguageText.h"
#include "platform/LogCategories.h"
#include "ui_ScreenCalibrate.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>
#include <QWindow>
#include <QtDebug>

namespace quill {

ScreenCalibrate::ScreenCalibrate(QWidget *parent) : QWidget(parent), ui(new Ui::ScreenCalibrate)
{
    ui->setupUi(this);
    // An ordinary window: window managers make only those full-screen.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    useTranslucencyCutToPaint(this);
    m_pPicture = new QWidget(ui->ScreenCalibrateWidget);
    m_pPicture->setObjectName(QStringLiteral("ScreenCalibratePicture"));
    m_pPicture->setFixedSize(150, 150);
    m_pPicture->hide();
    // The window manager's task list and switcher name the window by it.
    setWindowTitle(languageText(QStringLiteral("ScreenCalibrate.Title"), QStringLiteral("Pen Calibration")));
    m_strTips1 = languageText(QStringLiteral("ScreenCalibrate.Tips1"));
    m_strTips2 = languageText(QStringLiteral("ScreenCalibrate.Tips2"));
    if (!m_strTips1.isEmpty())
        ui->ScreenCalibrateTips->setText(m_strTips1);
    ui->ScreenCalibrateRetryBtn->setText(languageText(QStringLiteral("Common.retry"), QStringLiteral("RETRY")));
    ui->ScreenCalibrateCancelBtn->setText(languageText(QStringLiteral("Common.cancel"), QStringLiteral("CANCEL")));
    ui->ScreenCalibrateOKBtn->setText(languageText(QStringLiteral("Common.complete"), QStringLiteral("COMPLETE")));
}

ScreenCalibrate::~ScreenCalibrate()
{
    delete ui;
}

void ScreenCalibrate::GetPreferFKXY(float kx, float ky, float xlc, float ylc)
{
    m_saved = pendisplay::saneCalibrationFactors({kx, ky, xlc, ylc});
    m_inForce = m_saved;
}

bool ScreenCalibrate::SetScreenArea(QRect screen)
{
    const int w = screen.width(), h = screen.height();
    if (w < pendisplay::kCalibrationMinWidth || h < pendisplay::kCalibrationMinWidth) {
        qWarning("ScreenCalibrate: screen %dx%d is too small for the targets", w, h);
        return false;
    }
    ShowOver(screen);
    m_targets = pendisplay::calibrationTargets(w, h);
    m_squares = pendisplay::calibrationHitSquares(screen);
    Restart();
    return true;
}

void ScreenCalibrate::ShowOver(const QRect &screen)
{
    // A plain window the size of its screen lies under the desktop's panels
    // there (GNOME's top bar is over the primary monitor), and the window
    // manager may move it where it fits; a full-screen one covers its output
    // whole. So the window goes full-screen on the screen of Qt's that shows
    // this output. Where Qt has no such screen (an offscreen run), it only
    // covers the rectangle.
    QScreen *output = nullptr;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *candidate : screens)
        if (candidate->geometry() == screen)
            output = candidate;
    if (!output) {
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        setFixedSize(screen.size());
        move(screen.topLeft());
        show();
        return;
    }
    // GNOME makes full-screen only a window it may resize (or one as large
    // as all its monitors together): the size is the window manager's.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(screen);
    winId();
    windowHandle()->setScreen(output);
    showFullScreen();
}

void ScreenCalibrate::Restart()
{
    m_bPending = true;
    emit sign_DriverCalibrate(1, 1, 1, 1);
    ui->ScreenCalibrateTips->setEnabled(false);
    ui->ScreenCalibrateTips->setText(m_strTips1);
    ui->ScreenCalibrateOKBtn->setEnabled(false);
    ui->ScreenCalibrateRetryBtn->setEnabled(false);
    m_points = QVector<QPoint>(5);
    m_nNext = 0;
    m_bCollecting = true;
    PlaceCrosshair();
    update();
}

void ScreenCalibrate::PlaceCrosshair()
{
    if (m_bCollecting && m_nNext >= 0 && m_nNext < m_targets.size()) {
        m_pPicture->move(m_targets[m_nNext] - QPoint(75, 75));
        m_pPicture->show();
        m_pPicture->raise();
    } else {
        m_pPicture->hide();
    }
}

void ScreenCalibrate::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void ScreenCalibrate::mousePressEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPos();
    const QPoint local = event->pos();
    qCDebug(lcAgent) << "ScreenCalibrate press" << global << local;
    if (!m_bCollecting || m_nNext < 0 || m_nNext >= m_squares.size() || !m_squares[m_nNext].contains(global))
        return;
    m_points[m_nNext] = local;
    const bool fifth = m_nNext == 4;
    ++m_nNext;
    if (fifth) {
        ui->ScreenCalibrateTips->setEnabled(true);
        ui->ScreenCalibrateTips->setText(m_strTips2);
        CalculationFun();
        ui->ScreenCalibrateOKBtn->setEnabled(true);
        m_bCollecting = false;
        m_nNext = 0;
    }
    ui->ScreenCalibrateRetryBtn->setEnabled(true);
    PlaceCrosshair();
    update();
}

void ScreenCalibrate::CalculationFun()
{
    m_inForce = pendisplay::calibrationFactors(m_points, m_targets);
    m_bPending = false;
    emit sign_ScreenCalibrate(m_inForce.kx, m_inForce.ky, m_inForce.xlc, m_inForce.ylc);
}

void ScreenCalibrate::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ScreenCalibrate::hideEvent(QHideEvent *event)
{
    if (m_bPending) {
        m_bPending = false;
        m_bCollecting = false;
        emit sign_DriverCalibrate(m_inForce.kx, m_inForce.ky, m_inForce.xlc, m_inForce.ylc);
    }
    QWidget::hideEvent(event);
}

void ScreenCalibrate::on_ScreenCalibrateRetryBtn_clicked()
{
    Restart();
}

void ScreenCalibrate::on_ScreenCalibrateCancelBtn_clicked()
{
    m_bPending = false;
    m_bCollecting = false;
    m_inForce = m_saved;
    emit sign_ScreenCalibrate(m_saved.kx, m_saved.ky, m_saved.xlc, m_saved.ylc);
    close();
}

void ScreenCalibrate::on_ScreenCalibrateOKBtn_clicked()
{
    close();
}

} // namespace quill
