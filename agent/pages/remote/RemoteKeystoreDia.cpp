/*
 * Records key strokes for the two turning directions and packs them with a name into one
 * pipe-separated string. Key events in the two fields are caught by eventFilter and go to
 * m_recorder, which holds the strokes; render then redraws the field from it, so the edits are
 * only a view. The special list and the clear and delete buttons change the recorder too, choosing
 * the field by focus. LoadDataForDialog and GetData are the way in and out.
 */
#include "RemoteKeystoreDia.h"
#include "ui_RemoteKeystoreDia.h"

#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/store/AssignmentData.h"
#include "agent/widgets/LanguageText.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QListView>
#include <QRegularExpressionValidator>

namespace quill {

namespace {

constexpr int kNameCharacters = 24;
constexpr int kShortName = 15;

template <typename Widget>
void translate(Widget *widget, const char *key)
{
    widget->setText(languageText(QString::fromLatin1(key), widget->text()));
}

} // namespace

RemoteKeystoreDia::RemoteKeystoreDia(QWidget *owner) : PentabletDialog(owner), ui(new Ui::RemoteKeystoreDia)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->RemoteKeyStroke2);
    translate(ui->RemoteKeyStrokeTitleLabel, "RemoteKeyStroke.Title");
    translate(ui->ShortcutNameLabel, "RemoteKeyStroke.Label1");
    translate(ui->DefineLabel, "RemoteKeyStroke.Label2");
    translate(ui->clear_pushButton, "Common.clear");
    translate(ui->delete_pushButton, "Common.Delete");
    translate(ui->RemoteKeystoreDiaCancelBtn, "Common.cancel");
    translate(ui->RemoteKeystoreDiaOKBtn, "Common.ok");

    m_pButtonGroup = new QButtonGroup(this);
    m_pButtonGroup->addButton(ui->clear_pushButton, 1);
    m_pButtonGroup->addButton(ui->delete_pushButton, 2);
    // Neither button may take the focus: buttonNumslot finds the field to change through
    // focusWidget, which would otherwise be the button.
    ui->clear_pushButton->setFocusPolicy(Qt::NoFocus);
    ui->delete_pushButton->setFocusPolicy(Qt::NoFocus);
    connect(m_pButtonGroup, &QButtonGroup::idClicked, this, &RemoteKeystoreDia::buttonNumslot);
    connect(ui->RemoteKeystoreDiaCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Queued, so the stroke is added after the combo box has finished its own change signals and
    // gone back to its first entry.
    connect(this, &RemoteKeystoreDia::addPrintScreen, this, &RemoteKeystoreDia::on_addPrintScreen,
            Qt::QueuedConnection);

    // The pipe separates the fields of the stored string, so it cannot be typed in a name.
    ui->ShortcutNameLineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\|]+$")), ui->ShortcutNameLineEdit));
    ui->ShortcutNameLineEdit->setMaxLength(kNameCharacters);
    connect(ui->ShortcutNameLineEdit, &QLineEdit::textEdited, this, [this] { m_bNameEdited = true; });

    ui->KR_textEdit->installEventFilter(this);
    ui->KL_textEdit->installEventFilter(this);
    ui->ShortcutNameLineEdit->installEventFilter(this);
    // With input methods off, keys arrive as plain key events for the filter instead of being
    // composed into text.
    ui->KL_textEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui->KR_textEdit->setAttribute(Qt::WA_InputMethodEnabled, false);

    {
        // Filling the box changes its current index, which would otherwise run the slots. Entry 0
        // is the prompt, so the first special has index 1.
        const QSignalBlocker block(ui->AddSpecialComboBox);
        ui->AddSpecialComboBox->setView(new QListView(ui->AddSpecialComboBox));
        ui->AddSpecialComboBox->addItem(languageText(QStringLiteral("Setting.item1"), QStringLiteral("Add Special")));
        for (const dialkeys::Special &s : dialkeys::specials())
            ui->AddSpecialComboBox->addItem(assignment::shownKeysText(QString::fromLatin1(s.text)));
    }

    m_lookup = [](const QByteArray &text) {
        return devicelink::MacDriverHandleClass().sendGetKeyCharToKeyCode(text.constData());
    };
    ui->KL_textEdit->setFocus();
}

RemoteKeystoreDia::~RemoteKeystoreDia()
{
    delete ui;
}

dialkeys::Recorder::Field RemoteKeystoreDia::fieldOf(QObject *edit) const
{
    // Whatever is not the left field counts as right, so callers first make sure they hold one of
    // the two.
    return edit == ui->KL_textEdit ? dialkeys::Recorder::Left : dialkeys::Recorder::Right;
}

QLineEdit *RemoteKeystoreDia::edit(dialkeys::Recorder::Field field) const
{
    return field == dialkeys::Recorder::Left ? ui->KL_textEdit : ui->KR_textEdit;
}

void RemoteKeystoreDia::render(dialkeys::Recorder::Field field)
{
    // The field shows its first 200 characters; the strokes keep the rest.
    edit(field)->setText(assignment::shownKeysText(m_recorder.sequence(field).text()));
    edit(field)->repaint();
}

void RemoteKeystoreDia::LoadDataForDialog(QString data)
{
    if (data.isEmpty())
        return;
    const QStringList parts = assignment::fields(data);
    // A string with another number of fields is ignored and leaves the dialog as it was.
    if (parts.size() != assignment::kDialFields)
        return;
    m_strStoredName = parts[1];
    // The setText below does not raise textEdited, so the flag stays false until the user types.
    m_bNameEdited = false;
    ui->ShortcutNameLineEdit->setText(assignment::shownName(parts[1]));
    m_recorder.load(parts[2], parts[3], parts[4], parts[5]);
    render(dialkeys::Recorder::Left);
    render(dialkeys::Recorder::Right);
}

void RemoteKeystoreDia::onWheelColorToggled(QColor colour)
{
    ui->ClickSeqSetDialRingWidget->SetCircleColor(colour);
}

QString RemoteKeystoreDia::GetData() const
{
    QString name = m_bNameEdited ? ui->ShortcutNameLineEdit->text() : m_strStoredName;
    // A pipe left in the name would shift the fields behind it; A|B is written as AB.
    name.remove(QLatin1Char('|'));
    return QStringLiteral("4|") + name + QLatin1Char('|') + m_recorder.sequence(dialkeys::Recorder::Left).text()
           + QLatin1Char('|') + m_recorder.sequence(dialkeys::Recorder::Right).text() + QLatin1Char('|')
           + leftCodes() + QLatin1Char('|') + rightCodes();
}

QString RemoteKeystoreDia::shortName(const QString &keysText) const
{
    const QString name = ui->ShortcutNameLineEdit->text();
    if (!name.isEmpty())
        return name;
    // A text of 20 characters gives a name of 15, while one of exactly 15 stays whole.
    return keysText.size() >= kShortName + 1 ? keysText.left(kShortName) : keysText;
}

QString RemoteKeystoreDia::GetKLData(QString &name) const
{
    const QString text = m_recorder.sequence(dialkeys::Recorder::Left).text();
    name = shortName(text);
    return text;
}

QString RemoteKeystoreDia::GetKRData(QString &name) const
{
    const QString text = m_recorder.sequence(dialkeys::Recorder::Right).text();
    name = shortName(text);
    return text;
}

bool RemoteKeystoreDia::eventFilter(QObject *watched, QEvent *event)
{
    const bool keyField = watched == ui->KL_textEdit || watched == ui->KR_textEdit;
    if (event->type() == QEvent::FocusIn && (keyField || watched == ui->ShortcutNameLineEdit)) {
        // Remembered because the combo box can take the focus away when it is used. The box is
        // enabled for the key fields only, not for the name.
        m_pLastFocusEdit = watched;
        ui->AddSpecialComboBox->setEnabled(keyField);
        return PentabletDialog::eventFilter(watched, event);
    }
    if (keyField && event->type() == QEvent::KeyPress) {
        const auto field = fieldOf(watched);
        if (m_recorder.press(field, static_cast<QKeyEvent *>(event)->key(), m_lookup))
            render(field);
        // Consumed, so the edit neither inserts the character nor lets Tab move the focus.
        return true;
    }
    if (keyField && event->type() == QEvent::KeyRelease) {
        const auto field = fieldOf(watched);
        // The state before the release is kept for comparison: the field is redrawn only when the
        // release changes whether a modifier is pending.
        const bool pending = m_recorder.modifierPending();
        m_recorder.release(field, static_cast<QKeyEvent *>(event)->key());
        if (pending != m_recorder.modifierPending())
            render(field);
        return true;
    }
    return PentabletDialog::eventFilter(watched, event);
}

void RemoteKeystoreDia::buttonNumslot(int id)
{
    QWidget *focused = focusWidget();
    if (focused != ui->KL_textEdit && focused != ui->KR_textEdit)
        return;
    const auto field = fieldOf(focused);
    if (id == 1)
        m_recorder.clear(field);
    else if (id == 2)
        m_recorder.removeLast(field);
    render(field);
}

void RemoteKeystoreDia::on_RemoteKeystoreDiaOKBtn_clicked()
{
    // The recorded codes decide, not the shown text. The first direction without any gets the
    // focus and the dialog stays open.
    if (leftCodes().isEmpty()) {
        ui->KL_textEdit->setFocus();
        return;
    }
    if (rightCodes().isEmpty()) {
        ui->KR_textEdit->setFocus();
        return;
    }
    accept();
}

void RemoteKeystoreDia::on_AddSpecialComboBox_currentIndexChanged(int index)
{
    if (index >= 1 && index <= 32)
        emit addPrintScreen(index);
}

void RemoteKeystoreDia::on_AddSpecialComboBox_currentTextChanged(const QString &)
{
    // Going back to the prompt makes choosing the same special again count as a change; with
    // signals blocked, the reset itself runs no slot.
    const QSignalBlocker block(ui->AddSpecialComboBox);
    ui->AddSpecialComboBox->setCurrentIndex(0);
}

void RemoteKeystoreDia::on_addPrintScreen(int index)
{
    if (m_pLastFocusEdit != ui->KL_textEdit && m_pLastFocusEdit != ui->KR_textEdit)
        return;
    const auto field = fieldOf(m_pLastFocusEdit);
    if (!m_recorder.special(field, index))
        return;
    render(field);
    // The field gets the focus back so that the next key pressed is recorded there.
    static_cast<QWidget *>(m_pLastFocusEdit)->setFocus();
}

} // namespace quill
