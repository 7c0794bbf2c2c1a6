#pragma once
// The order strip of the dial modes: four numbered labels in four slots, the
// slot of mode i's label being mode i's place in the click sequence. The
// click-sequence dialog keeps it hidden and only carries the orders through
// it.

#include <QWidget>

class QLabel;

namespace Ui { class SequenceModeWidget; }

namespace quill {

class SequenceModeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SequenceModeWidget(QWidget *parent = nullptr);
    ~SequenceModeWidget() override;

    // The orders of modes 1 to 4; taken only when they are 1 to 4 each once.
    void InitSequenceMode(const int *orders);
    // The order of mode n + 1 (n 0 to 3; any other n reads as 3).
    int GetModeSequence(int n) const;

    static constexpr int kFirstSlotX = 32;
    static constexpr int kSlotStep = 40;
    static constexpr int kSlotY = 49;

private:
    QLabel *label(int mode) const;

    Ui::SequenceModeWidget *ui;
    QLabel *m_slots[4] = {};
};

} // namespace quill
