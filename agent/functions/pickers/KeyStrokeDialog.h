#pragma once
// The dialog in which the user records a key stroke: keys pressed in the key
// field (or picked from the special list) become chords of Qt and virtual
// key codes, shown as text while they are recorded, and a name. The result is
// the key-stroke data string "2|name|keys text|key codes".

#include "agent/widgets/PentabletDialog.h"

#include <QKeySequenceEdit>
#include <QStringList>

class QButtonGroup;

namespace Ui { class KeyStrokeDialog; }

namespace quill {

class KeyStrokeDialog : public PentabletDialog
{
    Q_OBJECT
public:
    // The longest data string a key slot holds (its field's size less the NUL).
    static constexpr int kMaxDataBytes = 2559;
    static constexpr int kMaxTypedChords = 255;
    static constexpr int kMaxSpecialChords = 20;

    explicit KeyStrokeDialog(QWidget *owner);
    ~KeyStrokeDialog() override;

    void LoadDataForDialog(const QString &data);
    // The data string and the keys text; returns the display name.
    QString GetKeyStrokeData(QString &data, QString &keysText) const;
    void SetBreakLabelVisable(bool visible);
    void AddKeyboardString(const QString &text, bool continueChord);

    QString codes() const { return m_codes.join(QLatin1Char(',')); }
    int chordCount() const { return m_nChordCount; }
    // True once a key was refused because the string would not fit its field.
    bool isFull() const { return m_bFull; }

    Ui::KeyStrokeDialog *form() const { return ui; }

signals:
    void addPrintScreen(int index);

public slots:
    void CloseMenu() { close(); }
    void buttonNumslot(int id);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void on_AddSpecialComboBox_currentTextChanged(const QString &text);
    void on_AddSpecialComboBox_currentIndexChanged(int index);
    void on_KeyStrokeDialogOKBtn_clicked();
    void on_addPrintScreen(int index);
    void on_ShortcutNameLineEdit2_textChanged(const QString &text);
    void on_KeyStroke_textEdit_textChanged(const QString &text);

private:
    void RecordKey(int qtKey);
    // False (and the notice) when one more item with its text would make
    // the string longer than a key slot's data field holds.
    bool fits(const QString &item, const QString &text);
    void showKeys();
    void showStoredKeys(const QString &keysText);

    Ui::KeyStrokeDialog *ui;
    QWidget *m_pLastFocus = nullptr;
    // One entry per chord in both lists, so DELETE takes exactly the last
    // chord even when its text holds a ",".
    QStringList m_codes;
    QString m_keysText; // the keys text as stored; the field shows it in local key names
    QStringList m_texts;
    int m_nChordCount = 0;
    bool m_bChordOpen = false;
    bool m_bFull = false;
    QButtonGroup *m_pButtonGroup = nullptr;
};

// A key-sequence field that keeps only the first chord and ends the
// recording once it has one.
class CustomKeySequenceEdit : public QKeySequenceEdit
{
    Q_OBJECT
public:
    using QKeySequenceEdit::QKeySequenceEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace quill
