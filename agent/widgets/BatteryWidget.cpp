/*
 * Turns a battery reading into a label, a coloured bar and a charging mark. SetBatteryValue clamps
 * the reading to 0..100 and keeps it with the charging flag, which GetBatteryValue hands back;
 * SetBatteryInit clears both and greys the bar.
 */
#include "agent/widgets/BatteryWidget.h"

#include "ui_BatteryWidget.h"

namespace quill {

namespace {
const QString kLowChunk =
    QStringLiteral("QProgressBar::chunk{border: 0px;background-color:rgba(208,38,38,1);}");
const QString kNormalChunk =
    QStringLiteral("QProgressBar::chunk{border: 0px;background-color:rgba(181,230,29,1);}");
const QString kNoReadingChunk =
    QStringLiteral("QProgressBar::chunk{border: 0px;margin:4px;background-color:rgba(0,0,0,0.1);}");
} // namespace

BatteryWidget::BatteryWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::BatteryWidget)
{
    ui->setupUi(this);
    ui->BatteryProgressBar->setRange(0, 100);
    ui->BatteryProgressBar->setValue(0);
    ui->ChargingLabel->hide();
}

BatteryWidget::~BatteryWidget()
{
    delete ui;
}

void BatteryWidget::SetBatteryValue(int value, int chargingState)
{
    QString text;
    if (value < 0) {
        level = 0;
        text = QStringLiteral("%1").arg(0);
    } else if (value >= 100) {
        level = 100;
        text = QStringLiteral("%1").arg(100);
    } else {
        level = value;
        text = QStringLiteral("%1%").arg(value);
    }
    ui->LabelBatteryShow->setText(text);

    if (level > 0) {
        // Any reading above 0 fills at least a third of the outline.
        ui->BatteryProgressBar->setValue(static_cast<int>(level * 0.66 + 34));
        // The colour follows the level, not the stretched bar value: level 29 sets the bar to 53
        // and is red, while level 30 also gives 53 but is green.
        ui->BatteryProgressBar->setStyleSheet(level < 30 ? kLowChunk : kNormalChunk);
    } else {
        ui->BatteryProgressBar->setValue(0);
        ui->BatteryProgressBar->setStyleSheet(kLowChunk);
    }
    // Only the state 1 counts as charging; any other value hides the mark.
    charging = chargingState == 1;
    ui->ChargingLabel->setVisible(charging);
}

// Returns the clamped level, so 0 stands both for an empty battery and for no reading yet.
int BatteryWidget::GetBatteryValue(bool &chargingOut)
{
    chargingOut = charging;
    return level;
}

void BatteryWidget::SetBatteryInit()
{
    ui->BatteryProgressBar->setStyleSheet(kNoReadingChunk);
    ui->LabelBatteryShow->setText(QString());
    level = 0;
    charging = false;
    ui->ChargingLabel->hide();
}

} // namespace quill
