/*
 * Keeps a slider and an editable number box on one value and reports changes through one signal.
 * The slider holds the value: the step buttons and a notifying setSliderValue only move it, and
 * its valueChanged slot then writes the box and emits. Typed and silent changes block the slider's
 * signals and do the remaining work themselves. setupUi binds the on_ slots by object name, so
 * renaming a form widget or a slot breaks the link without a compile error.
 */
#include "agent/widgets/TeskSettingQSlider.h"

#include "ui_TeskSettingQSlider.h"

#include <QIntValidator>
#include <QSignalBlocker>

namespace quill {

TeskSettingQSlider::TeskSettingQSlider(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TeskSettingQSlider)
{
    ui->setupUi(this);
    setValidator(100);
    ui->PreferTipsButton1->hide();
}

TeskSettingQSlider::~TeskSettingQSlider()
{
    delete ui;
}

void TeskSettingQSlider::setValidator(int max)
{
    // The previous validator stays a child of the widget; it is small and
    // the maximum changes once per dialog at most.
    ui->PreferBrightValue->setValidator(new QIntValidator(0, max, this));
}

void TeskSettingQSlider::setSliderTitleText(QString title)
{
    ui->PreferLabel1->setText(title);
    ui->PreferLabel1->adjustSize();
    if (ui->PreferLabel1->width() > kTitleMaxWidth)
        ui->PreferLabel1->resize(kTitleMaxWidth, ui->PreferLabel1->height());
    // Placed after the cap, 10 pixels right of the title: a title 90 wide puts the button at x =
    // 100, one of 200 is cut to 160 and puts it at 170.
    ui->PreferTipsButton1->move(ui->PreferLabel1->width() + 10, 0);
}

void TeskSettingQSlider::setHalfValueVisable(bool visible)
{
    ui->PreferBrightValue2->setVisible(visible);
    ui->PreferBrightValue3->setVisible(visible);
}

void TeskSettingQSlider::setSliderMaxValue(int max)
{
    // Lowering the maximum below the current value clamps the slider: at 80, a new maximum of 50
    // moves it to 50 and reports 50.
    ui->PreferBrightSlider->setMaximum(max);
    setValidator(max);
    ui->PreferBrightValue4->setText(QString::number(max));
}

void TeskSettingQSlider::setSliderValue(int value, bool notify)
{
    QSlider *slider = ui->PreferBrightSlider;
    // A value out of range is dropped, not clamped, and the old one stays.
    if (value > slider->maximum() || value < slider->minimum())
        return;
    if (notify) {
        slider->setValue(value);
        return;
    }
    // With signals blocked the valueChanged slot does not run, so the box is written by hand
    // below.
    const QSignalBlocker blocker(slider);
    slider->setValue(value);
    ui->PreferBrightValue->setText(QString::number(value));
}

void TeskSettingQSlider::setTipsText(QString text, int width, int height)
{
    ui->PreferTipsButton1->show();
    ui->PreferTipsButton1->SetTipsText(text, false);
    ui->PreferTipsButton1->SetTipsWidgetSize(width, height);
}

void TeskSettingQSlider::setTipsIconVisable(bool visible)
{
    ui->PreferTipsButton1->setVisible(visible);
}

int TeskSettingQSlider::CurrentSliderValue()
{
    return ui->PreferBrightSlider->value();
}

QPoint TeskSettingQSlider::GetTipsIconPos()
{
    return ui->PreferTipsButton1->pos();
}

void TeskSettingQSlider::on_PreferBrightSlider_valueChanged(int value)
{
    ui->PreferBrightValue->setText(QString::number(value));
    if (!ui->PreferBrightSlider->signalsBlocked())
        emit QSliderValueChanged(value);
}

void TeskSettingQSlider::on_PreferBrightSub_clicked()
{
    QSlider *slider = ui->PreferBrightSlider;
    const int v = slider->value();
    if (v - 1 <= slider->maximum() && v > slider->minimum())
        slider->setValue(v - 1);
}

void TeskSettingQSlider::on_PreferBrightAdd_clicked()
{
    QSlider *slider = ui->PreferBrightSlider;
    const int v = slider->value();
    if (v < slider->maximum() && v + 1 >= slider->minimum())
        slider->setValue(v + 1);
}

// Repeats the value at the end of a drag, so listeners must bear hearing the same number twice.
void TeskSettingQSlider::on_PreferBrightSlider_sliderReleased()
{
    emit QSliderValueChanged(ui->PreferBrightSlider->value());
}

void TeskSettingQSlider::on_PreferBrightValue_textEdited(const QString &edited)
{
    QString text = edited;
    // "05" becomes "5", while a lone "0" stays. setText does not raise textEdited, so this slot is
    // not entered again.
    if (text.startsWith(QLatin1Char('0')) && text.size() >= 2) {
        text = text.mid(1);
        ui->PreferBrightValue->setText(text);
    }
    QSlider *slider = ui->PreferBrightSlider;
    // The validator lets a value above the maximum through while it is typed
    // ("150" on its way to nothing): what is reported stays in range.
    const int value = qBound(slider->minimum(), text.toInt(), slider->maximum());
    if (QString::number(value) != text && !text.isEmpty())
        ui->PreferBrightValue->setText(QString::number(value));
    {
        // Unblocked, the valueChanged slot would report the value a second time and refill a box
        // the user has just emptied. An empty box counts as 0, brought into range, and stays
        // empty.
        const QSignalBlocker blocker(slider);
        slider->setValue(value);
    }
    emit QSliderValueChanged(value);
}

} // namespace quill
