#pragma once
// The editors' boxes take values and ranges without telling anyone: a value
// shown is never taken for one typed.

#include <QSignalBlocker>
#include <QSpinBox>

namespace quill {

inline void SetSpinValueQuietly(QSpinBox *box, int value)
{
    const QSignalBlocker blocker(box);
    box->setValue(value);
}

inline void SetSpinRangeQuietly(QSpinBox *box, int low, int high)
{
    const QSignalBlocker blocker(box);
    box->setRange(low, high);
}

} // namespace quill
