#pragma once
// The dialog of the modifiers function: the user ticks modifier keys and
// mouse clicks that the assigned key then holds down together. The result
// is "3|texts|codes", Command always first.

#include "agent/widgets/PentabletDialog.h"

#include <array>

class QCheckBox;

namespace Ui { class DefineModifiersDialog; }

namespace quill {

class DefineModifiersDialog : public PentabletDialog
{
    Q_OBJECT
public:
    explicit DefineModifiersDialog(QWidget *owner);
    ~DefineModifiersDialog() override;

    void LoadDataForDialog(const QString &data);
    // The data string; returns the ticked boxes' texts.
    QString GetKeyStrokeData(QString &data) const;

    // The boxes in code order: Shift, Option, Control, Space, Command, Left,
    // Right, Middle and Mouse Wheel Click.
    QCheckBox *box(int index) const { return m_boxes[size_t(index)]; }
    static int codeOf(int index);
    // The text stored for box `index`: the design's word for the three
    // modifiers it names differently, the shown text for the others.
    QString storedText(int index) const;

public slots:
    void on_ModifiersDiaOKBtn_clicked();

private:
    Ui::DefineModifiersDialog *ui;
    std::array<QCheckBox *, 9> m_boxes{};
    QString m_texts;
    QString m_data;
};

} // namespace quill
