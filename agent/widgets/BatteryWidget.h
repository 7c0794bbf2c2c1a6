#pragma once
// The battery level of a wireless device: a percentage, a bar inside a
// battery outline, and a charging mark.

#include <QWidget>

namespace Ui {
class BatteryWidget;
}

namespace quill {

class BatteryWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BatteryWidget(QWidget *parent = nullptr);
    ~BatteryWidget() override;

    // `charging` is 1 while the device charges.
    void SetBatteryValue(int level, int charging);
    int GetBatteryValue(bool &charging);
    // No reading yet.
    void SetBatteryInit();

    Ui::BatteryWidget *form() const { return ui; }

private:
    Ui::BatteryWidget *ui;
    int level = 0;
    bool charging = false;
};

} // namespace quill
