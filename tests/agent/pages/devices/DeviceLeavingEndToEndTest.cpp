// A device leaving while windows that hold it or its settings are open,
// with the real window, the real driver on a private bus and simulated
// devices: every such window closes or lets go of the device before its
// records and the device object go, and nothing it does afterwards reaches
// them (a sanitizer build or valgrind reports any such read or write); the
// list of the window then marks the page it shows.

#include "agent/pages/WindowDriverFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/functions/FunctionMenus.h"
#include "agent/functions/pickers/KeyCombox.h"
#include "agent/functions/pickers/NumberCombox.h"
#include "agent/functions/pickers/RadialDialog.h"
#include "agent/pages/devices/ActionMessages.h"
#include "agent/pages/devices/CustomizeMenu.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/pages/display/EditVirtualControl.h"
#include "agent/pages/display/PreferencesMapping.h"
#include "agent/pages/display/ScreenCalibrate.h"
#include "agent/pages/profiles/DiagnosisFunction.h"
#include "agent/pages/remote/RemoteWidget.h"
#include "agent/shell/MainWindow.h"
#include "agent/widgets/TextWidgets.h"
#include "platform/VirtualHidDevice.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/Spin.h"
#include "support/TestFiles.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"
#include "quillmere_profilepages_autogen/include/ui_DiagnosisFunction.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

using namespace quill;
using namespace quill::test;

namespace {

// Runs `open`, which opens a pop-up menu or runs a modal window (or shows a
// window and returns), and `whileOpen` with what `opened` finds open while
// it is up; `whileOpen` leaves it closed.
void whileUp(const std::function<void()> &open, const std::function<QWidget *()> &opened,
             const std::function<void(QWidget *)> &whileOpen)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        const QPointer<QWidget> window = opened();
        whileOpen(window);
        // One that failed to close must not keep the test waiting.
        if (window && window->isVisible())
            window->close();
    });
    open();
    if (!ran)
        spinUntil([&] { return ran; }, 5000);
    EXPECT_TRUE(ran);
}

// The same for a modal window.
void modal(const std::function<void()> &open, const std::function<void(QWidget *)> &whileOpen)
{
    whileUp(open, QApplication::activeModalWidget, whileOpen);
}

class DeviceLeavingEndToEnd : public WindowDriverTest
{
protected:
    std::unique_ptr<platform::VirtualHidDevice> plugged;

    void SetUp() override
    {
        WindowDriverTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startDriverServing(0, driverEnvironment(hidDir.path())));
        window = std::make_unique<MainWindow>();
        window->show();
    }

    // The device (a pen display unless said) plugged in and served, with its
    // page listed; a pen tablet or pen display is the window's current device.
    CTablet *plugDevice(const char *product = "520A")
    {
        plugged = std::make_unique<platform::VirtualHidDevice>(sampleDevice(product));
        EXPECT_TRUE(plugged->plugIn(hidDir.path(), QLatin1String(product)));
        const int productId = QByteArray(product).toInt(nullptr, 16);
        CTablet *served = nullptr;
        spinUntil([&] {
            for (CTablet *t : CGlobalData::TabletArray)
                if (t && t->m_nPid == productId && pageOfDevice())
                    served = t;
            return served != nullptr && (!served->GetTabletXMLData() || window->CurrentDevice() == served);
        }, 20000);
        return served;
    }

    // The one device page listed (a pen page or a remote page), else null.
    QWidget *pageOfDevice() const
    {
        if (window->devicePages().size() + window->remotePages().size() != 1)
            return nullptr;
        if (!window->devicePages().isEmpty())
            return window->devicePages()[0];
        return window->remotePages()[0];
    }

    // Unplugged; true once no slot holds a device and no page is listed.
    bool unplugDevice()
    {
        plugged->unplug();
        return spinUntil([&] {
            for (CTablet *t : CGlobalData::TabletArray)
                if (t)
                    return false;
            return pageOfDevice() == nullptr && window->remotePages().isEmpty();
        }, 10000);
    }

    void showPageOf(QWidget *page)
    {
        QListWidget *list = window->form()->listWidget_left;
        for (int row = 0; row < list->count(); ++row)
            if (window->pageOf(list->item(row)) == page)
                window->onTurnHomeClickedWidget(list->item(row));
        EXPECT_EQ(window->form()->tabWidget->currentWidget(), page);
    }
};

// One window that holds the device or one of its records: how it is opened,
// and what is used of it once the device has left, where a window that kept
// a freed record would read or write it.
struct HoldingWindow
{
    const char *name;
    const char *product; // what the window is for: a pen display or a pen tablet
    // Opens the window and calls `whileOpen` with it while it is open.
    std::function<void(MainWindow &, const std::function<void(QWidget *)> &whileOpen)> open;
    // After the device left: the window is still usable (a kept window) or
    // closed; what it does must touch nothing of the device.
    std::function<void(MainWindow &, QWidget *window)> afterLeaving;
    bool staysOpen = false;
};

const HoldingWindow kHoldingWindows[] = {
    {"radial menu", "520A",
     [](MainWindow &w, const auto &whileOpen) {
         w.ReceivActionMsg(w.CurrentDevice()->m_nIndex, pages::kMsgRadialMenu, 0);
         ASSERT_NE(w.radialMenu(), nullptr);
         ASSERT_TRUE(w.radialMenu()->isVisible());
         whileOpen(w.radialMenu());
     },
     [](MainWindow &, QWidget *opened) {
         auto *menu = qobject_cast<RadialDialog *>(opened);
         ASSERT_NE(menu, nullptr);
         for (short sector = 0; sector < kRadialItemCount; ++sector)
             menu->ReciveItemClicked(sector);
         menu->RelashLabel();
         menu->on_BtnLock_2_clicked();
         menu->on_BtnLock_clicked();
     }},
    {"diagnostic window", "520A",
     [](MainWindow &w, const auto &whileOpen) { modal([&] { w.onDiagnosisFun(); }, whileOpen); },
     [](MainWindow &, QWidget *opened) {
         auto *diagnosis = qobject_cast<DiagnosisFunction *>(opened);
         ASSERT_NE(diagnosis, nullptr);
         EXPECT_EQ(diagnosis->form()->DiagnosisDevicecomboBox->count(), 0) << "the list lets go of the display";
         diagnosis->SetLogLagModeBoxState(true, 0);
         diagnosis->form()->LogLagMode->click();
         diagnosis->accept();
     },
     true},
    {"Edit Virtual Control", "520A",
     [](MainWindow &w, const auto &whileOpen) { modal([&] { w.EditVirtualControlShow(0); }, whileOpen); },
     [](MainWindow &, QWidget *opened) {
         auto *dialog = qobject_cast<EditVirtualControl *>(opened);
         ASSERT_NE(dialog, nullptr);
         dialog->on_EditVirtualControlRadioButton1_toggled(false); // the custom area
         dialog->on_EditVirtualControlCMB_activated(2);
     }},
    {"pen page's restore box", "520A",
     [](MainWindow &w, const auto &whileOpen) {
         PentabletWidget *page = w.devicePages().value(0);
         ASSERT_NE(page, nullptr);
         auto *restore = page->findChild<QPushButton *>(QStringLiteral("PenDisplayRestoreBtn"));
         ASSERT_NE(restore, nullptr);
         modal([&] { restore->click(); }, whileOpen);
     },
     [](MainWindow &, QWidget *) {}},
    {"pressure dialog", "520A",
     [](MainWindow &w, const auto &whileOpen) { modal([&] { w.on_LargePenPresspushButton_clicked(); }, whileOpen); },
     [](MainWindow &, QWidget *) {}},
    {"cursor offset", "520A",
     [](MainWindow &w, const auto &whileOpen) { modal([&] { w.on_DisplayControlLabel3_clicked(); }, whileOpen); },
     [](MainWindow &, QWidget *) {}},
    {"calibration", "520A",
     [](MainWindow &w, const auto &whileOpen) {
         w.on_RecalibrateBtn_clicked();
         auto *calibration = w.findChild<ScreenCalibrate *>();
         ASSERT_NE(calibration, nullptr);
         ASSERT_TRUE(calibration->isVisible());
         whileOpen(calibration);
     },
     [](MainWindow &, QWidget *) {}},
    {"remote page's key-set rename", "5202",
     [](MainWindow &w, const auto &whileOpen) {
         RemoteWidget *page = w.remotePages().value(0);
         ASSERT_NE(page, nullptr);
         modal([&] { page->OptionMenuSelectedAction(QString(), 7); }, whileOpen);
     },
     [](MainWindow &, QWidget *) {}},
    {"work-area editor of the mapping page", "5201",
     [](MainWindow &w, const auto &whileOpen) {
         modal([&] { w.form()->widget_mapping->on_comb_tablet_activated(1); }, whileOpen);
     },
     [](MainWindow &w, QWidget *) {
         // The page stays; its choices now write to no record.
         PreferencesMapping *mapping = w.form()->widget_mapping;
         mapping->on_comb_tablet_activated(0);
         mapping->on_comb_tablet_activated(2);
         mapping->on_comb_screen_activated(0);
     }},
};

} // namespace

TEST_F(DeviceLeavingEndToEnd, EachWindowHoldingADeviceLetsGoOfItWhenTheDeviceLeaves)
{
    for (const HoldingWindow &held : kHoldingWindows) {
        SCOPED_TRACE(held.name);
        CTablet *device = plugDevice(held.product);
        ASSERT_NE(device, nullptr);
        showPageOf(pageOfDevice());
        const QPointer<CTablet> watched(device);
        bool reached = false;
        held.open(*window, [&](QWidget *opened) {
            ASSERT_NE(opened, nullptr);
            reached = true;
            const QPointer<QWidget> openedWindow(opened);
            ASSERT_TRUE(unplugDevice());
            // The object goes once no record of the worker holds it.
            EXPECT_TRUE(spinUntil([&] { return watched.isNull(); }, 5000));
            if (held.staysOpen) {
                ASSERT_FALSE(openedWindow.isNull());
                EXPECT_TRUE(openedWindow->isVisible());
            } else {
                EXPECT_TRUE(openedWindow.isNull() || !openedWindow->isVisible()) << "still open on a gone device";
            }
            if (!openedWindow.isNull())
                held.afterLeaving(*window, openedWindow.data());
        });
        ASSERT_TRUE(reached);
        // The page and the dialogs go by their own deferred deletes.
        EXPECT_TRUE(spinUntil([&] { return pageOfDevice() == nullptr; }, 5000));
        EXPECT_EQ(window->CurrentDevice(), nullptr);
    }
}

TEST_F(DeviceLeavingEndToEnd, ARadialMenuTheDiagnosticWindowEditVirtualControlAndAPenPageOpenWhenThePenDisplayLeaves)
{
    CTablet *device = plugDevice();
    ASSERT_NE(device, nullptr);
    PentabletWidget *page = window->devicePages().value(0);
    showPageOf(page);
    const QPointer<PentabletWidget> pageWatch(page);
    const QPointer<CTablet> watched(device);

    window->ReceivActionMsg(device->m_nIndex, pages::kMsgRadialMenu, 0);
    QPointer<RadialDialog> menu = window->radialMenu();
    ASSERT_FALSE(menu.isNull());
    ASSERT_TRUE(menu->isVisible());

    bool reached = false;
    modal([&] { window->onDiagnosisFun(); }, [&](QWidget *diagnosisWindow) {
        QPointer<DiagnosisFunction> diagnosis = qobject_cast<DiagnosisFunction *>(diagnosisWindow);
        ASSERT_FALSE(diagnosis.isNull());
        modal([&] { window->EditVirtualControlShow(0); }, [&](QWidget *editorWindow) {
            QPointer<EditVirtualControl> editor = qobject_cast<EditVirtualControl *>(editorWindow);
            ASSERT_FALSE(editor.isNull());
            reached = true;

            ASSERT_TRUE(unplugDevice());
            EXPECT_TRUE(spinUntil([&] { return watched.isNull(); }, 5000));

            // Closed: the menu and the editor; the diagnostic window stays
            // with a list that no longer names the display.
            EXPECT_FALSE(menu->isVisible());
            EXPECT_TRUE(editor.isNull() || !editor->isVisible());
            ASSERT_FALSE(diagnosis.isNull());
            EXPECT_TRUE(diagnosis->isVisible());
            EXPECT_EQ(diagnosis->form()->DiagnosisDevicecomboBox->count(), 0);

            // What each still does touches nothing of the display.
            for (short sector = 0; sector < kRadialItemCount; ++sector)
                menu->ReciveItemClicked(sector);
            menu->RelashLabel();
            menu->on_BtnLock_2_clicked();
            if (!editor.isNull()) {
                editor->on_EditVirtualControlRadioButton1_toggled(false);
                editor->on_EditVirtualControlCMB_activated(2);
            }
            diagnosis->form()->LogLagMode->click();
        });
        diagnosis->accept();
    });
    ASSERT_TRUE(reached);
    EXPECT_TRUE(spinUntil([&] { return pageWatch.isNull(); }, 5000)) << "the page went with its device";
    EXPECT_EQ(window->diagnosisWindow(), nullptr);

    // A new menu on the device that comes back holds the new object's record.
    CTablet *again = plugDevice();
    ASSERT_NE(again, nullptr);
    window->ReceivActionMsg(again->m_nIndex, pages::kMsgRadialMenu, 0);
    ASSERT_NE(window->radialMenu(), nullptr);
    EXPECT_TRUE(window->radialMenu()->isVisible());
}

namespace {

QWidget *popupOrModal()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeModalWidget();
}

// A pen tablet and a pen display plugged in, each served with its page; a
// menu or box of a page opened on the tablet, which then leaves.
class DeviceLeavingBesideAnother : public DeviceLeavingEndToEnd
{
protected:
    std::map<QString, std::unique_ptr<platform::VirtualHidDevice>> devices;

    CTablet *servedDevice(const char *product) const
    {
        const int productId = QByteArray(product).toInt(nullptr, 16);
        for (CTablet *t : CGlobalData::TabletArray)
            if (t && t->m_nPid == productId)
                for (PentabletWidget *page : window->devicePages())
                    if (page->GetWidgetTablet() == t)
                        return t;
        return nullptr;
    }

    CTablet *plug(const char *product)
    {
        auto &device = devices[QLatin1String(product)];
        device = std::make_unique<platform::VirtualHidDevice>(sampleDevice(product));
        EXPECT_TRUE(device->plugIn(hidDir.path(), QLatin1String(product)));
        spinUntil([&] { return servedDevice(product) != nullptr; }, 20000);
        return servedDevice(product);
    }

    bool unplug(const char *product)
    {
        devices[QLatin1String(product)]->unplug();
        const int productId = QByteArray(product).toInt(nullptr, 16);
        return spinUntil([&] {
            for (CTablet *t : CGlobalData::TabletArray)
                if (t && t->m_nPid == productId)
                    return false;
            return true;
        }, 10000);
    }
};

// One menu or box of a page that holds the tablet, and what a user does with
// it when it is still there after the tablet left.
struct LeavingMenu
{
    const char *name;
    // Shows the page with the tablet and opens the menu or box; `whileOpen`
    // runs while it is up.
    std::function<void(MainWindow &, CTablet *tablet, const std::function<void(QWidget *)> &whileOpen)> open;
    std::function<void(QWidget *)> choose;
};

void onPenPage(MainWindow &w, bool thin, CTablet *tablet)
{
    w.onTurnHomeClickedWidget(thin ? w.thinPenItem() : w.largePenItem());
    FixLengTextButton *tab = nullptr;
    for (int i = 0; i < w.devicePages().size(); ++i)
        if (w.devicePages()[i]->GetWidgetTablet() == tablet)
            tab = (thin ? w.thinPenTabs() : w.largePenTabs()).value(i);
    ASSERT_NE(tab, nullptr);
    tab->click();
    ASSERT_EQ(w.CurrentDevice(), tablet);
}

void menuOf(KeyCombox *box, const std::function<void(QWidget *)> &whileOpen)
{
    whileUp([box] { box->ShowMenuListView(); }, popupOrModal, whileOpen);
}

const LeavingMenu kLeavingMenus[] = {
    {"thin pen's top button, its function menu",
     [](MainWindow &w, CTablet *tablet, const auto &whileOpen) {
         onPenPage(w, true, tablet);
         menuOf(w.form()->ThinPenTopCMB, whileOpen);
     },
     [](QWidget *menu) { chooseInFunctionMenu(menu, 7); }},
    {"3-button pen's eraser, its function menu",
     [](MainWindow &w, CTablet *tablet, const auto &whileOpen) {
         onPenPage(w, false, tablet);
         menuOf(w.form()->LargePenBottomCMB_eraser, whileOpen);
     },
     [](QWidget *menu) { chooseInFunctionMenu(menu, 102); }},
    {"radial menu item, its function menu",
     [](MainWindow &w, CTablet *tablet, const auto &whileOpen) {
         onPenPage(w, false, tablet);
         NumberCombox *item = w.form()->RadialCMB1;
         whileUp([item] { item->ShowMenuListView(); }, popupOrModal, whileOpen);
     },
     [](QWidget *menu) { chooseInFunctionMenu(menu, 7); }},
    {"the tablet's own page, a key's function menu",
     [](MainWindow &w, CTablet *tablet, const auto &whileOpen) {
         onPenPage(w, false, tablet);
         PentabletWidget *page = nullptr;
         for (PentabletWidget *p : w.devicePages())
             if (p->GetWidgetTablet() == tablet)
                 page = p;
         ASSERT_NE(page, nullptr);
         menuOf(page->findChild<KeyCombox *>(QStringLiteral("PenDisplayLeftCMB")), whileOpen);
     },
     [](QWidget *menu) { chooseInFunctionMenu(menu, 7); }},
    {"thin pen page's restore box",
     [](MainWindow &w, CTablet *tablet, const auto &whileOpen) {
         onPenPage(w, true, tablet);
         whileUp([&w] { w.on_TPENRestoreBtn_clicked(); }, popupOrModal, whileOpen);
     },
     [](QWidget *box) { qobject_cast<QDialog *>(box)->done(1); }},
    {"radial page's restore box",
     [](MainWindow &w, CTablet *tablet, const auto &whileOpen) {
         onPenPage(w, false, tablet);
         whileUp([&w] { w.on_RadialPicRestoreBtn_clicked(); }, popupOrModal, whileOpen);
     },
     [](QWidget *box) { qobject_cast<QDialog *>(box)->done(1); }},
    {"preferences page's restore box",
     [](MainWindow &w, CTablet *tablet, const auto &whileOpen) {
         onPenPage(w, false, tablet);
         w.onTurnHomeClickedWidget(w.preferencesItem());
         ASSERT_EQ(w.CurrentDevice(), tablet);
         whileUp([&w] { w.on_PreferenceRestoreBtn_clicked(); }, popupOrModal, whileOpen);
     },
     [](QWidget *box) { qobject_cast<QDialog *>(box)->done(1); }},
    {"thin pen's customize menu",
     [](MainWindow &w, CTablet *tablet, const auto &whileOpen) {
         onPenPage(w, true, tablet);
         whileUp([&w] { w.on_TPenCustomMenuBtn_clicked(); }, [&w] { return w.customizeMenu(1); }, whileOpen);
     },
     [](QWidget *menu) { static_cast<CustomizeMenu *>(menu)->row(1)->checkBox()->click(); }},
    {"thin pen's mouse-mode speed question",
     [](MainWindow &w, CTablet *tablet, const auto &whileOpen) {
         onPenPage(w, true, tablet);
         w.on_TPenCustomMenuBtn_clicked();
         CustomizeMenu *menu = w.customizeMenu(1);
         ASSERT_NE(menu, nullptr);
         ASSERT_FALSE(menu->row(3)->checkBox()->isChecked());
         whileUp([menu] { menu->row(3)->checkBox()->click(); }, popupOrModal, whileOpen);
     },
     [](QWidget *question) { qobject_cast<QDialog *>(question)->accept(); }},
};

} // namespace

// A tablet and a pen display plugged in, a menu or box of a page of the
// tablet open as the tablet leaves: it closes, and whatever the user still
// does with it changes no device's settings, the pen display's least of all.
TEST_F(DeviceLeavingBesideAnother, AMenuOrBoxOpenAsItsTabletLeavesChangesNoOtherDevice)
{
    ASSERT_NE(plug("520A"), nullptr);
    for (const LeavingMenu &held : kLeavingMenus) {
        SCOPED_TRACE(held.name);
        CTablet *tablet = plug("5201");
        ASSERT_NE(tablet, nullptr);
        ASSERT_EQ(window->devicePages().size(), 2);
        bool reached = false;
        QByteArray before;
        held.open(*window, tablet, [&](QWidget *opened) {
            ASSERT_NE(opened, nullptr);
            ASSERT_TRUE(opened->isVisible());
            reached = true;
            before = config();
            const QPointer<QWidget> watched(opened);
            ASSERT_TRUE(unplug("5201"));
            EXPECT_TRUE(watched.isNull() || !watched->isVisible()) << "still open with its tablet gone";
            if (!watched.isNull() && watched->isVisible())
                held.choose(watched);
        });
        ASSERT_TRUE(reached);
        // Whatever a choice set going has run.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(firstDifference(before, config()), "") << "a choice made after the tablet left was saved";
        ASSERT_NE(servedDevice("520A"), nullptr);
        EXPECT_EQ(window->CurrentDevice(), servedDevice("520A"));
    }
}

namespace {

// A page the user shows as the tablet leaves beside the pen display, and
// the page that is to be shown afterwards.
struct ShownPage
{
    const char *name;
    std::function<void(MainWindow &, CTablet *tablet, CTablet *penDisplay)> show;
    std::function<QWidget *(MainWindow &, CTablet *penDisplay)> shownAfter;
};

PentabletWidget *pageOfDevice(MainWindow &w, CTablet *device)
{
    for (PentabletWidget *page : w.devicePages())
        if (page->GetWidgetTablet() == device)
            return page;
    return nullptr;
}

void clickEntryOf(MainWindow &w, QWidget *page)
{
    QListWidget *list = w.form()->listWidget_left;
    for (int row = 0; row < list->count(); ++row)
        if (w.pageOf(list->item(row)) == page) {
            list->scrollToItem(list->item(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        }
    ASSERT_EQ(w.form()->tabWidget->currentWidget(), page);
}

const ShownPage kShownPages[] = {
    {"3-button pen page", [](MainWindow &w, CTablet *tablet, CTablet *) { onPenPage(w, false, tablet); },
     [](MainWindow &w, CTablet *) { return w.pageOf(w.largePenItem()); }},
    {"thin pen page", [](MainWindow &w, CTablet *tablet, CTablet *) { onPenPage(w, true, tablet); },
     [](MainWindow &w, CTablet *) { return w.pageOf(w.thinPenItem()); }},
    {"preferences",
     [](MainWindow &w, CTablet *tablet, CTablet *) {
         onPenPage(w, false, tablet);
         clickEntryOf(w, w.pageOf(w.preferencesItem()));
     },
     [](MainWindow &w, CTablet *) { return w.pageOf(w.preferencesItem()); }},
    {"the pen display's own page",
     [](MainWindow &w, CTablet *, CTablet *penDisplay) { clickEntryOf(w, pageOfDevice(w, penDisplay)); },
     [](MainWindow &w, CTablet *penDisplay) -> QWidget * { return pageOfDevice(w, penDisplay); }},
    // Its page goes with it: Home is shown, not the tab beside it.
    {"the tablet's own page", [](MainWindow &w, CTablet *tablet, CTablet *) { clickEntryOf(w, pageOfDevice(w, tablet)); },
     [](MainWindow &w, CTablet *) { return w.pageOf(w.homeItem()); }},
};

} // namespace

// A tablet unplugged beside a pen display while a page is shown: the list
// marks the entry of the page shown afterwards, the one the user had open
// unless it went with the tablet.
TEST_F(DeviceLeavingBesideAnother, TheListMarksThePageShownAfterTheTabletLeaves)
{
    CTablet *penDisplay = plug("520A");
    ASSERT_NE(penDisplay, nullptr);
    QListWidget *list = window->form()->listWidget_left;
    for (const ShownPage &c : kShownPages) {
        SCOPED_TRACE(c.name);
        CTablet *tablet = plug("5201");
        ASSERT_NE(tablet, nullptr);
        ASSERT_EQ(window->devicePages().size(), 2);
        ASSERT_NO_FATAL_FAILURE(c.show(*window, tablet, penDisplay));
        ASSERT_TRUE(unplug("5201"));
        ASSERT_TRUE(spinUntil([&] { return window->devicePages().size() == 1; }, 10000));
        QWidget *shown = window->form()->tabWidget->currentWidget();
        EXPECT_EQ(shown, c.shownAfter(*window, penDisplay)) << "shown: " << (shown ? shown->objectName().toStdString() : "nothing");
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(window->pageOf(list->currentItem()), shown) << "the list marks " << list->currentItem()->text().toStdString();
        EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem *>{list->currentItem()});
        EXPECT_EQ(window->CurrentDevice(), penDisplay);
    }
}
