#pragma once
// The titled value slider of the pen display's picture settings: a slider,
// minus and plus buttons that step by one, a value box, scale labels and an
// optional help button. Every value the user sets is reported by
// QSliderValueChanged.

#include <QWidget>

namespace Ui {
class TeskSettingQSlider;
}

namespace quill {

class TeskSettingQSlider : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTitleMaxWidth = 160;

    explicit TeskSettingQSlider(QWidget *parent = nullptr);
    ~TeskSettingQSlider() override;

    void setSliderTitleText(QString title);
    void setHalfValueVisable(bool visible);
    void setSliderMaxValue(int max);
    void setSliderValue(int value, bool notify);
    void setTipsText(QString text, int width, int height);
    void setTipsIconVisable(bool visible);
    int CurrentSliderValue();
    QPoint GetTipsIconPos();

    Ui::TeskSettingQSlider *form() const { return ui; }

signals:
    void QSliderValueChanged(int value);

private slots:
    void on_PreferBrightSlider_valueChanged(int value);
    void on_PreferBrightSub_clicked();
    void on_PreferBrightAdd_clicked();
    void on_PreferBrightSlider_sliderReleased();
    void on_PreferBrightValue_textEdited(const QString &text);

private:
    void setValidator(int max);

    Ui::TeskSettingQSlider *ui;
};

} // namespace quill
