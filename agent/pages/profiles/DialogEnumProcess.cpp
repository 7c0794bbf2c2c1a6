/*
 * Runs a two-page dialog that picks an application and then the way its profile starts. A tile
 * click or the file dialog writes the path into one text field, which holds the choice: its change
 * handler switches OK on or off, and GetProcessPath reads it back. OK compares the path with the
 * known entries, prepares the defaults choice and turns to the second page. setAppList has to come
 * before the dialog runs, because the duplicate check and the copy list both work from what it
 * stores. Slots named after form widgets are connected by setupUi through those names.
 */
#include "agent/pages/profiles/DialogEnumProcess.h"

#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/pages/profiles/FileChooser.h"
#include "agent/store/XMLHelp.h"
#include "agent/widgets/LanguageText.h"
#include "agent/widgets/TitleMessageBox.h"
#include "agent/widgets/ApplicationChooser.h"
#include "platform/DesktopEntries.h"
#include "platform/Paths.h"
#include "platform/PrivateFolders.h"
#include "ui_DialogEnumProcess.h"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QStyledItemDelegate>
#include <QUrl>

namespace quill {

namespace {

constexpr int kTilesPerRow = 7;

// The name of an application path: its last component, cut before its last
// "." when that is not the first character.
QString applicationName(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text. "/opt/my.tool.bin"
    // ends as "my.tool", and "/opt/.hidden" as ".hidden", since its dot is at 0.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name;
}

} // namespace

APPToolButton::APPToolButton(QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("APPToolButton"));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(43, 43));
    setFixedSize(83, 68);
    setStyleSheet(QStringLiteral("color:#333333;font-size:10px;"));
}

APPToolButton::~APPToolButton() = default;

DialogEnumProcess::DialogEnumProcess(QWidget *owner) : PentabletDialog(owner), ui(new Ui::DialogEnumProcess)
{
    ui->setupUi(this);
    struct Text
    {
        QWidget *widget;
        const char *key;
        const char *english; // null: the value unchanged, even empty
    };
    const Text texts[] = {
        {ui->app_label_title, "EnumProDialog.Title", "Add New Application Profile -Step 1"},
        {ui->app_label_title_2, "EnumProDialog.Title2", "Add New Application Profile -Step 2"},
        {ui->app_pushButton_scan, "Common.scan", "Scan"},
        {ui->app_label_group_show, "EnumProDialog.item1", nullptr},
        {ui->app_label_group_show_2, "EnumProDialog.item2", nullptr},
        {ui->app_pushButton_ok, "EnumProDialog.Next", "OK"},
        {ui->app_pushButton_cancel, "Common.cancel", "Cancel"},
        {ui->app_pushButton_cancel_2, "Common.GoBack", "GO BACK"},
        {ui->app_pushButton_ok_2, "EnumProDialog.Add", "ADD"},
        {ui->ApplicationOtherRadioBtn, "EnumProDialog.Other", "All Other Software"},
        {ui->ApplicationCopyFromRadioBtn, "EnumProDialog.Copy", "Copy from..."},
    };
    for (const Text &t : texts) {
        const QString key = QString::fromLatin1(t.key);
        const QString text = t.english ? languageText(key, QString::fromUtf8(t.english)) : languageText(key);
        // The table mixes labels and buttons, and QWidget itself has no setText, so the cast finds
        // the right one. A widget of any other kind would be passed over silently.
        if (auto *label = qobject_cast<QLabel *>(t.widget))
            label->setText(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(t.widget))
            button->setText(text);
    }
    // Names come from the file system: never read as markup.
    ui->app_label_title->setTextFormat(Qt::PlainText);
    ui->app_label_title_2->setTextFormat(Qt::PlainText);
    // Kept in a member because the OK step builds the caption for each application from this
    // unaltered text.
    m_strDefaultText =
        languageText(QStringLiteral("EnumProDialog.Default"), QStringLiteral("Quillmere Application Default"));
    ui->ApplicationDefaultradioBtn->setText(m_strDefaultText);
    connect(ui->app_pushButton_scan, &QPushButton::clicked, this, &DialogEnumProcess::on_pushButton_clicked);

    m_strNormalStyle = QStringLiteral(
        "QToolButton    {                             background:transparent;                         }");
    m_strSelectStyle = QStringLiteral(
        "QToolButton    {                                                   "
        "background-color:qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #dadbde, stop: 1 #f6f7fa);      "
        "                                         }");
    fillTiles();
    ui->stackedWidget->setCurrentIndex(0);
}

DialogEnumProcess::~DialogEnumProcess()
{
    // The form object is not a QObject, so no parent frees it; the widgets it points to belong to
    // the dialog.
    delete ui;
}

void DialogEnumProcess::fillTiles()
{
    // Called once, from the constructor: a widget can hold only one layout, so a refill would have
    // to reuse this grid.
    auto *grid = new QGridLayout(ui->scrollAreaWidgetContents);
    grid->setSpacing(0);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The list is taken once, while the dialog is built; applications started later get no tile.
    const QStringList launched = devicelink::MacDriverHandleClass().getLauchApplicationPaths();
    QFileIconProvider icons;
    for (const QString &path : launched) {
        const QPixmap pixmap = icons.icon(QFileInfo(path)).pixmap(43, 43, QIcon::Normal, QIcon::Off);
        // An application without an icon gets no tile. Skipping it before anything is appended
        // leaves no gap in the grid, since positions count tiles and not paths.
        if (pixmap.isNull())
            continue;
        auto *tile = new APPToolButton(ui->scrollAreaWidgetContents);
        tile->m_strAppPath = path;
        const QString file = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        tile->setText(file);
        tile->setToolTip(file);
        tile->setIcon(QIcon(pixmap));
        connect(tile, &QToolButton::clicked, this, &DialogEnumProcess::on_toolButton_clicked);
        // The count before appending is the new tile's index: with 7 to a row, index 6 ends row 0
        // and index 7 starts row 1 at column 0.
        const int n = m_tileList.size();
        grid->addWidget(tile, n / kTilesPerRow, n % kTilesPerRow);
        m_runningList.append(path);
        m_tileList.append(tile);
    }
}

void DialogEnumProcess::setAppList(const QStringList &list)
{
    // Emptied first, so that a second call replaces the rows instead of adding to them.
    ui->AppcomboBox->clear();
    m_appList = list;
    // Entry 0 is the global one and is not offered as a source, so with fewer than two entries
    // there is nothing to copy from and the choice disappears.
    if (list.size() < 2) {
        ui->ApplicationCopyFromRadioBtn->hide();
        ui->AppcomboBox->hide();
        return;
    }
    for (int i = 1; i < list.size(); ++i) {
        ui->AppcomboBox->addItem(applicationName(list.at(i)));
        // Combo row i - 1 stands for list entry i. The row shows the short name, so the tooltip
        // tells apart two applications that share it.
        ui->AppcomboBox->setItemData(i - 1, list.at(i), Qt::ToolTipRole);
    }
    ui->ApplicationCopyFromRadioBtn->setEnabled(true);
    ui->AppcomboBox->setEnabled(true);
    ui->ApplicationCopyFromRadioBtn->show();
    ui->AppcomboBox->show();
    ui->AppcomboBox->setItemDelegate(new QStyledItemDelegate(ui->AppcomboBox));
    // The combo box shows its first row without emitting activated, so the matching path is set
    // here; otherwise "Copy from" without a pick would return a stale or empty path.
    m_strCopyFromApp = list.at(1);
}

QString DialogEnumProcess::GetProcessPath() const
{
    return ui->app_label_path->toPlainText();
}

int DialogEnumProcess::GetAppCopyOption(QString &from) const
{
    // The radio buttons are asked in turn and copying is what remains. `from` is written only in
    // that last case; with 1 or 2 the caller's string stays as it was.
    if (ui->ApplicationDefaultradioBtn->isChecked())
        return 1;
    if (ui->ApplicationOtherRadioBtn->isChecked())
        return 2;
    from = m_strCopyFromApp;
    return 3;
}

QString DialogEnumProcess::ConvertApplicationNameToConfigName(const QString &name)
{
    // The store reads the defaults files by this same name.
    return XMLHelp::ConvertApplicationNameToConfigName(name);
}

void DialogEnumProcess::on_pushButton_clicked()
{
    // An application here is an executable: the desktop's entries (the
    // user's and the system's) name theirs, and any executable file may be
    // taken directly.
    QFileDialog dialog(this, ui->app_label_title->text());
    ShowApplicationFolders(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    takeBundleFolders(dialog);
    const QString path = platform::chosenApplication(runFileDialog(dialog));
    // An empty result keeps the path chosen earlier. Setting the text also runs
    // on_app_label_path_textChanged, which updates the OK button.
    if (!path.isEmpty())
        ui->app_label_path->setPlainText(path);
}

void DialogEnumProcess::on_toolButton_clicked(bool)
{
    // APPToolButton has no Q_OBJECT, which qobject_cast needs, hence dynamic_cast. A call that
    // does not come from a tile's signal gives null and changes nothing.
    auto *clicked = dynamic_cast<APPToolButton *>(sender());
    if (!clicked)
        return;
    // The tile's own colour and small type stay with the look of its state:
    // a sheet without them would show the names at the window's size, cut.
    const QString own = QStringLiteral("QToolButton { color:#333333; font-size:10px; }");
    // Each tile goes back to the normal look before the clicked one is marked, so at most one
    // appears selected.
    for (APPToolButton *tile : qAsConst(m_tileList))
        tile->setStyleSheet(own + m_strNormalStyle);
    clicked->setStyleSheet(own + m_strSelectStyle);
    ui->app_label_path->setPlainText(clicked->m_strAppPath);
}

void DialogEnumProcess::on_app_label_path_textChanged()
{
    const QString path = GetProcessPath();
    // This program itself cannot be given a profile here; the OK handler repeats both conditions
    // for itself.
    ui->app_pushButton_ok->setEnabled(!path.isEmpty() && path != QCoreApplication::applicationFilePath());
}

void DialogEnumProcess::on_app_pushButton_ok_clicked()
{
    const QString path = GetProcessPath();
    if (path == QCoreApplication::applicationFilePath())
        return;
    // The application already has an entry. A result of 1 from the box gives up the whole dialog;
    // any other answer stays on the first page so another can be chosen. Paths are compared with
    // case, so "/opt/Tool" and "/opt/tool" are different applications.
    if (m_appList.contains(path, Qt::CaseSensitive)) {
        TitleMessageBox box(this);
        box.InitLanguageUI(1);
        box.ShowDialogInCenter();
        if (box.exec() == 1)
            reject();
        return;
    }
    if (path.isEmpty())
        return;
    const QString file = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    // No dot (-1) or only a leading one (0) leaves no name to look up defaults by, so that choice
    // is disabled and "all other software" is preselected.
    if (dot <= 0) {
        ui->ApplicationDefaultradioBtn->setText(m_strDefaultText);
        ui->ApplicationDefaultradioBtn->setEnabled(false);
        ui->ApplicationOtherRadioBtn->setChecked(true);
    } else {
        const QString name = file.left(dot);
        // Only the name before the last dot counts, not the folder: "/a/paint.bin" and
        // "/b/paint.bin" lead to the same defaults file.
        const QFileInfo defaults(platform::settingsFolder() + QStringLiteral("/apps/")
                                 + ConvertApplicationNameToConfigName(name) + QStringLiteral(".xml"));
        if (defaults.exists() && defaults.isFile()) {
            QString text = m_strDefaultText;
            // The default English text becomes "paint Application Default" for "paint". Starting
            // from m_strDefaultText matters when the user goes back and picks another application:
            // a caption already replaced would no longer contain the word.
            text.replace(QStringLiteral("Quillmere"), name, Qt::CaseSensitive);
            ui->ApplicationDefaultradioBtn->setText(text);
            ui->ApplicationDefaultradioBtn->setVisible(true);
            ui->ApplicationDefaultradioBtn->setEnabled(true);
            ui->ApplicationDefaultradioBtn->setChecked(true);
        } else {
            ui->ApplicationDefaultradioBtn->setText(m_strDefaultText);
            ui->ApplicationDefaultradioBtn->setVisible(false);
            // Hiding a checked radio button does not uncheck it, so another choice has to be
            // checked, or GetAppCopyOption could still return 1.
            ui->ApplicationOtherRadioBtn->setChecked(true);
        }
    }
    ui->stackedWidget->setCurrentIndex(1);
}

void DialogEnumProcess::on_app_pushButton_cancel_2_clicked()
{
    // The path stays in its field, so OK on the first page works again and prepares the second
    // page afresh.
    ui->stackedWidget->setCurrentIndex(0);
}

void DialogEnumProcess::on_AppcomboBox_activated(int index)
{
    // Picking a source implies the copy choice, so the user need not click the radio button too.
    ui->ApplicationCopyFromRadioBtn->setChecked(true);
    // Combo row 0 is list entry 1, as setAppList filled it: row 2 reads entry 3. value() gives an
    // empty string when the index is out of range.
    m_strCopyFromApp = m_appList.value(index + 2 - 1);
}

} // namespace quill
