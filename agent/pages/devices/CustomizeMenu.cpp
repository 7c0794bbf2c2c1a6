/*
 * Shows check rows for one pen and reports changes as signals, without writing any settings
 * itself. SetActionCheckMode loads the stored state into the rows silently; a click then goes from
 * the check box to its row, which adds the row number, and on to the menu, which emits
 * CustomizeMenuAction. Turning on row 3 takes a detour through a modal speed dialog that must be
 * accepted before anything is emitted. Row numbers in signals start at 1, while m_rows is indexed
 * from 0.
 */
#include "agent/pages/devices/CustomizeMenu.h"

#include "agent/store/MappingFields.h"
#include "agent/store/TabletXMLData.h"
#include "agent/widgets/LanguageText.h"
#include "agent/widgets/TextWidgets.h"
#include "platform/LogCategories.h"
#include "agent/widgets/TranslucentWindow.h"

#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace quill {

// ------------------------------------------------------------- one menu row

CustomizePenWidget::CustomizePenWidget(QWidget *parent) : QWidget(parent)
{
    setFixedSize(240, 47);
    m_pLabel = new FixLengTextLabel(this);
    m_pLabel->setObjectName(QStringLiteral("PenTiltLabel"));
    m_pLabel->setGeometry(16, 0, 170, 47);
    m_pCheck = new QCheckBox(this);
    m_pCheck->setObjectName(QStringLiteral("CustomizePenCheckBox"));
    m_pCheck->setGeometry(196, 12, 36, 22);
    connect(m_pCheck, &QCheckBox::stateChanged, this, &CustomizePenWidget::on_CustomizePenCheckBox_stateChanged);
}

void CustomizePenWidget::SetChecked(bool on)
{
    // Blocking the box's signals keeps stateChanged from firing, so loading stored settings or
    // taking back a click is not reported as a change by the user.
    const QSignalBlocker quiet(m_pCheck);
    m_pCheck->setChecked(on);
}

void CustomizePenWidget::SetLabelText(const QString &text)
{
    m_pLabel->setText(text);
}

void CustomizePenWidget::on_CustomizePenCheckBox_stateChanged(int state)
{
    qCDebug(lcAgent) << "CustomizePenCheckBoxChange" << m_nRow << state;
    // The state is a Qt::CheckState value, and a two-state box sends 0 for unchecked and 2 for
    // checked.
    emit CustomizePenCheckBoxChange(m_nRow, state);
}

// ------------------------------------------------------------ speed question

MouseModeSpeed::MouseModeSpeed(QWidget *parent) : PentabletDialog(parent)
{
    setObjectName(QStringLiteral("MouseModeSpeed"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(380, 220);
    // The look is the panel's: the dialog around it is transparent where a
    // compositor runs, and cut away where none does.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("MouseModeSpeedWidget"));
    panel->setGeometry(10, 10, 360, 200);
    auto *title = new QLabel(panel);
    title->setObjectName(QStringLiteral("MouseModeSpeedTitle"));
    title->setGeometry(20, 16, 320, 30);
    title->setText(languageText(QStringLiteral("LargePen.MouseMode"), QStringLiteral("Mouse Mode")) + QLatin1Char('-')
                   + languageText(QStringLiteral("LargePen.Speed"), QStringLiteral("Speed")));
    m_pSlider = new QSlider(Qt::Horizontal, panel);
    m_pSlider->setObjectName(QStringLiteral("SensitivitySlider"));
    m_pSlider->setRange(1, 9);
    m_pSlider->setPageStep(1);
    m_pSlider->setValue(5);
    m_pSlider->setTickPosition(QSlider::TicksBelow);
    m_pSlider->setGeometry(40, 70, 280, 30);
    auto *slow = new QLabel(languageText(QStringLiteral("LargePen.Slow"), QStringLiteral("Low")), panel);
    slow->setObjectName(QStringLiteral("MouseModeSpeedSlow"));
    slow->setGeometry(20, 104, 100, 20);
    auto *fast = new QLabel(languageText(QStringLiteral("LargePen.Fast"), QStringLiteral("High")), panel);
    fast->setObjectName(QStringLiteral("MouseModeSpeedFast"));
    fast->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fast->setGeometry(240, 104, 100, 20);
    m_pOk = new QPushButton(languageText(QStringLiteral("Common.ok"), QStringLiteral("OK")), panel);
    m_pOk->setObjectName(QStringLiteral("MouseModeSpeed_ok"));
    m_pOk->setGeometry(130, 148, 100, 32);
    // accept() makes exec() return Accepted, the result on which the menu reports the chosen
    // speed.
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
}

void MouseModeSpeed::SetMouseSpped(short speed)
{
    // A stored 0 (never chosen) shows as the slowest speed.
    m_pSlider->setValue(speed);
}

int MouseModeSpeed::GetMouseSpeed() const
{
    // Stays within 1 to 9, because the slider clamps whatever SetMouseSpped passes to its range.
    return m_pSlider->value();
}

// --------------------------------------------------------------------- menu

CustomizeMenu::CustomizeMenu(int pen, QWidget *parent) : QWidget(parent), m_nPen(pen)
{
    setObjectName(QStringLiteral("CustomizeMenu"));
    // As a window of its own the menu can gain and lose activation, which event() depends on to
    // close it.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(260, 155);
    auto *frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("CustomizeMenuWidget"));
    frame->setGeometry(10, 5, 240, 145);
    useTranslucencyWhereComposited(this, frame);
    // A white card under the rows, also where no style sheet reaches.
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setAutoFillBackground(true);
    QPalette card = frame->palette();
    card.setColor(QPalette::Window, Qt::white);
    frame->setPalette(card);
    // The order of these pairs fixes the row numbers that listeners receive as the action: 1 tilt,
    // 2 buttons, 3 mouse mode, 4 click and tap. SetActionCheckMode and the test for row 3 rely on
    // the same order, so a reordering must change them too.
    static const char *const keys[kRows][2] = {{"PenCustomMenu.PenTilt", "Pen Tilt"},
                                               {"PenCustomMenu.PenButtons", "Pen Buttons"},
                                               {"PenCustomMenu.MouseMode", "Mouse Mode"},
                                               {"PenCustomMenu.ClickTap", "Click & Tap"}};
    for (int i = 0; i < kRows; ++i) {
        auto *row = new CustomizePenWidget(frame);
        row->setObjectName(QStringLiteral("CustomizeMenu%1").arg(i + 1));
        row->move(0, 47 * i);
        row->SetActionNum(i + 1);
        row->SetLabelText(languageText(QLatin1String(keys[i][0]), QLatin1String(keys[i][1])));
        connect(row, &CustomizePenWidget::CustomizePenCheckBoxChange, this,
                &CustomizeMenu::on_CustomizePenCheckBoxChange);
        m_rows[i] = row;
    }
    // The fourth row starts at 47 * 3 = 141 in a frame 145 high, so it would not fit. It is still
    // created, which leaves no null entry in m_rows for SetActionCheckMode to meet.
    m_rows[3]->hide();
}

void CustomizeMenu::SetActionCheckMode(tagTablet_XMLData *record)
{
    if (!record)
        return;
    // A remote key toggles the pen modes from the worker meanwhile.
    const tagTabletConfig c = readMapping(*record).config;
    // Any pen number other than 0 selects the thin pen's fields.
    const bool large = m_nPen == 0;
    const bool tiltOff = large ? c.LargePen_DisablePenTilt : c.ThinPen_DisablePenTilt;
    const bool buttonsOff = large ? c.LargePen_DisablePenButtons : c.ThinPen_DisablePenButtons;
    const bool mouse = large ? c.LargePen_RelativeCoords : c.ThinPen_RelativeCoords;
    const bool tipOff = large ? c.LargePen_DisableTipClick : c.ThinPen_DisableTipClick;
    qCDebug(lcAgent) << "SetActionCheckMode" << m_nPen << tiltOff << buttonsOff << mouse << (tipOff ? "true" : "false");
    // Tilt, buttons and tip click are stored as disable flags and are inverted for display, while
    // mouse mode is stored as it is shown. For pen 1, a true ThinPen_DisablePenTilt leaves the
    // first row unchecked.
    m_rows[0]->SetChecked(!tiltOff);
    m_rows[1]->SetChecked(!buttonsOff);
    m_rows[2]->SetChecked(mouse);
    m_rows[3]->SetChecked(!tipOff);
    // Kept as the starting value of the speed dialog; it is 5 until a record has been loaded.
    m_nSpeed = large ? c.LargePen_Speed : c.ThinPen_Speed;
}

void CustomizeMenu::on_CustomizePenCheckBoxChange(int row, int state)
{
    qCDebug(lcAgent) << "on_CustomizePenCheckBoxChange" << row << state;
    // Only switching mouse mode on asks for a speed; switching it off goes straight to the general
    // signal as action 3 with state 0.
    if (row == 3 && state == Qt::Checked) {
        // The dialog is parented to the menu's parent, not to the menu, which hides itself when it
        // loses activation.
        MouseModeSpeed dialog(parentWidget());
        dialog.SetMouseSpped(m_nSpeed);
        // exec() runs a nested event loop, so OnHideDialog can be called while the question is
        // open. This connection then ends the dialog as rejected, and no speed is emitted.
        connect(this, &CustomizeMenu::HideDialog, &dialog, &QDialog::reject);
        dialog.ShowDialogInCenter();
        // Must come before exec(), which blocks until the dialog closes. The pointer refers to a
        // local object, so a listener must not keep it after this method returns.
        emit speedDialogOpened(&dialog);
        if (dialog.exec() == QDialog::Accepted) {
            const int speed = dialog.GetMouseSpeed();
            qCDebug(lcAgent) << "GetMouseSpeed" << speed;
            // This replaces the general signal for row 3: choosing 7 for pen 1 emits (1, 302, 7),
            // and no action 3 with a checked state follows.
            emit CustomizeMenuAction(m_nPen, kMouseSpeedAction, speed);
        } else {
            // Mouse mode stays as stored, and the row says so.
            m_rows[2]->SetChecked(false);
        }
        return;
    }
    emit CustomizeMenuAction(m_nPen, row, state);
}

void CustomizeMenu::OnHideDialog()
{
    // The signal goes out first, so an open speed dialog is rejected before the menu hides.
    emit HideDialog();
    hide();
}

bool CustomizeMenu::event(QEvent *event)
{
    // ActivationChange arrives on gaining activation as well as on losing it; the isActiveWindow()
    // test keeps the menu from hiding as soon as it is opened.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        hide();
    return QWidget::event(event);
}

} // namespace quill
