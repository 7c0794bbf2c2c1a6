/*
 * Draws one tile of a dial's modes and turns pointer events on it into signals. The setters push
 * colour, name and function text into the form; the stored style and enable flag later decide what
 * the hover signal carries and whether it is sent. An event filter on the inner RemoteSeModeWidget
 * drives both the frame and the signals. Clear brings the tile to an empty, disabled state before
 * new values are set.
 */
#include "RemoteDialClickSeqWidget.h"
#include "ui_RemoteDialClickSeqWidget.h"

#include "agent/store/GlobalData.h"

#include <QEvent>

namespace quill {

namespace {

// White on the white tile would vanish: a white mode gets a white ring with
// a grey edge instead.
const char kWhiteCircle[] =
    "border:1px solid rgba(195,195,195,1); background-color: qradialgradient(spread:pad, cx:0.5, cy:0.5, "
    "radius:0.5, fx:0.5, fy:0.5,stop:0.55 rgba(255, 255, 255, 1),stop:0.60 rgba(240, 240, 240, 1),stop:0.73 "
    "rgba(220, 220, 220, 1),stop:0.75 rgba(255, 255, 255, 1));";

} // namespace

RemoteDialClickSeqWidget::RemoteDialClickSeqWidget(int id, QWidget *parent)
    : QWidget(parent), ui(new Ui::RemoteDialClickSeqWidget), m_iID(id)
{
    ui->setupUi(this);
    // The filter sits on the inner widget, so the tile learns of events that its child receives.
    ui->RemoteSeModeWidget->installEventFilter(this);
    ui->RemoteSeModeLabel01->hide();
}

RemoteDialClickSeqWidget::~RemoteDialClickSeqWidget()
{
    delete ui;
}

void RemoteDialClickSeqWidget::SetCircleColor(QString style)
{
    // The caller's style is stored before any swap, so CircleColor and the hover signal give the
    // original colour, not the grey-edged ring. The search for white is case-sensitive and starts
    // at character 1.
    m_strCircleStyle = style;
    if (style.indexOf(QLatin1String("#FFFFFF"), 1) > 0)
        style = QString::fromLatin1(kWhiteCircle);
    ui->RemoteSeModeLabel0->setStyleSheet(style);
}

void RemoteDialClickSeqWidget::SetRadioName(QString name)
{
    if (name.isEmpty()) {
        SetRadioName();
        return;
    }
    ui->RemoteSeModeLabel1->setText(name);
}

void RemoteDialClickSeqWidget::SetRadioName()
{
    // For id 2 the key is ClickSeqSetDial.Mode2; if that yields no text, the tile reads Mode 2.
    QString text = CGlobalData::LanguageText(QStringLiteral("ClickSeqSetDial.Mode%1").arg(m_iID));
    if (text.isEmpty())
        text = QStringLiteral("Mode %1").arg(m_iID);
    ui->RemoteSeModeLabel1->setText(text);
}

void RemoteDialClickSeqWidget::SetRemoteSeModeLabel2(QString text)
{
    ui->RemoteSeModeLabel2->setText(text);
}

void RemoteDialClickSeqWidget::SetWidgetEnable(bool enabled)
{
    m_bEnable = enabled;
    ui->RemoteSeModeWidget->setStyleSheet(enabled ? QStringLiteral("background: rgba(255,255,255,1);")
                                                  : QStringLiteral("background: rgba(255,255,255,0.8);"));
    ui->RemoteSeModeLabel1->setStyleSheet(enabled ? QStringLiteral("color:rgba(0,0,0,1);")
                                                  : QStringLiteral("color:rgba(0,0,0,0.3);"));
    ui->RemoteSeModeLabel2->setStyleSheet(enabled ? QStringLiteral("color:rgba(102,102,102,1);")
                                                  : QStringLiteral("color:rgba(102,102,102,0.8);"));
    // Exactly one of the two circles is shown, depending on the enable state.
    ui->RemoteSeModeLabel0->setVisible(enabled);
    ui->RemoteSeModeLabel01->setVisible(!enabled);
}

void RemoteDialClickSeqWidget::ShowHoverShadow(bool on)
{
    setStyleSheet(on ? QStringLiteral("QWidget#RemoteSeModeWidget2{border: 1px solid rgba(254, 191, 0, 0.3); "
                                      "border-radius:0px;};")
                     : QStringLiteral("QWidget#RemoteSeModeWidget2{border: 0px;};"));
    repaint();
}

void RemoteDialClickSeqWidget::Clear()
{
    SetCircleColor(QString());
    // Set directly, because SetRadioName with an empty string would put the default mode name
    // here.
    ui->RemoteSeModeLabel1->setText(QString());
    ui->RemoteSeModeLabel2->setText(QString());
    SetWidgetEnable(false);
}

bool RemoteDialClickSeqWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->RemoteSeModeWidget) {
        switch (event->type()) {
        case QEvent::Enter:
            // A disabled tile still lights its frame but announces no colour.
            if (m_bEnable)
                emit DialSeqWidgetHover(m_strCircleStyle);
            ShowHoverShadow(true);
            m_bHover = true;
            return true;
        case QEvent::Leave:
            emit DialSeqWidgetLeave();
            m_bHover = false;
            ShowHoverShadow(false);
            return true;
        case QEvent::MouseButtonRelease:
            // A release is taken as a click only between Enter and Leave; otherwise it passes on
            // to QWidget. The enable flag is not consulted, so a dimmed tile reports clicks too.
            if (m_bHover) {
                emit DialSeqWidgetMousePress(m_iID);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quill
