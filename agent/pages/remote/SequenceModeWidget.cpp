/*
 * Keeps a permutation of the four modes as the x positions of four labels. InitSequenceMode moves
 * the labels, and GetModeSequence works the order back out from where they stand, so a label moved
 * by other code changes the answer.
 */
#include "SequenceModeWidget.h"
#include "ui_SequenceModeWidget.h"

#include <set>

namespace quill {

SequenceModeWidget::SequenceModeWidget(QWidget *parent) : QWidget(parent), ui(new Ui::SequenceModeWidget)
{
    ui->setupUi(this);
    for (int mode = 1; mode <= 4; ++mode) {
        label(mode)->setAlignment(Qt::AlignCenter);
        m_slots[mode - 1] = label(mode);
    }
}

SequenceModeWidget::~SequenceModeWidget()
{
    delete ui;
}

QLabel *SequenceModeWidget::label(int mode) const
{
    switch (mode) {
    case 1: return ui->ClickSeqSetDialModeLabel1;
    case 2: return ui->ClickSeqSetDialModeLabel2;
    case 3: return ui->ClickSeqSetDialModeLabel3;
    default: return ui->ClickSeqSetDialModeLabel4;
    }
}

void SequenceModeWidget::InitSequenceMode(const int *orders)
{
    std::set<int> seen;
    for (int i = 0; i < 4; ++i) {
        if (orders[i] < 1 || orders[i] > 4)
            return;
        seen.insert(orders[i]);
    }
    // A duplicate shrinks the set: 1, 2, 2, 4 leaves three entries, and the strip stays as it was.
    if (seen.size() != 4)
        return;
    for (int mode = 1; mode <= 4; ++mode) {
        const int slot = orders[mode - 1];
        label(mode)->move(kFirstSlotX + kSlotStep * (slot - 1), kSlotY);
        m_slots[slot - 1] = label(mode);
    }
}

int SequenceModeWidget::GetModeSequence(int n) const
{
    if (n < 0 || n > 3)
        n = 3;
    // The inverse of the move above: a label at x 112 gives (112 - 32) / 40 + 1 = 3.
    return (label(n + 1)->x() - kFirstSlotX) / kSlotStep + 1;
}

} // namespace quill
