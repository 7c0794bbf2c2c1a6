// The application strip's side in the window: selecting an application,
// adding one with its starting profiles, deleting one, its display name and
// notes, and the names of the shipped default settings.

#include "agent/shell/MainWindow.h"

#include "platform/LogCategories.h"
#include "platform/PrivateFolders.h"
#include "ui_MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DataAction.h"
#include "agent/pages/devices/AppNames.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/pages/profiles/DialogEnumProcess.h"
#include "agent/pages/profiles/EditAppDialog.h"
#include "agent/pages/profiles/QAppItemWidget.h"
#include "agent/pages/remote/RemoteWidget.h"
#include "agent/store/AssignmentData.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "agent/store/XMLValues.h"
#include "agent/widgets/ApplyToAllAPP.h"
#include "agent/widgets/ExportSuccessMessageBox.h"
#include "agent/widgets/LanguageText.h"
#include "common/DeviceTable.h"

#include <QDebug>
#include <QDir>
#include <QFontMetrics>

#include <cstring>
#include <memory>

namespace quill {

QString MainWindow::GetDefaultAppName(QString name) { return pages::DefaultSettingsName(name); }
QString MainWindow::ConvertAppNameToConfigName(QString name) { return pages::ConfigSettingsName(name); }

// Refills the strip from g_Applist and falls back to index 1, which onSelectAppItem treats as the
// settings for all applications. The path passed for it is the translated caption, not a file
// path.
void MainWindow::InitAppListUI()
{
    ui->widget_apps->cleanAppItem();
    for (const QString &path : CGlobalData::g_Applist)
        ui->widget_apps->doAddItem(path);
    onSelectAppItem(languageText(QStringLiteral("Common.GlobalSetting"), QStringLiteral("Global Defaults Settings")), 1);
}

// Records the selection, then passes the same path and index to the pen labels, the action worker
// and every device page. The edit and delete handlers later read the recorded index, and editing
// also uses the recorded path.
void MainWindow::onSelectAppItem(QString path, int index)
{
    m_apps.m_nSelectedApp = index;
    m_apps.m_strSelectedAppPath = path;
    const bool all = index == 1;
    ui->pushButton_editApp_LargePen->setVisible(!all);
    ui->pushButton_editApp_ThinPen->setVisible(!all);
    ui->DisplayAPPNameTipsLabel->setVisible(all);
    ui->DisplayAPPNameTipsLabel_2->setVisible(all);
    CTablet *device = CurrentDevice();
    // Without a current device that has loaded settings, the labels and m_strCurAppName keep their
    // earlier values.
    if (device && device->GetTabletXMLData()) {
        UpdateTabletPENUIByAppChange();
        // A name the user has given wins over the bundle's own name.
        QString name = pages::BundleBaseName(path);
        const auto edited = CGlobalData::EditAppMap.constFind(path);
        if (edited != CGlobalData::EditAppMap.constEnd())
            name = edited->Name;
        m_devices.m_strCurAppName = name;
        ui->LargePenAPPNameLabel->setText(name);
        ui->ThinPenAPPNameLabel->setText(name);
        onDynamicUpdateEditBtnPosition();
    }
    if (m_worker.action)
        m_worker.action->SetActionUIAPP(path);
    // Asked once before the loops, so that all pages get the same answer.
    const bool front = IsCurFocusWinIsDriverUI();
    for (PentabletWidget *page : m_devices.m_devicePages)
        page->OnSelectAppItem(path, index, front);
    for (RemoteWidget *page : m_devices.m_remotePages)
        page->OnSelectAppItem(path, index, front);
}

// Puts the edit buttons 35 pixels after the visible end of the name. In a label 200 wide, a text
// of 80 gives x 115 and a text of 260 is held to 235. The large pen's label is measured for both
// buttons, which works because both labels carry the same name; call this after the text has been
// set.
void MainWindow::onDynamicUpdateEditBtnPosition()
{
    QLabel *label = ui->LargePenAPPNameLabel;
    const int x = qMin(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text())) + 35;
    const int y = ui->pushButton_editApp_ThinPen->y();
    ui->pushButton_editApp_LargePen->move(x, y);
    ui->pushButton_editApp_ThinPen->move(x, y);
}

void MainWindow::OnAddApplication()
{
    // The limit is tested before the picker opens, so the user does not choose an application that
    // cannot be added.
    if (ui->widget_apps->getAppCount() >= QAppItemWidget::kMaxEntries) {
        ExportSuccessMessageBox box(this);
        box.SetMessageLogo(QStringLiteral(":/image/Res/warning.png"));
        box.SetMessageTitle(languageText(QStringLiteral("Applications.numberTitle"), QStringLiteral("Maximum 49 of Applications")));
        box.SetEditText(languageText(QStringLiteral("Applications.numberContent"),
                                 QStringLiteral("You have reached the maximum 49 applications added to the Settings "
                                                "Panel. Delete one to add another.")));
        box.SetResizeMessageFrameSize(0);
        connect(this, &MainWindow::HideDialog, &box, &QWidget::close);
        box.ShowDialogInCenter();
        emit applicationLimitOpened(&box);
        box.exec();
        return;
    }
    DialogEnumProcess picker(this);
    // A device change closes the picker, whichever page is shown.
    connect(this, &MainWindow::PenTabletChange, &picker, &QWidget::close);
    QStringList listed;
    ui->widget_apps->getAppList(listed);
    picker.setAppList(listed);
    picker.move(mapToGlobal(QPoint(0, 0)) + QPoint(216, 140));
    emit applicationPickerOpened(&picker);
    // Only a result of 1 goes on; any other leaves the strip and the profiles as they were.
    if (picker.exec() != 1)
        return;
    QString from;
    const int choice = picker.GetAppCopyOption(from);
    QString path = picker.GetProcessPath();
    if (path.isEmpty())
        return;
    // The path becomes the key in the application list and in the profile maps, so it gets its
    // final form before it is stored anywhere.
    path = QDir::toNativeSeparators(path);
    AddApplication(path, choice, from);
}

// Adds the application to the strip and the saved list, then gives it a starting profile on the
// current pen device and on each remote page. Choice 1 takes the shipped defaults, 2 copies the
// common profile, and 3 copies the profile of the application in from. When the strip refuses the
// path, the answer is false and neither the list nor a profile is touched.
bool MainWindow::AddApplication(const QString &path, int choice, const QString &from)
{
    if (!ui->widget_apps->doAddItem(path))
        return false;
    ui->widget_apps->update();
    CGlobalData::g_Applist.append(path);
    qCDebug(lcAgent) << "CGlobalData::g_Applist:" << CGlobalData::g_Applist.size();
    if (CGlobalData::g_pxmlHelp)
        CGlobalData::g_pxmlHelp->SaveApplist();
    // The shipped defaults are looked up by a name derived from the bundle's base name, not by the
    // full path.
    const QString defaultsName = GetDefaultAppName(pages::BundleBaseName(path));
    const QString folder = platform::settingsFolderIn(QDir::homePath()) + QStringLiteral("/apps/");

    CTablet *device = CurrentDevice();
    tagTablet_XMLData *settings = device ? device->GetTabletXMLData() : nullptr;
    if (settings) {
        auto node = std::make_shared<tagAppTabletConfigNode>();
        const int type = device->m_DeviceAttributes.TabletType;
        const bool display = type == kClassLargePenDisplay || type == kClassSmallPenDisplay;
        if (choice == 1) {
            // When there is no helper or no shipped profile for this application, the device's own
            // defaults replace the whole node, including anything the lookup may have written.
            if (!CGlobalData::g_pxmlHelp
                || !CGlobalData::g_pxmlHelp->FindCopyDefaultTabeltConfig(defaultsName, folder, node.get(), display))
                *node = settings->DefaultAppConfig;
        } else if (choice == 3 && settings->AppConfigs.value(from)) {
            *node = *settings->AppConfigs.value(from);
        } else {
            // Choice 2, and a copy from an application without a profile of
            // its own: that application uses the profile for all others.
            *node = settings->CommonAppConfig;
        }
        // A copied node brings along its source's link and path. Both are replaced after the copy,
        // or the new profile would still name the other application.
        node->Next = nullptr;
        xmlvalue::putUtf8(node->path, path);
        // The profile has to be in the map before the device's settings are saved.
        settings->AppConfigs.insert(path, node);
        device->SaveTabletConfig();
    }

    // Each remote decides from its own settings, so one choice can end differently: with choice 3,
    // a remote that has a profile for that application copies it, and another falls back to its
    // common profile.
    for (RemoteWidget *page : m_devices.m_remotePages) {
        tagRemote_XMLData *remote = page->GetRemoteXmlData();
        if (!remote)
            continue;
        auto node = std::make_shared<tagRemoteAppConfigNode>();
        if (choice == 1) {
            if (!CGlobalData::g_pxmlHelp
                || !CGlobalData::g_pxmlHelp->FindCopyDefaultRemoteConfig(defaultsName, folder, node.get())) {
                // Every set receives the same eight default keys, but only set 0 starts enabled.
                // The rings and wid follow from the defaults too.
                for (int set = 0; set < kRemoteSetCount; ++set) {
                    node->Sets[set].enable = set == 0;
                    for (int k = 0; k < 8; ++k) {
                        node->Sets[set].Keys[k].id = remote->DefaultKeys[k].id;
                        node->Sets[set].Keys[k].Actid = remote->DefaultKeys[k].Actid;
                        // The size is that of the destination, so the default key's data must be
                        // at least as long.
                        std::memcpy(node->Sets[set].Keys[k].data, remote->DefaultKeys[k].data,
                                    sizeof node->Sets[set].Keys[k].data);
                    }
                }
                for (int r = 0; r < kRemoteRingCount; ++r)
                    node->Rings[r] = remote->DefaultRings[r];
                node->wid = remote->DefaultWid;
            }
        } else if (choice == 3 && remote->AppConfigs.value(from)) {
            *node = *remote->AppConfigs.value(from);
        } else {
            *node = remote->CommonAppConfig;
        }
        node->Next = nullptr;
        xmlvalue::putUtf8(node->path, path);
        remote->AppConfigs.insert(path, node);
        // The page gets a borrowed pointer; the map now shares ownership and keeps the node alive.
        page->AddAPPSaveToConfigFile(node.get());
    }
    return true;
}

void MainWindow::OnDeleteApp()
{
    // The entry at index 1 stands for all applications and cannot be deleted, nor can the last
    // remaining entry.
    if (ui->widget_apps->getAppCount() < 2 || m_apps.m_nSelectedApp == 1)
        return;
    const QString path = ui->widget_apps->getSelectAppPath();
    // A path missing from the list ends here, before the user is asked to confirm.
    if (!CGlobalData::g_Applist.contains(path)) {
        qCDebug(lcAgent) << "CGlobalData::g_Applist:not find return id\n" << -1;
        return;
    }
    ApplyToAllAPP box(this);
    box.InitLanguageUI(5, QString());
    connect(this, &MainWindow::PenTabletChange, &box, &QWidget::close);
    connect(this, &MainWindow::HideDialog, &box, &QWidget::close);
    box.ShowDialogInCenter();
    if (box.exec() != 1)
        return;
    RemoveApplication(path);
}

// The strip drops whichever item is selected, while everything else is removed by path. The path
// must therefore be the selected item's, as OnDeleteApp makes sure.
void MainWindow::RemoveApplication(const QString &path)
{
    ui->widget_apps->removeSelectItem();
    ui->widget_apps->update();
    CGlobalData::g_Applist.removeAll(path);
    CGlobalData::EditAppMap.remove(path);
    if (CGlobalData::g_pxmlHelp) {
        CGlobalData::g_pxmlHelp->SaveApplist();
        // The names go with the application at once, not at some later save.
        CGlobalData::g_pxmlHelp->SaveEditAppList();
    }
    // Every pen device drops the profile, not only the one shown.
    for (CTablet *device : CGlobalData::TabletArray) {
        tagTablet_XMLData *settings = device ? device->GetTabletXMLData() : nullptr;
        // remove answers how many entries went, so a device without a profile for this application
        // is not saved.
        if (settings && settings->AppConfigs.remove(path))
            device->SaveTabletConfig();
    }
    for (RemoteWidget *page : m_devices.m_remotePages) {
        tagRemote_XMLData *remote = page->GetRemoteXmlData();
        if (!remote)
            continue;
        // This copy of the pointer keeps the profile alive while the page takes it out of its file
        // and the map then lets it go.
        if (const RemoteProfilePtr own = remote->AppConfigs.value(path)) {
            page->RemoveAPPSaveToConfigFile(own.get());
            remote->AppConfigs.remove(path);
        }
    }
}

void MainWindow::onEditApplicationButtonClicked()
{
    if (m_apps.m_nSelectedApp == 1)
        return;
    // The dialog is made once and reused. Connecting only at that moment keeps one confirmation
    // from calling the slot several times.
    if (!m_apps.m_pEditAppDialog) {
        m_apps.m_pEditAppDialog = new EditAppDialog(this);
        connect(m_apps.m_pEditAppDialog, &EditAppDialog::EditApplicationNameNotes, this, &MainWindow::onEditApplicationNameNotes);
    }
    m_apps.m_pEditAppDialog->ShowDialogInCenter();
    // An application edited before shows its bundle name beside the user's name and notes. For any
    // other, the current name fills both places and the notes start empty.
    const auto edited = CGlobalData::EditAppMap.constFind(m_apps.m_strSelectedAppPath);
    if (edited != CGlobalData::EditAppMap.constEnd())
        m_apps.m_pEditAppDialog->SetDisplayName(pages::BundleBaseName(m_apps.m_strSelectedAppPath), edited->Name, edited->Notes);
    else
        m_apps.m_pEditAppDialog->SetDisplayName(m_devices.m_strCurAppName, m_devices.m_strCurAppName, QString());
    m_apps.m_pEditAppDialog->exec();
}

void MainWindow::onEditApplicationNameNotes(QString name, QString notes)
{
    qCDebug(lcAgent) << "name:" << name << " notes:" << notes;
    onUIUpdateAppRename(name);
    // The index operator creates the entry at the first edit and finds the same one afterwards, so
    // each path keeps a single name and note.
    tagEditAppNode &entry = CGlobalData::EditAppMap[m_apps.m_strSelectedAppPath];
    entry.Name = name;
    entry.Notes = notes;
    if (CGlobalData::g_pxmlHelp)
        CGlobalData::g_pxmlHelp->SaveEditAppList();
}

// Changes only what is displayed; storing the name is left to onEditApplicationNameNotes. The
// buttons move last because their place depends on the width of the new text.
void MainWindow::onUIUpdateAppRename(QString name)
{
    for (RemoteWidget *page : m_devices.m_remotePages)
        page->OnUpdateCurAppRenameForUI(name);
    for (PentabletWidget *page : m_devices.m_devicePages)
        page->OnUpdateCurAppRenameForUI(name);
    ui->ThinPenAPPNameLabel->setText(name);
    ui->LargePenAPPNameLabel->setText(name);
    onDynamicUpdateEditBtnPosition();
}

} // namespace quill
