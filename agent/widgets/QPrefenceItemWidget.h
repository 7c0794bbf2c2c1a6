#pragma once
// The row of device buttons of the preferences page: one picture button per
// attached pen tablet or pen display (at most 9), a line under the chosen
// one, and the choice reported as (device type code, button number).

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace quill {

class QTextIconButton;

// The model name shown for a device type code ("Pen Tablet" for unknown ones).
QString preferenceModelName(int deviceType);

class QPrefenceItemWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kButtons = 10;
    static constexpr int kMaxDevices = 9;

    explicit QPrefenceItemWidget(QWidget *parent = nullptr);
    ~QPrefenceItemWidget() override;

    void initWidgetUI();
    bool doAddItem(int deviceType);
    void doDeleteItem(int index);
    void reLoadAppItem();
    void setSelectAppItem(int index, bool notify);
    void cleanAppItem();

    QStringList models() const { return modelList; }
    int currentNumber() const { return curNumber; }
    QTextIconButton *button(int number) const; // 1 to 10
    QLabel *selectionLine() const { return line; }

public slots:
    void onToolClick(bool checked);

signals:
    void onSelectItem(int deviceType, int number);

private:
    void showModel(QTextIconButton *button, const QString &model);

    QList<QTextIconButton *> buttons;
    QStringList modelList;
    int curNumber = 0;
    QLabel *line = nullptr;
};

} // namespace quill
