/*
 * Lets the user pick between exporting all settings and exporting one application's profile, then
 * hands that choice to the embedded name page, which writes the file. OK fills the name page and
 * turns to it; Export repeats the test of the radio buttons and starts the matching save. The
 * combo box, m_fileNames and m_displayNames are built together in InitLanguageUI, so one row
 * number addresses all three: row 0 is "Other" and row n is g_Applist entry n - 1. The window's
 * size follows the page shown, through on_stackedWidget_currentChanged.
 */
#include "agent/pages/profiles/ExportUserSettings.h"

#include "agent/pages/profiles/ExportComAppList.h"
#include "agent/pages/profiles/ExportConfigWidget.h"
#include "agent/store/GlobalData.h"
#include "agent/widgets/LanguageText.h"
#include "ui_ExportConfigWidget.h"
#include "ui_ExportUserSettings.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>

#include <algorithm>

namespace quill {

ExportUserSettings::ExportUserSettings(QWidget *owner) : PentabletDialog(owner), ui(new Ui::ExportUserSettings)
{
    // setupUi also connects slots by name, which is how on_stackedWidget_currentChanged and
    // on_ExportRemoteSettingRadio_toggled come to be called. Renaming the widget or the slot
    // breaks that link without a compile error.
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->DefineKeystrokeWidget);
    connect(ui->RemoteKeystoreDiaCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->RemoteKeystoreDiaOKBtn, &QPushButton::clicked, this, &ExportUserSettings::on_OkButtonClicked);
    connect(ui->KeyStrokeDialogCancelBtn, &QPushButton::clicked, this, &ExportUserSettings::on_BackButtonClicked);
    connect(ui->KeyStrokeDialogOKBtn, &QPushButton::clicked, this, &ExportUserSettings::on_ExportButtonClicked);
    // The name page is there to type a name: Enter there exports, as
    // EXPORT does. The choice page's buttons keep their own keys.
    connect(namePage()->form()->ExportFileNameTextEdit, &QLineEdit::returnPressed, ui->KeyStrokeDialogOKBtn,
            &QPushButton::click);
    InitLanguageUI();
    ui->stackedWidget->setCurrentIndex(0);
    // setCurrentIndex emits currentChanged only when the index really changes, so a form that
    // already starts on page 0 would keep its unadjusted size. The direct call sets the size
    // either way.
    on_stackedWidget_currentChanged(0);
    ui->TipsButton->setIconSize(QSize(36, 36));
    ui->TipsButton->setPressIcons(QStringLiteral(":/image/Res/Helpicon2-Active.png"),
                                  QStringLiteral(":/image/Res/Helpicon2-Inactive.png"));
    ui->TipsButton->SetTipsWidgetSize(219, 86);
    const QPoint at = mapToGlobal(QPoint(0, 0)) + QPoint(104, 32);
    ui->TipsButton->SetTipsWidgetPos(at.x(), at.y());
    m_bHover = false;
    ui->ExportSettingAPPCombox->installEventFilter(this);
}

ExportUserSettings::~ExportUserSettings()
{
    delete ui;
}

ExportConfigWidget *ExportUserSettings::namePage() const
{
    return ui->ExportUserSettingWidget;
}

void ExportUserSettings::InitLanguageUI()
{
    setTranslatedText(ui->ExportUserSettingTitlelabel, "ExportFile.Title");
    setTranslatedText(ui->ExportSettingSelectTipLabel, "ExportFile.Tip1");
    setTranslatedText(ui->ExportAllSettingRadioButton, "ExportFile.Tip2");
    setTranslatedText(ui->ExportRemoteSettingRadio, "ExportFile.Tip3");
    setTranslatedText(ui->ExportAppLabel, "ExportFile.Application");
    setTranslatedText(ui->RemoteKeystoreDiaCancelBtn, "Common.cancel");
    setTranslatedText(ui->RemoteKeystoreDiaOKBtn, "Common.ok");
    setTranslatedText(ui->ExportSettingSelectTipLabel2, "ExportFile.TitleName");
    setTranslatedText(ui->KeyStrokeDialogCancelBtn, "Common.GoBack");
    setTranslatedText(ui->KeyStrokeDialogOKBtn, "Common.Export");
    ui->TipsButton->SetTipsText(languageText(QStringLiteral("ExportFile.Tip4"),
                                             QStringLiteral("To export settings, the correlating hardware must be connected.")),
                                false);

    QComboBox *combo = ui->ExportSettingAPPCombox;
    combo->setItemDelegate(new QStyledItemDelegate(combo));
    combo->clear();
    // "Other" takes row 0 in the combo and in both lists; each pass of the loop below must add
    // exactly one entry to all three to keep the rows in step.
    combo->addItem(QStringLiteral("Other"));
    m_fileNames = QStringList{QStringLiteral("Other")};
    m_displayNames = m_fileNames;
    for (const QString &path : qAsConst(CGlobalData::g_Applist)) {
        // With no slash, lastIndexOf gives -1 and mid(0) keeps the whole text.
        const QString file = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        QString row;
        const auto edited = CGlobalData::EditAppMap.constFind(path);
        if (edited != CGlobalData::EditAppMap.constEnd()) {
            row = edited->Name;
            // An edited application keeps its file name in brackets: the name Paint for
            // /Applications/Foo.app gives "Paint(Foo.app)" here and plain "Paint" in the combo.
            m_fileNames << row + QLatin1Char('(') + file + QLatin1Char(')');
        } else {
            // Just the last extension goes: "My.Tool.app" shows as "My.Tool", while m_fileNames
            // keeps the full file name.
            const int dot = file.lastIndexOf(QLatin1Char('.'));
            row = dot >= 0 ? file.left(dot) : file;
            m_fileNames << file;
        }
        combo->addItem(row);
        m_displayNames << row;
    }
    QLabel *prompt = ui->ExportSettingSelectTipLabel;
    // The tips button stands 32 pixels after the end of the prompt's text. A translation longer
    // than the label counts as the label's width: text of 250 in a label of 400 puts the button at
    // 282, text of 500 at 432.
    const int width = std::min(prompt->width(), QFontMetrics(prompt->font()).horizontalAdvance(prompt->text()));
    ui->TipsButton->move(width + 32, 75);
}

void ExportUserSettings::SetDriverVersion(QString version)
{
    namePage()->SetDriverVersion(version);
}

void ExportUserSettings::SetDriverLanguage(QString language)
{
    namePage()->SetDriverLanguage(language);
}

void ExportUserSettings::SetRemoteRadioEnable(bool enable, tagRemote_XMLData *remote)
{
    ui->ExportRemoteSettingRadio->setEnabled(enable);
    // The name page stores this pointer as it is, so the remote's data must outlive the export;
    // null goes with a disabled radio button.
    namePage()->SetRemoteDate(remote);
}

void ExportUserSettings::MenuSelectedAction(QString, int row)
{
    ui->ExportSettingAPPCombox->setCurrentIndex(row);
}

bool ExportUserSettings::eventFilter(QObject *watched, QEvent *event)
{
    // Other watched objects go to the base class, which may have filters of its own.
    if (watched->objectName() != QLatin1String("ExportSettingAPPCombox"))
        return PentabletDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        m_bHover = true;
        // Returning true keeps the event from the combo, so a mouse press cannot open its native
        // list; ShowSettingAPPCombox stands in for it. Key events take the default branch and
        // still reach the combo.
        return true;
    case QEvent::Leave:
        m_bHover = false;
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_bHover)
            ShowSettingAPPCombox();
        return true;
    default:
        return PentabletDialog::eventFilter(watched, event);
    }
}

void ExportUserSettings::ShowSettingAPPCombox()
{
    // An event filter runs before a disabled widget gets to refuse the mouse, so the enabled state
    // has to be tested here.
    if (!ui->ExportSettingAPPCombox->isEnabled())
        return;
    ExportComAppList list;
    list.setContextString(m_displayNames);
    list.CheckSelected(ui->ExportSettingAPPCombox->currentIndex());
    // The list is a local object; the direct connection runs the slot inside the emit, so the
    // combo's row is set while the list still exists.
    connect(&list, &ExportComAppList::MenuSelected, this, &ExportUserSettings::MenuSelectedAction,
            Qt::DirectConnection);
    list.menu()->exec(mapToGlobal(QPoint(0, 0)) + QPoint(115, 246));
}

void ExportUserSettings::on_ExportRemoteSettingRadio_toggled(bool on)
{
    ui->ExportDialogGroupBox->setEnabled(on);
}

void ExportUserSettings::on_OkButtonClicked()
{
    if (ui->ExportAllSettingRadioButton->isChecked()) {
        namePage()->InitUI(true);
    } else if (ui->ExportRemoteSettingRadio->isChecked()) {
        const int row = ui->ExportSettingAPPCombox->currentIndex();
        // value() gives an empty string when no row is selected, where an index operator would be
        // out of range.
        namePage()->SetCreateInAppName(m_fileNames.value(row));
        namePage()->SetAppTureName(ui->ExportSettingAPPCombox->currentText());
        namePage()->InitUI(false);
    } else {
        // With neither button checked there is nothing to name, and the choice page stays.
        return;
    }
    ui->stackedWidget->setCurrentIndex(1);
}

void ExportUserSettings::on_BackButtonClicked()
{
    ui->stackedWidget->setCurrentIndex(0);
}

void ExportUserSettings::on_ExportButtonClicked()
{
    if (ui->ExportAllSettingRadioButton->isChecked()) {
        // Hiding makes the running exec() loop exit, but exec() returns only after this slot ends,
        // so the accept() below still sets the result. It comes first so that the dialog is out of
        // the way when the name page asks for the target.
        hide();
        namePage()->SaveAllToFile();
    } else if (ui->ExportRemoteSettingRadio->isChecked()) {
        hide();
        namePage()->SaveRemoteConfig(ui->ExportSettingAPPCombox->currentIndex());
    } else {
        return;
    }
    accept();
}

void ExportUserSettings::on_stackedWidget_currentChanged(int page)
{
    if (page == 1) {
        // The window keeps the same 10-pixel margin around the narrower
        // panel of this page: a compositing manager shades a window's whole
        // rectangle, and would lay a band of shadow beside the panel.
        setFixedSize(540, 497);
        // The panel is the window less 10 pixels on each side: 540 x 497 gives 520 x 477, and on
        // page 0 590 x 352 gives 570 x 332. Change both figures together.
        ui->DefineKeystrokeWidget->resize(520, 477);
    } else if (page == 0) {
        setFixedSize(590, 352);
        ui->DefineKeystrokeWidget->resize(570, 332);
    } else {
        return;
    }
    ui->stackedWidget->resize(ui->DefineKeystrokeWidget->size());
}

} // namespace quill
