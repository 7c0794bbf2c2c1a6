#pragma once
// The dialog that defines what a Keystroke dial mode sends: a name and one
// sequence of key strokes for each turning direction. Keys pressed in the
// left or right field are recorded as strokes (chords of Qt and virtual key
// codes, shown as text); the special list adds fixed strokes. The result is
// the dial assignment string "4|name|left text|right text|left codes|right
// codes".

#include "agent/pages/remote/DialStrokes.h"
#include "agent/widgets/PentabletDialog.h"

#include <QColor>

class QButtonGroup;
class QLineEdit;

namespace Ui { class RemoteKeystoreDia; }

namespace quill {

class RemoteKeystoreDia : public PentabletDialog
{
    Q_OBJECT
public:
    explicit RemoteKeystoreDia(QWidget *owner);
    ~RemoteKeystoreDia() override;

    void LoadDataForDialog(QString data);
    void onWheelColorToggled(QColor colour);
    QString GetData() const;
    QString GetKLData(QString &name) const;
    QString GetKRData(QString &name) const;

    int leftCount() const { return m_recorder.sequence(dialkeys::Recorder::Left).count(); }
    int rightCount() const { return m_recorder.sequence(dialkeys::Recorder::Right).count(); }
    QString leftCodes() const { return m_recorder.sequence(dialkeys::Recorder::Left).codes(); }
    QString rightCodes() const { return m_recorder.sequence(dialkeys::Recorder::Right).codes(); }
    bool modifierPending() const { return m_recorder.modifierPending(); }
    Ui::RemoteKeystoreDia *form() const { return ui; }

    // The code look-up the dialog asks for ordinary keys; the driver link's
    // table unless a test puts its own.
    void setKeyLookup(dialkeys::KeyLookup lookup) { m_lookup = std::move(lookup); }

signals:
    void addPrintScreen(int index);

public slots:
    void buttonNumslot(int id);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void on_RemoteKeystoreDiaOKBtn_clicked();
    void on_AddSpecialComboBox_currentIndexChanged(int index);
    void on_AddSpecialComboBox_currentTextChanged(const QString &text);
    void on_addPrintScreen(int index);

private:
    dialkeys::Recorder::Field fieldOf(QObject *edit) const;
    QLineEdit *edit(dialkeys::Recorder::Field field) const;
    void render(dialkeys::Recorder::Field field);
    // The name field's text, cut to 15 characters from 16 on when it falls
    // back to the keys' text.
    QString shortName(const QString &keysText) const;

    Ui::RemoteKeystoreDia *ui;
    dialkeys::Recorder m_recorder;
    dialkeys::KeyLookup m_lookup;
    QObject *m_pLastFocusEdit = nullptr;
    QButtonGroup *m_pButtonGroup = nullptr;
    // The name as stored: written back unchanged unless the user edits the
    // field, so a built-in "*#" name is not replaced by its translation.
    QString m_strStoredName;
    bool m_bNameEdited = false;
};

} // namespace quill
