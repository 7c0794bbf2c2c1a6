// The main window's part in settings transfer: the export dialog, and the
// import of a whole-settings file or of one remote application profile with
// its checks, the optional backup and the reload of the devices afterwards.

#include "agent/shell/MainWindow.h"

#include "platform/LogCategories.h"
#include "ui_MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/pages/profiles/ExportUserSettings.h"
#include "agent/pages/profiles/FileChooser.h"
#include "agent/pages/profiles/ImportUserSettings.h"
#include "agent/pages/profiles/QAppItemWidget.h"
#include "agent/pages/remote/RemoteWidget.h"
#include "agent/store/AppPathBound.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "agent/widgets/ApplyToAllAPP.h"
#include "agent/widgets/DifferentKeyboard.h"
#include "agent/widgets/ExportSuccessMessageBox.h"
#include "agent/widgets/LanguageText.h"
#include "agent/widgets/MissAppDialog.h"
#include "platform/Paths.h"
#include "platform/PrivateFolders.h"

#include <QFileInfo>
#include <QListWidget>
#include <QtDebug>

namespace quill {

namespace {

// A box that the main window's leave signals close as cancelled.
template <typename Box>
int runClosable(MainWindow *window, Box &box, bool onPagesChange = true)
{
    // Closing a shown QDialog rejects it, so a caller that tests for Accepted sees a leave signal
    // as a cancel. The box is the receiver, and the connections end with it.
    QObject::connect(window, &MainWindow::HideDialog, &box, &QWidget::close);
    if (onPagesChange)
        QObject::connect(window, &MainWindow::PenTabletChange, &box, &QWidget::close);
    box.ShowDialogInCenter();
    return box.exec();
}

bool sameKeyboardFamily(int a, int b)
{
    // Values below 3 and the value 7 are interchangeable; any other value matches just itself. So
    // 1 and 7 agree, 3 and 3 agree, 3 and 7 do not.
    auto family = [](int k) { return k < 3 || k == 7; };
    return a == b || (family(a) && family(b));
}

} // namespace

// Gives the page of the current entry in the left list, or null when that entry is not a remote or
// its page is no longer among m_remotePages. Callers use null to mean that one-application
// transfer is not available.
RemoteWidget *MainWindow::SelectedRemotePage() const
{
    QListWidgetItem *entry = ui->listWidget_left->currentItem();
    auto *page = qobject_cast<RemoteWidget *>(m_itemPages.value(entry, nullptr));
    return page && m_devices.m_remotePages.contains(page) ? page : nullptr;
}

void MainWindow::onExportConfiguration()
{
    ExportUserSettings dialog(nullptr);
    dialog.SetDriverVersion(ui->lab_version->text());
    dialog.SetDriverLanguage(m_strLanguage);
    if (RemoteWidget *page = SelectedRemotePage()) {
        dialog.SetRemoteRadioEnable(true, page->GetRemoteXmlData());
        // The strip's m_iSelectIndex counts from 1 and the dialog's combo from 0: index 1 selects
        // row 0, "Other".
        dialog.MenuSelectedAction(QString(), ui->widget_apps->m_iSelectIndex - 1);
    } else {
        dialog.SetRemoteRadioEnable(false, nullptr);
    }
    // The dialog has no parent window, so the main window's leave signal has to close it
    // explicitly.
    connect(this, &MainWindow::HideDialog, &dialog, &QWidget::close);
    dialog.ShowDialogInCenter();
    dialog.exec();
}

void MainWindow::onImportConfiguration()
{
    bool again = true;
    // Another pass follows when the user pressed Back in the import dialog; any other outcome ends
    // the loop.
    while (again)
        again = ImportPass();
}

// One run from file chooser to import. It returns true just for Back in the import dialog; cancel,
// refusal, failure and success return false. Checks that can refuse the file come before the
// dialog is shown, and settings change only after it was accepted.
bool MainWindow::ImportPass()
{
    RemoteWidget *remotePage = SelectedRemotePage();
    const QString configPath = platform::settingsFolder() + QStringLiteral("/config.xml");

    // One-application files are offered only while a remote is selected, since that remote
    // receives the profile.
    QFileDialog chooser(this, languageText(QStringLiteral("Setting.item2"), QStringLiteral("Please choose config file")),
                        platform::homePath(),
                        remotePage ? QStringLiteral("Files(*.pcfg *.rmcfg)") : QStringLiteral("Files(*.pcfg)"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setOption(QFileDialog::ReadOnly);
    connect(this, &MainWindow::HideDialog, &chooser, &QDialog::reject);
    connect(this, &MainWindow::PenTabletChange, &chooser, &QDialog::reject);
    const QString file = runFileDialog(chooser);
    if (file.isEmpty())
        return false;
    qCDebug(lcAgent) << "import settings file" << file;

    // An exact, case-sensitive match: a file with another suffix is handled as a one-application
    // file.
    const bool all = QFileInfo(file).suffix() == QLatin1String("pcfg");
    // A row for the import dialog's combo: 0 is "Other", i + 1 is g_Applist entry i, -1 leaves the
    // choice to the user. The value -2 marks a failed search and is replaced before the dialog
    // sees it.
    int dialogIndex = 1;
    QString shownName;
    if (all) {
        QString reason;
        // Checked before the dialog is built, so a whole-settings file that fails here is refused
        // without showing its details.
        if (!GetConfigXMLFileVersion(file, reason)) {
            qCDebug(lcAgent) << "GetConfigXMLFileVersion Error";
            DifferentKeyboard box(nullptr);
            box.InitLanguageUI(1);
            runClosable(this, box);
            return false;
        }
    } else {
        QString appName;
        if (CGlobalData::g_pxmlHelp) {
            const QPair<QString, QString> names = CGlobalData::g_pxmlHelp->GetSignalRemoteConfigPath(file);
            shownName = names.first;
            appName = names.second;
        }
        // Only an exact "Other" is the common profile, and an application
        // matches by its file name, not by any part of its path.
        if (appName.isEmpty()) {
            // The file names no application, or there is no store to read it, so the user has to
            // pick the target.
            dialogIndex = -1;
        } else if (appName == QLatin1String("Other")) {
            dialogIndex = 0;
        } else {
            dialogIndex = -2;
            for (int i = 0; i < CGlobalData::g_Applist.size(); ++i) {
                const QString &path = CGlobalData::g_Applist.at(i);
                if (path.mid(path.lastIndexOf(QLatin1Char('/')) + 1) == appName) {
                    // /Applications/Foo.app at position 2 of the list becomes row 3, because row 0
                    // is "Other".
                    dialogIndex = i + 1;
                    break;
                }
            }
            if (dialogIndex == -2) {
                MissAppDialog box(nullptr);
                box.SetApplicationName(appName);
                if (runClosable(this, box) != QDialog::Accepted)
                    return false;
                // The named application is not in the list, but the user goes on and chooses
                // another target in the dialog.
                dialogIndex = -1;
            }
        }
    }

    ImportUserSettings dialog(nullptr);
    dialog.SetImportAllSettings(all);
    dialog.SetCurrentDriverVersion(ui->lab_version->text(), m_strLanguage);
    // This order matters: the mode, version and target set by these calls are read by
    // SetImportFilePath.
    dialog.SetApplicationSelectIndex(dialogIndex, shownName);
    dialog.SetImportFilePath(file, configPath);
    connect(this, &MainWindow::HideDialog, &dialog, &QWidget::close);
    connect(this, &MainWindow::PenTabletChange, &dialog, &QWidget::close);
    if (remotePage) {
        dialog.SetRemoteRadioEnable(true, remotePage->GetRemoteXmlData());
    } else {
        dialog.SetRemoteRadioEnable(false, nullptr);
        // A one-application file has no place to go without a selected remote, so the import ends
        // here. A whole-settings file needs none.
        if (!all) {
            ApplyToAllAPP box(this);
            box.InitLanguageUI(4, QString());
            box.SetEditText(languageText(QStringLiteral("Common.error"),
                                         QStringLiteral("Import Error,Please connect remote device and select it!")));
            runClosable(this, box);
            return false;
        }
    }
    const QString os = dialog.GetCurOSPlaf();
    // A file that records no OS passes; one that names anything other than "Mac" is refused with
    // no way to continue.
    if (!os.isEmpty() && os != QLatin1String("Mac")) {
        DifferentKeyboard box(nullptr);
        box.InitLanguageUI(2);
        runClosable(this, box);
        return false;
    }
    // Unlike the OS test, this one can be overruled: accepting the box goes on with the import.
    // The false keeps a page change from closing the box.
    if (!sameKeyboardFamily(dialog.GetConfigKeyboardSource(), CGlobalData::g_key_select)) {
        DifferentKeyboard box(nullptr);
        box.InitLanguageUI(0);
        if (runClosable(this, box, false) != QDialog::Accepted)
            return false;
    }
    dialog.ShowDialogInCenter();
    // On rejection the dialog's back status becomes the result, which is what makes
    // onImportConfiguration open the chooser again.
    if (dialog.exec() != QDialog::Accepted)
        return dialog.GetImportUserBackStatus();

    const int index = dialog.GetAppComboBoxCurrentIndex();
    // The index is the combo's row plus one: 1 is "Other" and 2 is g_Applist entry 0, hence the
    // less 2. value() gives an empty path if the list has no such entry.
    const QString appPath = index >= 2 ? CGlobalData::g_Applist.value(index - 2) : ui->widget_apps->getSelectAppPath();
    const bool focus = IsCurFocusWinIsDriverUI();
    const QString shownPath = index >= 2 ? appPath : QStringLiteral("Other");
    // The remote pages are all switched to the target, not just the one that is shown, so that
    // they agree with m_nSelectedApp.
    for (RemoteWidget *page : qAsConst(m_devices.m_remotePages))
        page->OnSelectAppItem(index >= 2 ? appPath : shownPath, index, focus);
    m_apps.m_nSelectedApp = index;

    if (!all) {
        if (m_devices.m_pCurRemotePage) {
            // Back to a zero-based row for the strip: index 2, the first application, becomes 1.
            ui->widget_apps->reloadSetSelectAppItem(index - 1);
            m_devices.m_pCurRemotePage->onSaveSignalRemoteAppConfig(file);
        }
        return false;
    }
    ImportWholeSettings(file, focus);
    return false;
}

// Replaces the whole settings through the store, then reloads what the program holds in memory:
// first the application lists, then each attached device with its pages, and last the strip.
// Stopping halfway would leave old values in memory that a later save could write over the import.
void MainWindow::ImportWholeSettings(const QString &file, bool focus)
{
    // The store checks the file whole and puts it in place at once: on any
    // failure config.xml stays as it was.
    int leftOut = 0;
    XMLHelp *settings = CGlobalData::g_pxmlHelp;
    // A missing store is reported in the same way as a refused file; nothing has been reloaded
    // yet, so returning here leaves the memory and the pages as they were.
    if (!settings || !settings->ImportWholeSettings(file, &leftOut)) {
        ApplyToAllAPP box(this);
        box.InitLanguageUI(4, QString());
        box.SetEditText(languageText(QStringLiteral("ImportFile.Error"),
                                     QStringLiteral("The settings file could not be imported. Your settings are unchanged.")));
        runClosable(this, box);
        return;
    }
    {
        ExportSuccessMessageBox box(nullptr);
        QString text = languageText(QStringLiteral("Common.ImportSuccess"), QStringLiteral("Import successful."));
        // The second line appears only when applications were dropped; %1 is their number and %2
        // the limit kMaxAppPaths.
        if (leftOut > 0)
            text += QLatin1Char('\n')
                + languageText(QStringLiteral("ImportFile.AppsLeftOut"),
                               QStringLiteral("%1 applications were left out: at most %2 are imported."))
                      .arg(leftOut)
                      .arg(kMaxAppPaths);
        box.SetEditText(text);
        box.ShowDialogInCenter();
        // Blocks until the user closes the message; the reload starts after that.
        box.exec();
    }
    // The strip is emptied before the lists it was built from are replaced.
    ui->widget_apps->cleanAppItem();
    // The lists of the imported file, read once: no list of before the
    // import may be saved into it, also with no device attached.
    CGlobalData::EditAppMap.clear();
    if (XMLHelp *store = CGlobalData::g_pxmlHelp) {
        store->LoadApplist();
        store->LoadEditApplist();
    }
    for (int slot = 0; slot < 5; ++slot) {
        CTablet *device = CGlobalData::TabletArray[slot];
        if (!device)
            continue;
        if (tagDevicesXMLData *record = device->m_pDevicesXMLData.get()) {
            // The loaded mark and the remote records belong to the old settings; they are reset
            // before the LoadXML calls below read the new ones.
            record->bRadialLoaded = 0;
            record->RemoteDataList.clear();
        }
        // A copy of the list, so that a change to m_DeviceList during the loads and page updates
        // cannot upset the loop. It copies the pointers, not the summaries.
        const QList<tagDeviceInfo *> summaries = device->m_DeviceList;
        for (tagDeviceInfo *summary : summaries) {
            if (!summary)
                continue;
            device->LoadXML(*summary);
            const uint8_t type = summary->DevType;
            // Types 0x10 to 0x1F, 0x30 and 0x32 are refreshed without a remote page. Others, such
            // as 0x31, go on to the search below.
            if ((type >> 4) == 0x1 || type == 0x30 || type == 0x32) {
                UpdateUIForChangeDevices(false, 0);
                UpdatePreferenceUI();
                device->GetSleepTime(summary->mac);
                device->GetOledBrightness(summary->mac);
                continue;
            }
            RemoteWidget *page = nullptr;
            for (RemoteWidget *candidate : qAsConst(m_devices.m_remotePages)) {
                tagRemote_XMLData *held = candidate->GetRemoteXmlData();
                if (held && qstrncmp(held->MacAddr, summary->MacAddr, sizeof held->MacAddr) == 0) {
                    page = candidate;
                    break;
                }
            }
            tagDevicesXMLData *record = device->m_pDevicesXMLData.get();
            // A reverse lookup from the page to its entry in the left list; without a page, a
            // loaded record and an entry there is nothing to rename.
            QListWidgetItem *entry = page ? m_itemPages.key(page, nullptr) : nullptr;
            if (page && record && !record->RemoteDataList.isEmpty() && entry) {
                // Takes the last record as the one that LoadXML has just loaded for this summary,
                // which relies on records being appended in load order.
                tagRemote_XMLData *fresh = record->RemoteDataList.last().get();
                page->SetRemoteXmlDate(fresh);
                QString name = QString::fromUtf8(fresh->name);
                // Makes the shown name differ from the other remotes' names: if "Pen" is taken it
                // becomes "Pen#", then "Pen##". At most six marks are added, and after that the
                // name stands even if it is taken. The record's own name is not changed.
                for (int n = 0; n < 6; ++n) {
                    bool taken = false;
                    for (RemoteWidget *other : qAsConst(m_devices.m_remotePages)) {
                        tagRemote_XMLData *held = other->GetRemoteXmlData();
                        if (other != page && held && QString::fromUtf8(held->name) == name)
                            taken = true;
                    }
                    if (!taken)
                        break;
                    name += QLatin1Char('#');
                }
                entry->setText(name);
                entry->setToolTip(name);
                UpdateHomePenInfoCell(entry, name);
            }
            device->GetSleepTime(summary->mac);
            device->GetOledBrightness(summary->mac);
            UpdateUIForChangeDevices(true, 0);
        }
    }
    for (PentabletWidget *page : qAsConst(m_devices.m_devicePages)) {
        page->OnSelectAppItem(ui->widget_apps->getSelectAppPath(), ui->widget_apps->m_iSelectIndex, focus);
        CTablet *device = page->GetWidgetTablet();
        // A page without a device, or whose device has no loaded data, has no name to show and is
        // passed over.
        if (!device || !device->GetTabletXMLData())
            continue;
        const QString name = QString::fromUtf8(device->GetTabletXMLData()->Name);
        page->UpdateUIPenTabletName(name);
        if (QListWidgetItem *entry = m_itemPages.key(page, nullptr)) {
            // The list entry, its tooltip and the home cell hold their own copies of the name, so
            // each is updated.
            entry->setText(name);
            entry->setToolTip(name);
            UpdateHomePenInfoCell(entry, name);
        }
        break;
    }
    // The strip from the imported list, the global entry shown.
    UpdateDefaultUI();
}

} // namespace quill
