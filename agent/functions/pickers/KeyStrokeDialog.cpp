/*
 * Records a series of key chords under a name. m_texts and m_codes run side by side, one entry per
 * chord, and m_bChordOpen tells whether the next key joins the last chord. Key events reach
 * RecordKey through the event filter and list items reach on_addPrintScreen; both check the room
 * left, change the codes and then the texts. The codes must change first, because setting the
 * field's text runs the slot that enables OK by looking at m_codes.
 */
#include "KeyStrokeDialog.h"
#include "platform/LogCategories.h"
#include "ui_KeyStrokeDialog.h"

#include "agent/functions/QtKeyCode2MacKeyCode.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/store/AssignmentData.h"
#include "agent/widgets/LanguageText.h"

#include <QButtonGroup>
#include <QDebug>
#include <QKeyEvent>
#include <QKeySequence>
#include <QListView>
#include <QRegularExpressionValidator>

namespace quill {

namespace {

constexpr int kShift = 16777248;
constexpr int kControl = 16777249;
constexpr int kMeta = 16777250;
constexpr int kAlt = 16777251;
constexpr int kCapsLock = 16777252;
constexpr int kUnknownKey = 33554431;
constexpr int kNameBytes = 24 * 4; // a full name of four-byte characters

const QString kCommand = QStringLiteral("16777250:55");
const QString kShiftItem = QStringLiteral("16777248:56");
const QString kOption = QStringLiteral("16777251:58");

struct Special
{
    const char *text;
    const char *key; // translation key, or null
    QString codes;
};

// fkey(5) gives "16777268:96": the Qt code, a colon and the key position.
QString fkey(int n)
{
    const int qt = 16777264 + n - 1;
    return QStringLiteral("%1:%2").arg(qt).arg(QtKeyCode2MacKeyCode(qt));
}

// Items 1 to 28 of the special list; index 0 is "Add Special".
const std::vector<Special> &specials()
{
    // The order is that of the combo box, whose index less one is used to look up an entry: 1 is
    // Capture Screen, 8 is F1 and 27 is Increase Brightness. An entry put in the middle shifts
    // those after it.
    static const std::vector<Special> list = [] {
        std::vector<Special> l = {
            {"Capture Screen", nullptr, kCommand + '+' + kShiftItem + QStringLiteral("+53:23")},
            {"Copy Screen", nullptr, kCommand + '+' + kShiftItem + QStringLiteral("+51:20")},
            {"Capture Selection", nullptr, kCommand + '+' + kShiftItem + QStringLiteral("+52:21")},
            {"Hide/Show Dock", nullptr, kOption + '+' + kCommand + QStringLiteral("+68:2")},
            {"MouseWheelUp", nullptr, QStringLiteral("4368:4368")},
            {"MouseWheelDown", nullptr, QStringLiteral("4369:4369")},
            {"Command+H", nullptr, kCommand + QStringLiteral("+72:4")},
        };
        static const char *const names[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
                                            "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19"};
        for (int n = 1; n <= 19; ++n)
            l.push_back({names[n - 1], nullptr, fkey(n)});
        l.push_back({"Increase Brightness", "Setting.BrightnessUp", QStringLiteral("4374:4374")});
        l.push_back({"Decrease Brightness", "Setting.BrightnessDown", QStringLiteral("4375:4375")});
        return l;
    }();
    return list;
}

QString keyText(int stored)
{
    // The four modifier codes are consecutive, so the distance from kShift picks the name. The
    // trailing plus joins the next key's text and is cut off if none follows.
    if (stored >= kShift && stored <= kAlt) {
        static const char *const names[] = {"Shift+", "Control+", "Command+", "Option+"};
        return QString::fromLatin1(names[stored - kShift]);
    }
    if (stored == kUnknownKey)
        return QStringLiteral("UN");
    const QString text = QKeySequence(stored).toString(QKeySequence::NativeText).toLower();
    // A '|' would split the stored string in the wrong place, since that character separates its
    // fields.
    return text == QLatin1String("|") ? QStringLiteral("\\") : text;
}

// Takes the Qt code before each colon: "16777250:55+72:4" gives "Command+h".
QString chordText(const QString &chord)
{
    QString text;
    for (const QString &item : chord.split(QLatin1Char('+')))
        text += keyText(item.section(QLatin1Char(':'), 0, 0).toInt());
    return text;
}

QString specialText(const Special &s)
{
    const QString english = QString::fromLatin1(s.text);
    return s.key ? languageText(QString::fromLatin1(s.key), english) : english;
}

void translate(QLabel *label, const char *key)
{
    label->setText(languageText(QString::fromLatin1(key), label->text()));
}

void translate(QAbstractButton *button, const char *key)
{
    button->setText(languageText(QString::fromLatin1(key), button->text()));
}

} // namespace

KeyStrokeDialog::KeyStrokeDialog(QWidget *owner) : PentabletDialog(owner), ui(new Ui::KeyStrokeDialog)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->DefineKeystrokeWidget);
    translate(ui->DefineKeystrokelabel, "KeystrokeDialog.Title");
    translate(ui->CommonModifiersLabel, "KeystrokeDialog.CommonModifiers");
    translate(ui->DefineLabel, "KeystrokeDialog.Define");
    translate(ui->clear_pushButton, "Common.clear");
    translate(ui->delete_pushButton, "Common.Delete");
    translate(ui->ShortcutNameLabel, "KeystrokeDialog.ShortcutName");
    // The form's own text names 16 characters while the name takes 24.
    ui->MaxCharacterslabel->setText(languageText(QStringLiteral("KeystrokeDialog.MaxCharacters"),
                                                 QStringLiteral("(24 Maximum characters)")));
    translate(ui->BreakCharacterslabel, "KeystrokeDialog.BreakCharacters");
    translate(ui->KeyStrokeDialogCancelBtn, "Common.cancel");
    translate(ui->KeyStrokeDialogOKBtn, "Common.ok");
    ui->KeyStrokeFullLabel->clear();

    {
        // Adding the first item makes it current, which would otherwise run the change slots while
        // the list is still being filled.
        const QSignalBlocker block(ui->AddSpecialComboBox);
        ui->AddSpecialComboBox->setView(new QListView(ui->AddSpecialComboBox));
        ui->AddSpecialComboBox->addItem(languageText(QStringLiteral("Setting.item1"), QStringLiteral("Add Special")));
        for (const Special &s : specials())
            ui->AddSpecialComboBox->addItem(assignment::shownKeysText(specialText(s)));
    }

    ui->KeyStrokeDialogOKBtn->setEnabled(false);
    ui->KeyStroke_textEdit->installEventFilter(this);
    ui->KeyStroke_textEdit->setMaxLength(2560);
    ui->ShortcutNameLineEdit2->installEventFilter(this);

    m_pButtonGroup = new QButtonGroup(this);
    m_pButtonGroup->addButton(ui->clear_pushButton, 1);
    m_pButtonGroup->addButton(ui->delete_pushButton, 2);
    // Without focus of their own, Clear and Delete leave the key field focused, so recording can
    // go on at once.
    ui->clear_pushButton->setFocusPolicy(Qt::NoFocus);
    ui->delete_pushButton->setFocusPolicy(Qt::NoFocus);
    connect(m_pButtonGroup, &QButtonGroup::idClicked, this, &KeyStrokeDialog::buttonNumslot);
    connect(ui->KeyStrokeDialogCancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    ui->ShortcutNameLineEdit2->setMaxLength(24);
    // The name is a field of the '|' separated string, so it must not contain that character.
    ui->ShortcutNameLineEdit2->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\|]+$")), ui->ShortcutNameLineEdit2));
    // An input method could take key presses for composing before the event filter records them.
    ui->KeyStroke_textEdit->setAttribute(Qt::WA_InputMethodEnabled, false);

    // Queued, so the chosen item is handled after the combo box has finished its own change and
    // been set back to index 0.
    connect(this, &KeyStrokeDialog::addPrintScreen, this, &KeyStrokeDialog::on_addPrintScreen, Qt::QueuedConnection);

    ui->BreakCharacterslabel->hide();
    ui->ShortcutNameLineEdit2->setFocus();
}

KeyStrokeDialog::~KeyStrokeDialog()
{
    delete ui;
}

// Data of another form or field count is ignored. The name is set while m_codes is still empty,
// which leaves OK disabled; showing the keys at the end enables it.
void KeyStrokeDialog::LoadDataForDialog(const QString &data)
{
    const QStringList parts = assignment::fields(data);
    if (parts.size() != assignment::kKeyStrokeFields || parts[0] != QLatin1String("2"))
        return;
    ui->ShortcutNameLineEdit2->setText(assignment::shownName(parts[1]));
    m_codes = parts[3].split(QLatin1Char(','));
    if (parts[3].isEmpty())
        m_codes.clear();
    m_nChordCount = parts[3].split(QLatin1Char(',')).size();
    m_texts = parts[2].split(QLatin1Char(','));
    if (parts[2].isEmpty())
        m_texts.clear();
    // A text whose chords hold the comma key does not split back one for
    // one; each chord's text is then made again from its codes.
    if (m_texts.size() != m_codes.size()) {
        // "Command+," with the codes "16777250:55+44:43" splits into two texts but one chord. The
        // lists must match in length, or Delete would remove parts of different chords. The field
        // still shows the stored text until the next change.
        m_texts.clear();
        for (const QString &chord : qAsConst(m_codes))
            m_texts << chordText(chord);
    }
    showStoredKeys(parts[2]);
}

// A name Paste with Command and V gives "2|Paste|Command+v|16777250:55+86:9". The keys come from
// m_keysText, not from the field, which shows the system's own key names.
QString KeyStrokeDialog::GetKeyStrokeData(QString &data, QString &keysText) const
{
    const QString name = ui->ShortcutNameLineEdit2->text();
    keysText = m_keysText;
    data = QStringLiteral("2|") + name + QLatin1Char('|') + keysText + QLatin1Char('|') + codes();
    return assignment::displayName(assignment::kKeyStrokeForm, data);
}

void KeyStrokeDialog::SetBreakLabelVisable(bool visible)
{
    ui->BreakCharacterslabel->setVisible(visible);
}

// Entries without text are skipped in the display but stay in m_texts, so the list keeps step with
// m_codes.
void KeyStrokeDialog::showKeys()
{
    QStringList shown;
    for (const QString &t : m_texts)
        if (!t.isEmpty())
            shown << t;
    showStoredKeys(shown.join(QLatin1Char(',')));
    ui->KeyStroke_textEdit->update();
}

void KeyStrokeDialog::showStoredKeys(const QString &keysText)
{
    // The field shows this system's key names; the stored text keeps the
    // recorded words.
    m_keysText = keysText;
    ui->KeyStroke_textEdit->setText(assignment::shownKeysText(keysText));
}

// The text "-1" is a command, not a key: it cuts the plus from a chord that ends in a modifier,
// turning "Command+" into "Command". Other text joins the last chord or starts a new one.
void KeyStrokeDialog::AddKeyboardString(const QString &text, bool continueChord)
{
    if (text == QLatin1String("-1")) {
        if (!m_texts.isEmpty() && m_texts.last().endsWith(QLatin1Char('+')))
            m_texts.last().chop(1);
    } else if (continueChord && !m_texts.isEmpty()) {
        m_texts.last() += text;
    } else {
        m_texts << text;
    }
    showKeys();
}

// Adds up the finished string: "2|", the longest name, keys, codes and separators. A first key "a"
// with the item "65:170" counts 2+96+1+0+1+1+1+0+1+6 = 109 bytes. A separator is counted even when
// the item joins an open chord. The second limit, 2560, is the length the key field accepts.
bool KeyStrokeDialog::fits(const QString &item, const QString &text)
{
    // The name may still grow to its full 24 characters after the keys.
    const int bytes = 2 + kNameBytes + 1 + m_keysText.toUtf8().size() + 1 + text.toUtf8().size() + 1
                      + codes().toUtf8().size() + 1 + item.toUtf8().size();
    if (bytes <= kMaxDataBytes && m_keysText.size() + text.size() + 1 <= 2560)
        return true;
    // The warning and the message appear once; Clear or Delete resets the flag.
    if (!m_bFull) {
        qWarning() << "key stroke full: no more keys fit";
        ui->KeyStrokeFullLabel->setText(languageText(QStringLiteral("KeystrokeDialog.Full"),
                                                     QStringLiteral("No more keys fit in this key stroke.")));
    }
    m_bFull = true;
    return false;
}

// Adds one key press to the recording. Command then H first gives the chord "16777250:55" and
// leaves it open, then extends it to "16777250:55+72:4" where the layout puts H at 4, and closes
// it.
void KeyStrokeDialog::RecordKey(int k)
{
    int stored = k;
    int vk = 0;
    switch (k) {
    case kShift: vk = 56; break;
    // Qt on the Mac reports the Command key as Key_Control and the Control key as Key_Meta. The
    // two are swapped here, so the stored number and position name the key that was really
    // pressed.
    case kControl: stored = kMeta; vk = 55; break;
    case kMeta: stored = kControl; vk = 59; break;
    case kAlt: vk = 58; break;
    case kCapsLock: vk = 57; break;
    default: {
        const QByteArray native = QKeySequence(k).toString(QKeySequence::NativeText).toLocal8Bit();
        // The current keyboard layout is asked first. An answer of 0 is a real position but is
        // stored as 170, as in the fixed table; -1 means no answer, and the fixed US table is used
        // instead.
        const int answer = devicelink::MacDriverHandleClass().sendGetKeyCharToKeyCode(native.constData());
        if (answer == 0)
            vk = 170;
        else if (k == Qt::Key_Space)
            vk = 49;
        else if (answer == -1)
            vk = QtKeyCode2MacKeyCode(static_cast<unsigned long>(k));
        else
            vk = answer;
    }
    }
    const QString item = QStringLiteral("%1:%2").arg(stored).arg(vk);
    const QString text = keyText(stored);
    // Caps Lock lies just past this range, so it counts as an ordinary key and closes the chord.
    const bool modifier = stored >= kShift && stored <= kAlt;

    // The limit applies to new chords; a chord already open may still be completed. Both this
    // check and the next come before any change, so a refused key leaves the lists alone.
    if (!m_bChordOpen && m_nChordCount > kMaxTypedChords - 1)
        return;
    if (!fits(item, text))
        return;
    if (!m_bChordOpen) {
        ++m_nChordCount;
        m_codes << item;
    } else if (m_codes.isEmpty()) {
        m_codes << item;
    } else {
        m_codes.last() += QLatin1Char('+') + item;
    }
    // Needs the old value of m_bChordOpen, which says whether this key joined a chord; the next
    // line sets it for the following key.
    AddKeyboardString(text, m_bChordOpen);
    m_bChordOpen = modifier;
}

// Watches the name field for focus and the key field for focus and keys. The last of these two to
// get focus is remembered, because opening the combo box takes the focus away and
// on_addPrintScreen must still know where the user was.
bool KeyStrokeDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ShortcutNameLineEdit2) {
        if (event->type() == QEvent::FocusIn) {
            m_pLastFocus = ui->ShortcutNameLineEdit2;
            ui->AddSpecialComboBox->setEnabled(false);
        }
        return PentabletDialog::eventFilter(watched, event);
    }
    if (watched == ui->KeyStroke_textEdit) {
        switch (event->type()) {
        case QEvent::FocusIn:
            m_pLastFocus = ui->KeyStroke_textEdit;
            ui->AddSpecialComboBox->setEnabled(true);
            break;
        case QEvent::KeyRelease: {
            const int k = static_cast<QKeyEvent *>(event)->key();
            // Still open means no ordinary key followed the modifier, so the modifier becomes a
            // chord by itself. After Command and H the chord is already closed and the release
            // changes nothing.
            if (k >= kShift && k <= kAlt && m_bChordOpen) {
                AddKeyboardString(QStringLiteral("-1"), false);
                m_bChordOpen = false;
            }
            return true;
        }
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            qCDebug(lcAgent) << "key press" << key->key() << "native" << key->nativeVirtualKey() << key->nativeScanCode();
            RecordKey(key->key());
            // Taking the event keeps the field from typing the character, and lets keys such as
            // Tab, Return and Escape be recorded instead of moving the focus or closing the
            // dialog.
            return true;
        }
        default:
            break;
        }
    }
    return PentabletDialog::eventFilter(watched, event);
}

// Id 1 clears the recording and id 2 removes the last chord. Either way the chord is closed, so
// the next key starts a new one, and the full mark goes because room has been made.
void KeyStrokeDialog::buttonNumslot(int id)
{
    if (id == 1) {
        m_codes.clear();
        m_texts.clear();
        m_nChordCount = 0;
        m_bChordOpen = false;
        m_bFull = false;
        ui->KeyStrokeFullLabel->clear();
        showKeys();
    } else if (id == 2 && !ui->KeyStroke_textEdit->text().isEmpty()) {
        if (!m_texts.isEmpty())
            m_texts.removeLast();
        if (!m_codes.isEmpty())
            m_codes.removeLast();
        if (m_nChordCount > 0)
            --m_nChordCount;
        m_bChordOpen = false;
        m_bFull = false;
        ui->KeyStrokeFullLabel->clear();
        showKeys();
    }
}

// Goes back to "Add Special" so that the same item can be chosen twice in a row. Blocking the
// signals keeps the reset from counting as another choice.
void KeyStrokeDialog::on_AddSpecialComboBox_currentTextChanged(const QString &)
{
    const QSignalBlocker block(ui->AddSpecialComboBox);
    ui->AddSpecialComboBox->setCurrentIndex(0);
}

void KeyStrokeDialog::on_AddSpecialComboBox_currentIndexChanged(int index)
{
    // This is a coarse check that drops -1, the index for no selection; on_addPrintScreen tests
    // against the real size of the list.
    if (index >= 0 && index <= 32)
        emit addPrintScreen(index);
}

// Adds a special item if the key field was the last to have focus. With Command still open, F1
// gives "16777250:55+16777264:122" and the text "Command+F1". The chord is closed afterwards, as
// an item is complete in itself.
void KeyStrokeDialog::on_addPrintScreen(int index)
{
    if (m_pLastFocus != ui->KeyStroke_textEdit || index < 1 || index > int(specials().size()))
        return;
    const Special &s = specials()[size_t(index - 1)];
    const QString text = specialText(s);
    // Listed items have a limit of their own, though they share one chord count with typed keys.
    if (!m_bChordOpen && m_nChordCount > kMaxSpecialChords - 1)
        return;
    if (!fits(s.codes, text))
        return;
    if (m_bChordOpen && !m_codes.isEmpty()) {
        m_codes.last() += QLatin1Char('+') + s.codes;
    } else {
        if (!m_bChordOpen)
            ++m_nChordCount;
        m_codes << s.codes;
    }
    AddKeyboardString(text, m_bChordOpen);
    ui->KeyStroke_textEdit->setFocus();
    m_bChordOpen = false;
}

// Closes the dialog when there are both keys and a name. Missing keys move the focus to the key
// field; a missing name just leaves the dialog open.
void KeyStrokeDialog::on_KeyStrokeDialogOKBtn_clicked()
{
    if (m_codes.isEmpty()) {
        ui->KeyStroke_textEdit->setFocus();
        return;
    }
    if (!ui->ShortcutNameLineEdit2->text().isEmpty())
        accept();
}

void KeyStrokeDialog::on_ShortcutNameLineEdit2_textChanged(const QString &text)
{
    ui->KeyStrokeDialogOKBtn->setEnabled(!text.isEmpty() && !m_codes.isEmpty());
}

// Together with the name's slot this keeps OK enabled just while both parts exist; each slot tests
// both, as either field may be filled last.
void KeyStrokeDialog::on_KeyStroke_textEdit_textChanged(const QString &)
{
    if (m_codes.isEmpty()) {
        ui->KeyStrokeDialogOKBtn->setEnabled(false);
        ui->KeyStroke_textEdit->setFocus();
    } else {
        ui->KeyStrokeDialogOKBtn->setEnabled(!ui->ShortcutNameLineEdit2->text().isEmpty());
    }
}

// Cuts the recorded sequence down to its first chord: "Ctrl+A, Ctrl+B" becomes "Ctrl+A". The
// separator includes a blank, so the comma key in "Ctrl+," is not taken for one.
void CustomKeySequenceEdit::keyPressEvent(QKeyEvent *event)
{
    QKeySequenceEdit::keyPressEvent(event);
    const QString first = keySequence().toString(QKeySequence::PortableText).split(QStringLiteral(", ")).value(0);
    const QKeySequence sequence(first, QKeySequence::PortableText);
    setKeySequence(sequence);
    // Sent by hand because setKeySequence gives no signal when the sequence is the one already
    // held.
    emit keySequenceChanged(sequence);
    // Giving up the focus ends the input after one chord; an empty sequence keeps it, so the user
    // can go on.
    if (sequence.count() > 0)
        clearFocus();
}

} // namespace quill
