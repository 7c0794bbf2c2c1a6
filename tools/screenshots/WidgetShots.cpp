// The common widgets and message boxes: every box in each of its modes or
// kinds, and each small widget in the states that tell it apart.

#include "ShotRegistry.h"

#include "agent/shell/MainWindow.h"
#include "agent/widgets/ApplyToAllAPP.h"
#include "agent/widgets/BatteryWidget.h"
#include "agent/widgets/ChangeScreenNameTips.h"
#include "agent/widgets/DifferentKeyboard.h"
#include "agent/widgets/ExportSuccessMessageBox.h"
#include "agent/widgets/LanguageText.h"
#include "agent/widgets/MenuCombox.h"
#include "agent/widgets/MissAppDialog.h"
#include "agent/widgets/QPrefenceItemWidget.h"
#include "agent/widgets/RenameControllerDialog.h"
#include "agent/widgets/SaveRemoteSettingDialog.h"
#include "agent/widgets/TeskSettingQSlider.h"
#include "agent/widgets/TipsToolButton.h"
#include "agent/widgets/TipsWidget.h"
#include "agent/widgets/TitleMessageBox.h"
#include "agent/widgets/TurningOffKeyvaneScreen.h"
#include "agent/widgets/WireHPMessage.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace quill::shots {

namespace {

// The box is built on the stack for one picture and goes away on return. A caller's text goes in
// after InitLanguageUI, so nothing that call sets can replace it. An empty text leaves the box
// with whatever the mode itself gave it.
QImage applyToAll(int mode, const QString &name, const QString &text = QString())
{
    ApplyToAllAPP box(nullptr);
    box.InitLanguageUI(mode, name);
    if (!text.isEmpty())
        box.SetEditText(text);
    return grabWindow(&box);
}

// These constants are built during static initialization, before a QApplication can exist, and a
// QWidget needs one. So the box is created inside the lambda, which is only handed over here, not
// called. Keep widget code inside the lambda when adding a shot.
const RegisterShot applyMode0("ApplyToAllAPP_mode0", [] { return applyToAll(0, QString()); });
const RegisterShot applyMode1("ApplyToAllAPP_mode1", [] { return applyToAll(1, QStringLiteral("Pen")); });
const RegisterShot applyMode2("ApplyToAllAPP_mode2", [] { return applyToAll(2, QString()); });
const RegisterShot applyMode3("ApplyToAllAPP_mode3", [] { return applyToAll(3, QString()); });
// Mode 4 is the one shown here with a text from its caller: this shot and the two saving ones
// below share it and differ only in the words.
const RegisterShot applyMode4("ApplyToAllAPP_mode4", [] {
    return applyToAll(4, QString(), languageText(QStringLiteral("Information.801"), QStringLiteral("Export successfully.")));
});
const RegisterShot applyMode5("ApplyToAllAPP_mode5", [] { return applyToAll(5, QString()); });
// The words come from MainWindow's own function, so the picture follows the program's text. The
// call needs no MainWindow object.
const RegisterShot savingFails("ApplyToAllAPP_savingFails",
                               [] { return applyToAll(4, QString(), MainWindow::SavingFailsText()); });
// The path is a fixed sample, which keeps the picture the same whatever the home folder of the
// machine that takes it.
const RegisterShot settingsSetAside("ApplyToAllAPP_settingsSetAside", [] {
    return applyToAll(4, QString(), MainWindow::SettingsSetAsideText(QStringLiteral("~/.Quillmere/config.xml")));
});

QImage titleBox(int mode)
{
    TitleMessageBox box(nullptr);
    box.InitLanguageUI(mode);
    return grabWindow(&box);
}

const RegisterShot titleMode1("TitleMessageBox_mode1", [] { return titleBox(1); });
const RegisterShot titleMode2("TitleMessageBox_mode2", [] { return titleBox(2); });

const RegisterShot saveRemote("SaveRemoteSettingDialog", [] {
    SaveRemoteSettingDialog box(nullptr);
    return grabWindow(&box);
});

const RegisterShot turningOff("TurningOffKeyvaneScreen", [] {
    TurningOffKeyvaneScreen box(nullptr);
    return grabWindow(&box);
});

// The constructor's second argument tells the two rename shots apart: false here, true for the
// set.
const RegisterShot renameRemote("RenameControllerDialog_remote", [] {
    RenameControllerDialog box(nullptr, false);
    box.LoadName(QStringLiteral("My Keyvane"));
    return grabWindow(&box);
});
const RegisterShot renameSet("RenameControllerDialog_set", [] {
    RenameControllerDialog box(nullptr, true);
    box.LoadName(QStringLiteral("Sketching"));
    return grabWindow(&box);
});

const RegisterShot exportSuccess("ExportSuccessMessageBox", [] {
    ExportSuccessMessageBox box(nullptr);
    // The sentence is looked up first and the name put in afterwards, so a translation can have #1
    // wherever its grammar wants it. With the English text the box reads: exported for the
    // application "Krita".
    box.SetEditText(insertName(languageText(QStringLiteral("ExportFile.Tip5"),
        QStringLiteral("Your settings were successfully exported for the application \"#1\".")),
        QStringLiteral("#1"), QStringLiteral("Krita")));
    return grabWindow(&box);
});
// The same box with its title, logo and text all replaced, here to warn about the application
// limit instead of reporting an export.
const RegisterShot exportWide("ExportSuccessMessageBox_wide", [] {
    ExportSuccessMessageBox box(nullptr);
    box.SetMessageTitle(languageText(QStringLiteral("Applications.numberTitle"), QStringLiteral("Maximum 49 of Applications")));
    box.SetMessageLogo(QStringLiteral(":/image/Res/warning.png"));
    box.SetResizeMessageFrameSize(0);
    box.SetEditText(languageText(QStringLiteral("Applications.numberContent"),
        QStringLiteral("You have reached the maximum 49 applications added to the Settings Panel. "
                       "Delete one to add another.")));
    return grabWindow(&box);
});

QImage keyboard(int kind)
{
    DifferentKeyboard box(nullptr);
    box.InitLanguageUI(kind);
    return grabWindow(&box);
}

const RegisterShot keyboard0("DifferentKeyboard_kind0", [] { return keyboard(0); });
const RegisterShot keyboard1("DifferentKeyboard_kind1", [] { return keyboard(1); });
const RegisterShot keyboard2("DifferentKeyboard_kind2", [] { return keyboard(2); });

const RegisterShot missApp("MissAppDialog", [] {
    MissAppDialog box(nullptr);
    box.SetApplicationName(QStringLiteral("Photoshop.app"));
    return grabWindow(&box);
});

const RegisterShot wired("WireHPMessage", [] {
    WireHPMessage box(nullptr);
    return grabWindow(&box);
});

const RegisterShot pickerRow("QPrefenceItemWidget", [] {
    auto *row = new QPrefenceItemWidget;
    row->doAddItem(16);
    row->doAddItem(20);
    row->doAddItem(48);
    row->setSelectAppItem(1, false);
    QWidget *host = hostWidget(row, 300, 96);
    const QImage image = grabWindow(host);
    host->close();
    return image;
});

// With noReading set, level and charging are ignored and SetBatteryInit() is called instead, so
// "no reading" stays a different state from a level of 0.
QImage battery(int level, int charging, bool noReading)
{
    auto *widget = new BatteryWidget;
    if (noReading)
        widget->SetBatteryInit();
    else
        widget->SetBatteryValue(level, charging);
    QWidget *host = hostWidget(widget, 91, 37);
    const QImage image = grabWindow(host);
    host->close();
    return image;
}

const RegisterShot battery57("BatteryWidget_57_charging", [] { return battery(57, 1, false); });
// The two zeros are placeholders that never reach the widget.
const RegisterShot batteryNone("BatteryWidget_no_reading", [] { return battery(0, 0, true); });

// Shared by the plain slider shot and both note shots, so they show the same title, tip and value.
// The slider comes back without a parent, and each caller passes it to hostWidget.
TeskSettingQSlider *brightnessSlider()
{
    auto *slider = new TeskSettingQSlider;
    slider->setSliderTitleText(QStringLiteral("Brightness"));
    slider->setTipsText(QStringLiteral("How bright the pen display's screen is."), 220, 84);
    slider->setSliderValue(57, false);
    return slider;
}

const RegisterShot slider("TeskSettingQSlider", [] {
    QWidget *host = hostWidget(brightnessSlider(), 235, 95);
    const QImage image = grabWindow(host);
    host->close();
    return image;
});

// The slider's help note open: over the slider's window, or by itself as
// the screen shows it around its panel.
QImage openNote(bool overItsWindow)
{
    TeskSettingQSlider *slider = brightnessSlider();
    QWidget *host = hostWidget(slider, 235, 95);
    // The picture is dropped: the call is made for its effect on the host, before the note opens.
    grabWindow(host);
    // findChild matches both the type and the object name and gives null when nothing fits, so the
    // slider's button must keep this name.
    auto *button = slider->findChild<TipsToolButton *>(QStringLiteral("PreferTipsButton1"));
    button->setButtonStatus(true);
    const QImage image = overItsWindow ? grabWithPopups(host, {button->note()}) : grabWindow(button->note());
    // The note is hidden only after its picture is taken, and before the host that holds its
    // button closes.
    button->OnHideDialog();
    host->close();
    return image;
}

const RegisterShot sliderNote("TeskSettingQSlider_note", [] { return openNote(true); });
const RegisterShot note("TipsWidget_note", [] { return openNote(false); });

const RegisterShot comboPopup("MenuCombox_popup", [] {
    auto *combo = new MenuCombox;
    combo->resize(280, 32);
    for (const char *entry : {"All Displays", "Display 1: Built-in", "Display 2: Pen Display Ziruz"})
        combo->addMenuItem(QString::fromUtf8(entry));
    combo->setTitleText(QStringLiteral("Select..."));
    combo->setCurIndex(2);
    combo->setMenuCoordinateOffset(20, 0);
    QWidget *host = hostWidget(combo, 300, 52);
    grabWindow(host);

    // Declared before the timer because the lambda fills it by reference. It stays a null image if
    // no QMenu is the active pop-up when the timer fires.
    QImage image;
    // The pop-up runs its own event loop inside the press: the picture is
    // taken from within it, then the menu is dismissed.
    QTimer::singleShot(50, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // The grab comes before close(), since closing the menu ends the pop-up's loop and
            // lets the press return.
            image = grabWithPopups(host, {menu});
            menu->close();
        }
    });
    // The point is in the combo's own coordinates, well inside its 280 x 32. The left button is
    // given twice: as the one that caused the event and as the one held down.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers directly and returns only when the handler is done, so the event can live
    // on the stack, and image and host are still there when the timer's lambda uses them. The
    // timer cannot fire before the press, as no event loop runs in between.
    QApplication::sendEvent(combo, &press);
    host->close();
    return image;
});

const RegisterShot screenName("ChangeScreenNameTips", [] {
    // A QPointer turns null when its widget is destroyed, so it cannot dangle if closing the tips
    // also deletes them.
    QPointer<ChangeScreenNameTips> tips = new ChangeScreenNameTips;
    tips->ShowInfoText(QStringLiteral("Display 2: Pen Display Ziruz"), 100, 100);
    const QImage image = grabWindow(tips);
    tips->CloseTips();
    return image;
});

} // namespace

} // namespace quill::shots
