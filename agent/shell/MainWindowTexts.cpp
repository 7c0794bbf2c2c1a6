// The window's texts: the form sets the English ones, this pass replaces
// them from the language file, fills the colour list and the orientation
// menu, gives the help buttons their texts and puts each after its label.

#include "agent/shell/MainWindow.h"

#include "ui_MainWindow.h"

#include "agent/widgets/LanguageText.h"
#include "agent/widgets/TipsToolButton.h"

#include <QListWidget>
#include <QTextEdit>


namespace quill {

// The help articles the pen-display page links to; a language file may name
// others under the link keys.
const QString kMirroredCursorHelpAddress = QStringLiteral("https://quillmere.org/support/mirrored-displays-cursor");
// Handed to languageText as the second argument beside the key PenTablet.PenDisplayNessaTips3_lnk,
// so a language file can point the remote-desktop notices at another article. All three notice
// buttons share it.
const QString kRemoteDesktopSettingsHelpAddress =
    QStringLiteral("https://quillmere.org/support/pen-display-settings-remote-desktop");

namespace {

// One row of the window's text table: a control of the form and the
// language file's key for its text. The text goes through the control's own
// setText, as its type in the form declares it: the fitting buttons hide
// their base class's.
struct ControlText
{
    // The widget type is deduced from the pointer, so labels and several button classes can sit in
    // one array. The lambda captures nothing and therefore converts to a plain function pointer,
    // which keeps the concrete type after control has been reduced to QWidget. The constructor is
    // not explicit, which is what lets the table rows be written as bare braces. Widget must be a
    // complete type with a setText that takes a QString.
    template <typename Widget>
    ControlText(Widget *control, const char *key)
        : control(control), key(key),
          set([](QWidget *w, const QString &text) { static_cast<Widget *>(w)->setText(text); })
    {
    }
    // Borrowed from the form, never deleted here. It must stay the control the row was built with,
    // because set casts it back to that type without a check.
    QWidget *control;
    // The pointer is stored, not the characters, so a key has to outlive its row; the string
    // literals in the table do. It is read as Latin-1, so keys should be plain ASCII.
    const char *key;
    // Calls setText through the type seen by the constructor. A non-virtual setText reached
    // through a base class pointer would run the base version and skip the one that hides it.
    void (*set)(QWidget *, const QString &);
};

// The form's English text stays unless the language file has one.
void setIfTranslated(const ControlText &row)
{
    // An empty result counts as "no translation". A language file therefore cannot blank a control
    // by giving its key an empty text; the form's English stays instead.
    const QString text = languageText(QLatin1String(row.key));
    if (!text.isEmpty())
        row.set(row.control, text);
}

// Unlike setIfTranslated, this hands the English text along as the second argument, for controls
// whose English lives in this source rather than in the form. Callers use the result without
// testing it.
QString programText(const char *key, const char *english)
{
    return languageText(QLatin1String(key), QString::fromUtf8(english));
}

// A help text without a link.
void setHelp(TipsToolButton *button, const char *key, const char *english, int width, int height)
{
    // The false is the link flag, the same argument setLinkedHelp fills from linkedText; texts
    // that come through here are declared as having no link.
    button->SetTipsText(programText(key, english), false);
    button->SetTipsWidgetSize(width, height);
}

// A help text whose part in the last brackets links to a help article.
void setLinkedHelp(TipsToolButton *button, const char *key, const char *english, const char *linkKey,
                   const QString &address, int width, int height)
{
    // linkedText receives this by address, and its value then goes to SetTipsText. The text must
    // therefore be built before the button is given either of them. Starting at false gives the
    // flag a defined value.
    bool link = false;
    // The text and the address are looked up under separate keys, so a language file may translate
    // the words and keep the default article, or replace only the article.
    const QString text =
        linkedText(programText(key, english), languageText(QLatin1String(linkKey), address), &link);
    button->SetTipsText(text, link);
    button->SetTipsWidgetSize(width, height);
}

// The texts that need more than a setText: the pen-display page's tab titles
// and its two sliders' titles and help.
void translateTabsAndSliders(Ui::MainWindow &ui)
{
    // The position in this array is the tab index, so the order must follow the tabs of the
    // pen-display page, and the loop bound of 3 must follow the array's length.
    const char *tabKeys[] = {"Preference.TeskTab1", "Preference.TeskTab2", "Preference.TeskTab3"};
    for (int i = 0; i < 3; ++i) {
        const QString text = languageText(QLatin1String(tabKeys[i]));
        if (!text.isEmpty())
            ui.PreferDisplayTabWidget->setTabText(i, text);
    }
    // Each slider text is tested on its own, so a language file holding only some of these keys
    // changes only those and leaves the form's text for the others.
    const QString brightness = languageText(QStringLiteral("Preference.Brightness"));
    if (!brightness.isEmpty())
        ui.TeskBrightSlider->setSliderTitleText(brightness);
    // The note size of 220 by 84 is passed together with the translated text, so without a
    // translation neither the slider's help text nor its size is touched here.
    const QString brightnessTips = languageText(QStringLiteral("Preference.BrightnessTips"));
    if (!brightnessTips.isEmpty())
        ui.TeskBrightSlider->setTipsText(brightnessTips, 220, 84);
    const QString contrast = languageText(QStringLiteral("Preference.Contrast"));
    if (!contrast.isEmpty())
        ui.TeskContrastSlider->setSliderTitleText(contrast);
}

// Color Settings: eleven entries whatever the language file holds, the
// eighth a spacer that cannot be chosen; each entry's page label shows its
// name too.
void fillColourList(Ui::MainWindow &ui)
{
    // The registered sign is needed in two forms: list items draw plain text and take the
    // character itself, while the labels get an HTML entity inside a font tag. Putting the rich
    // form into the list would show the tag literally.
    const QString registered = QStringLiteral("\u00AE");
    const QString registeredRich = QStringLiteral("<font>&reg;</font>");
    QListWidget *colours = ui.PreferColorListView;
    // Creates one row and gives its page label the same text, so the two cannot drift apart. The
    // list takes ownership of the item on insertion. Calls must run in ascending index order:
    // QListWidget puts an index past the end at the end, so a row added too early would land on
    // the wrong number.
    const auto entry = [&](int index, const QString &text, QLabel *label, bool hidden) {
        auto *item = new QListWidgetItem(text);
        colours->insertItem(index, item);
        // This has to follow insertItem, because hiding is a property of the row in the view and
        // does nothing for an item that belongs to no list yet.
        item->setHidden(hidden);
        // Rows 6 and 7 pass no label: the Pantone labels need the rich form of the sign and are
        // set separately, and the spacer has no name to show.
        if (label)
            label->setText(text);
        return item;
    };
    entry(0, programText("Preference.ColorListView1", "Adobe RGB"), ui.RgbLabel1, false);
    entry(1, programText("Preference.ColorListView2", "sRGB"), ui.RgbLabel2, false);
    entry(2, programText("Preference.ColorListView3", "REC 709"), ui.RgbLabel3, false);
    entry(3, programText("Preference.ColorListView4", "DCI P3"), ui.RgbLabel4, false);
    entry(4, programText("Preference.ColorListView5", "REC 2020"), ui.RgbLabel5, false);
    // A hidden row still occupies its index. Leaving this call out would move Pantone from row 6
    // to row 5 and shift every later entry, whereas hiding it keeps the numbers fixed. Row 8 is
    // hidden the same way.
    entry(5, programText("Preference.ColorListView6", "ACES"), ui.RgbLabel6, true);
    // From here on the key numbers, label numbers and row numbers part ways: row 6 uses
    // ColorListView9 with RgbLabel7, row 8 uses ColorListView8 with RgbLabel10, and row 10 uses
    // ColorListView12 with RgbLabel12. None of them can be computed from another.
    const QString pantone = programText("Preference.ColorListView9", "Pantone");
    entry(6, pantone + registered, nullptr, false);
    ui.RgbLabel7->setText(pantone + registeredRich);
    ui.RgbLabel7_2->setText(registeredRich);
    QListWidgetItem *spacer = entry(7, QString(), nullptr, false);
    // Only the enabled bit is cleared and the other flags are kept. A disabled item cannot be
    // clicked or selected, yet it still takes up a row as a gap.
    spacer->setFlags(spacer->flags() & ~Qt::ItemIsEnabled);
    entry(8, programText("Preference.ColorListView8", "Calibration 2"), ui.RgbLabel10, true);
    entry(9, programText("Preference.ColorListView11", "User Mode"), ui.RgbLabel11, false);
    QString calman = programText("Preference.ColorListView12", "Calman@ Calibration");
    // The English text marks the registered sign with "@"; a translation
    // that starts with "@" means the sign itself.
    if (calman.indexOf(QLatin1Char('@')) > 0)
        calman.replace(QLatin1Char('@'), registered.at(0));
    entry(10, calman, ui.RgbLabel12, false);
    // Runs after the last insertion so that the hidden rows and the spacer are aligned as well;
    // count() includes them.
    for (int i = 0; i < colours->count(); ++i)
        colours->item(i)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Choosing a row makes the list emit its row-changed signals before this call returns, which
    // is why InitLanguageUI raises m_bColorRowByCode around this function.
    colours->setCurrentRow(0);
    // Sets the page explicitly to match row 0, so the first page shows without relying on a
    // reaction to the row change.
    ui.PreferDisplayTabWidget2->setCurrentIndex(0);
}

// Each colour space's description box.
void describeColourSpaces(Ui::MainWindow &ui)
{
    // Each row ties a box to its key and its English text. The numbers do not always agree: boxes
    // 9 and 10 both use RgbLabelContext8, so one translation serves both calibration pages, and
    // changing it changes both.
    const struct
    {
        QTextEdit *box;
        const char *key, *english;
    } descriptions[] = {
        {ui.RgbLabelContext1, "Preference.RgbLabelContext1",
         "Adobe RGB is a computer-imaging color space that encompasses most of the colors achievable on CMYK "
         "printers. Creatives often choose this color space for image and graphic content that will be sent to a "
         "high-end printer."},
        {ui.RgbLabelContext2, "Preference.RgbLabelContext2",
         "sRGB is the computer-imaging color space used on the internet and by most consumer displays and digital "
         "devices. Creatives often choose this color space for image and graphic content destined for the web."},
        {ui.RgbLabelContext3, "Preference.RgbLabelContext3",
         "REC 709 is a video color space that is most commonly used for media destined for broadcast or the web. "
         "This is because it is both the standard for HDTV, and has a color gamut identical to sRGB."},
        {ui.RgbLabelContext4, "Preference.RgbLabelContext4",
         "DCI P3 is a wide gamut video color space mostly used for professional video destined for theatrical "
         "projection."},
        {ui.RgbLabelContext5, "Preference.RgbLabelContext5",
         "REC 2020 is also a broadcast video color space, however it is an updated standard for content destined to "
         "be displayed on ultra-high definition 4K and 8K displays."},
        {ui.RgbLabelContext6, "Preference.RgbLabelContext6",
         "ACES is an ultra-wide color space meant to standardize workflows encompassing different input sources "
         "such as cameras and VFX. A hallmark of this color space is the color vibrancy and highlight retention of "
         "detail it provides creating a photorealistic look."},
        {ui.RgbLabelContext7, "Preference.RgbLabelContext7",
         "A proprietary color space used across creative industries to manage color from design to production. The "
         "Quillmere Pen Display accurately simulates the full range of Pantone Colors."},
        {ui.RgbLabelContext9, "Preference.RgbLabelContext8",
         "If you calibrate your Quillmere Pen Display using a colorimeter device, the calibration should appear here "
         "automatically. Once a new calibration is set, you can add a custom note below for future reference."},
        {ui.RgbLabelContext10, "Preference.RgbLabelContext8",
         "If you calibrate your Quillmere Pen Display using a colorimeter device, the calibration should appear here "
         "automatically. Once a new calibration is set, you can add a custom note below for future reference."},
        {ui.RgbLabelContext11, "Preference.RgbLabelContext11",
         "This mode allows for complete user control over all color management settings. In most cases it is best "
         "to use the standard gamma of 2.2."},
        {ui.RgbLabelContext12, "Preference.RgbLabelContext12",
         "Calibrate your display using a colorimeter and Calman software. This calibration is stored in the "
         "firmware of the Pen Display Ziruz+. Each new calibration will update to the display automatically."},
    };
    // Writes the box in every case, translated or not, so whatever description the form holds is
    // replaced. English changes belong in the table above.
    for (const auto &d : descriptions)
        d.box->setText(programText(d.key, d.english));
}

// Display Controls: the four orientations, each with its angle.
void fillOrientationMenu(Ui::MainWindow &ui)
{
    // The order carries meaning: the loop derives the angle from the row number, so swapping two
    // rows would pair a name with the wrong angle.
    const char *orientations[][2] = {{"Preference.DisplaySwitch1", "Landscape"},
                                     {"Preference.DisplaySwitch2", "Portrait"},
                                     {"Preference.DisplaySwitch3", "Landscape flipped"},
                                     {"Preference.DisplaySwitch4", "Portrait flipped"}};
    // For i = 2 the entry is "Landscape flipped (180", then the text of DisplaySwitchLabelText,
    // then ")". The angles run 0, 90, 180, 270. The text after the number is read from the form's
    // label, so that label must have its final text before this runs.
    for (int i = 0; i < 4; ++i)
        ui.comboBox_DisplaySwitch->addMenuItem(programText(orientations[i][0], orientations[i][1])
                                               + QStringLiteral(" (") + QString::number(90 * i)
                                               + ui.DisplaySwitchLabelText->text() + QLatin1Char(')'));
}

// The left-hand mark of the handedness choice; its group of buttons follows
// the mark's translated width.
void translateLeftHandMark(Ui::MainWindow &ui)
{
    // Without a translation the function returns early, and both the mark and the button group
    // keep the geometry the form gave them.
    const QString left = languageText(QStringLiteral("Preference.L"));
    if (left.isEmpty())
        return;
    QLabel *mark = ui.DisplayControlLabel1;
    mark->setText(left);
    // The width must be taken after setText, since sizeHint measures the current text. The height
    // is kept, so only the horizontal extent changes.
    mark->resize(mark->sizeHint().width(), mark->height());
    // The group starts exactly where the mark ends: a mark at x = 100 that needs 40 pixels puts
    // the group at x = 140. The two share one coordinate system only if they have the same parent.
    ui.PreferDisBtnVirtualControlgroupBox->move(mark->x() + mark->width(), mark->y());
}

// The help buttons' texts and the sizes of their notes.
void setHelpTexts(Ui::MainWindow &ui)
{
    // Shared by the help buttons of both calibration pages, which also share a key, so their notes
    // read the same in English and in translation.
    static const char kTwoCalibrations[] =
        "The Quillmere Pen Display can store two calibrations at a time (Cal 1 & Cal 2). Subsequent "
        "calibrations will overwrite older calibrations. When a calibration is overwritten any custom notes "
        "you may have input will also be overwritten. This is to avoid old notes being associated with new "
        "calibrations. In the rare event your colorimeter can\u2019t automatically set a calibration, you can "
        "input color settings data manually using the User Mode.";
    const struct
    {
        TipsToolButton *button;
        // Match a row by its button and its wording, not by number: DisplaySwitchTips1 uses the
        // key ending in Tips2, and DisplaySwitchTips2 the one ending in Tips1.
        const char *key, *english;
        // The note's size is fixed per row and does not follow the text. A longer English text, or
        // a much longer translation, needs its height looked at again.
        int width, height;
    } helps[] = {
        {ui.DisBtnTipsButton, "Preference.DisBtnTips",
         "Disabling the buttons on the tablet prevents accidental activation.", 220, 88},
        {ui.PreferTipsButton1, "Preference.TeskTips1",
         "Disabling the capacitive buttons on the display prevents accidental activation.", 220, 88},
        {ui.PreferTipsButton2, "Preference.TeskTips2",
         "Wake with pen keeps your display only half asleep and uses significant power. This is because the "
         "display still needs to sense the pen. When toggled off this allows your display to go into a deep "
         "sleep and save power. In practical terms, this means waking up your display by a keyboard, trackpad, "
         "or other system input. This setting meets Energy Smart standards.",
         220, 275},
        {ui.PreferTipsButton3, "Preference.TeskTips3",
         "This feature helps to make brightness more consistent across the entire display. This may have an "
         "effect on the contrast ratio.",
         220, 156},
        {ui.PreferDispRgbTips1, "Preference.DispRgbTips1",
         "This is the most commonly used color space for pen displays. Therefore it is also the Quillmere default.",
         220, 122},
        {ui.PreferDispRgbTips9, "Preference.DispRgbTips9", kTwoCalibrations, 220, 326},
        {ui.PreferDispRgbTips10, "Preference.DispRgbTips9", kTwoCalibrations, 220, 326},
        {ui.DisplaySwitchTips1, "Preference.DisplaySwitchTips2",
         "You can control other displays such as external monitors and laptop screens using your Quillmere Pen "
         "Display. By default, the right capacitive button on the pen display is set to Display Switch. When "
         "pressed, this button will cycle through your displays. Here you can choose which displays to include in "
         "your Display Switch Cycle.",
         440, 309},
        {ui.DisplaySwitchTips2, "Preference.DisplaySwitchTips1",
         "The Virtual Control works in tandem with the Display Switch button. This is the area on-screen used to "
         "control other displays with the pen. In the multi-display mode you can drag windows and items from one "
         "screen on to another, including on to your pen display. If you are a pen tablet user, it is like having "
         "a virtual tablet mapped to your external displays.",
         220, 309},
        {ui.DisplaySwitchTips3, "Preference.DisplaySwitchTips3",
         "Select whether you are right or left-handed. This setting ensures that dialogs pop up on the correct "
         "side of your cursor.",
         220, 122},
        {ui.DisplaySwitchTips4, "Preference.DisplaySwitchTips4",
         "Here you can purposefully offset your cursor from the pen tip.", 220, 100},
        {ui.DisplaySwitchTips5, "Preference.DisplaySwitchTips5",
         "If your cursor doesn\u2019t appear directly under your pen tip, then it\u2019s time to recalibrate.", 220,
         100},
    };
    for (const auto &h : helps)
        setHelp(h.button, h.key, h.english, h.width, h.height);
    setLinkedHelp(ui.DisplaySwitchTips6, "Preference.DisplaySwitchTips6_2",
                  "<font>This feature will allow you to change your pen display\u2019s screen orientation when "
                  "drawing with your device physically rotated away from landscape. For now, please change the "
                  "orientation/rotation of your display within your OS display settings.</font>",
                  "Preference.DisplaySwitchTips6_lnk", kMirroredCursorHelpAddress, 220, 300);
    // The brackets around "Learn more" mark the words that become the link, so a translation has
    // to keep a bracketed part. The default article is the same as for DisplaySwitchTips6, but the
    // link key is separate, so a language file can send the two to different places.
    setLinkedHelp(ui.DisplaySwitchTips7, "Preference.DisplaySwitchTips7",
                  "<font>Select the display you want your cursor to show up on when mirroring.<br><br>Depending on "
                  "your system setup, there can be issues with cursor placement when multiple external displays are "
                  "attached and set to mirror/duplicate.<br><br>[Learn more] about using this feature.</font>",
                  "Preference.DisplaySwitchTips7_lnk", kMirroredCursorHelpAddress, 220, 258);
}

// The remote-desktop notice, one on each tab of the pen-display page, shown
// only when the page's settings are disabled.
void setRemoteDesktopNotices(Ui::MainWindow &ui)
{
    // The English texts are per tab, but all three use one key, so a translation gives every tab
    // the same wording.
    const char *notices[] = {
        "<font>Some settings are currently disabled due to the use of PCoIP software in local termination mode. For "
        "more information on this, [click here].</font>",
        "<font>Some settings are currently disabled due to the use of PCoIP software in local termination mode. For "
        "more information on this,[click here].</font>",
        "<font>Some settings are currently disabled due to the use of PCoIP software in local termination mode. For "
        "more information on this,[click here].</font>"};
    // Paired with the notices by index. Both arrays and the loop bound of 3 have to grow together
    // if the page gains a tab.
    TipsToolButton *noticeButtons[] = {ui.PreferTipsButton4, ui.PreferTipsButton5, ui.PreferTipsButton6};
    for (int i = 0; i < 3; ++i) {
        TipsToolButton *button = noticeButtons[i];
        setLinkedHelp(button, "PenTablet.PenDisplayNessaTips3", notices[i], "PenTablet.PenDisplayNessaTips3_lnk",
                      kRemoteDesktopSettingsHelpAddress, 220, 140);
        button->SetTipsWidgetPos(22, -10);
        button->setPressIcons(QStringLiteral(":/image/Res/Action-Info.png"),
                              QStringLiteral(":/image/Res/iconmonstrwarning.png"));
        // The notices start hidden, fully prepared with text, size, position and icons, so whoever
        // shows one later needs no further setup.
        button->hide();
    }
}

} // namespace

// Runs after the form has been set up, since it works through the ui pointers. The order inside
// matters: texts come first, help buttons are then placed from the measured label widths, and
// unused controls are hidden at the end. Placing before translating would leave buttons at
// positions measured from the English words.
void MainWindow::InitLanguageUI()
{
    // One key may serve many controls, as with the Apply buttons, and a new control needs only a
    // row here. Controls whose text also affects layout or comes with an English default are left
    // to the helper functions; DisplayControlLabel1, for example, is handled by
    // translateLeftHandMark.
    const ControlText texts[] = {
        // Top bar and the buttons every page shares.
        {ui->btn_update, "Common.Updatebtn"},
        {ui->btn_firmwareupdate, "Update.UpdateFirmware"},
        {ui->Preferencesabel2, "MainWindow.Title2"},
        {ui->LPENClearBtn, "Common.clearbtn"},
        {ui->TPENClearBtn, "Common.clearbtn"},
        {ui->RadialPicClearBtn, "Common.clearbtn"},
        {ui->PreferencesClearBtn, "Common.clearbtn"},
        {ui->LPENSaveBtn, "Common.Savebtn"},
        {ui->TPENSaveBtn, "Common.Savebtn"},
        {ui->RadialPicSaveBtn, "Common.Savebtn"},
        {ui->PreferencesSaveBtn, "Common.Savebtn"},
        // Pen pages.
        {ui->LargePenNameLabel, "LargePen.Label1"},
        {ui->ThinPenNameLabel, "ThinPen.Label1"},
        {ui->label_pen_pressure, "LargePen.Pressure"},
        {ui->label_pen_pressure_2, "LargePen.Pressure"},
        {ui->LargePenPresspushButton, "LargePen.Advanced"},
        {ui->ThinPenPresspushButton, "LargePen.Advanced"},
        {ui->label_soft, "LargePen.Soft"},
        {ui->label_soft_2, "LargePen.Soft"},
        {ui->label_firm, "LargePen.Firm"},
        {ui->label_firm_2, "LargePen.Firm"},
        {ui->label_eraser, "LargePen.Eraser"},
        {ui->label_eraser_2, "LargePen.Eraser"},
        {ui->label_top, "LargePen.TopButton"},
        {ui->label_top_2, "LargePen.TopButton"},
        {ui->label_middle, "LargePen.MidButton"},
        {ui->label_bottom, "LargePen.BottomButton"},
        {ui->label_bottom_2, "LargePen.BottomButton"},
        {ui->LPenCustomMenuBtn, "LargePen.CustomMenu"},
        {ui->TPenCustomMenuBtn, "ThinPen.CustomMenu"},
        {ui->TPENRestoreBtn, "LargePen.Resetbtn"},
        {ui->LPENRestoreBtn, "LargePen.Resetbtn"},
        {ui->DisplayAPPNameTipsLabel, "PenTablet.AllAppSettingTips"},
        {ui->DisplayAPPNameTipsLabel_2, "PenTablet.AllAppSettingTips"},
        // Radial menu page.
        {ui->RadialPicRestoreBtn, "Radial.Resetbtn"},
        // Tablet preferences.
        {ui->PreferenceTips, "Preferences.tips"},
        {ui->PreferenceRestoreBtn, "Preference.Resetbtn"},
        {ui->DisableTabletLabel, "PenTablet.DisableTabletBtn"},
        {ui->label_sleeptime, "Preference.label1"},
        {ui->label_Never, "Preference.Never"},
        {ui->label_30m, "RemoteCustomizeAction.301"},
        {ui->label_90m, "RemoteCustomizeAction.303"},
        // Pen-display page: Quick Actions.
        {ui->ResetDisplay, "PenDisplayRestoreBtn"},
        {ui->PreferCompensationLabel, "Preference.Compensation"},
        {ui->PreferDisableBtnsLabel, "Preference.DisableBtns"},
        {ui->PreferWakeWithPenLabel, "Preference.WakeWithPen"},
        // Color Settings.
        {ui->RgbAppliedBtn1, "Preference.TeskApply"},
        {ui->RgbAppliedBtn2, "Preference.TeskApply"},
        {ui->RgbAppliedBtn3, "Preference.TeskApply"},
        {ui->RgbAppliedBtn4, "Preference.TeskApply"},
        {ui->RgbAppliedBtn5, "Preference.TeskApply"},
        {ui->RgbAppliedBtn6, "Preference.TeskApply"},
        {ui->RgbAppliedBtn7, "Preference.TeskApply"},
        {ui->RgbAppliedBtn9, "Preference.TeskApply"},
        {ui->RgbAppliedBtn10, "Preference.TeskApply"},
        {ui->RgbAppliedBtn11, "Preference.TeskApply"},
        {ui->RgbAppliedBtn12, "Preference.TeskApply"},
        {ui->RgbAppliedBtnDis1, "Preference.TeskApplied"},
        {ui->RgbAppliedBtnDis2, "Preference.TeskApplied"},
        {ui->RgbAppliedBtnDis3, "Preference.TeskApplied"},
        {ui->RgbAppliedBtnDis4, "Preference.TeskApplied"},
        {ui->RgbAppliedBtnDis5, "Preference.TeskApplied"},
        {ui->RgbAppliedBtnDis6, "Preference.TeskApplied"},
        {ui->RgbAppliedBtnDis7, "Preference.TeskApplied"},
        {ui->RgbAppliedBtnDis9, "Preference.TeskApplied"},
        {ui->RgbAppliedBtnDis10, "Preference.TeskApplied"},
        {ui->RgbAppliedBtnDis11, "Preference.TeskApplied"},
        {ui->RgbAppliedBtnDis12, "Preference.TeskApplied"},
        {ui->RgbAppliedCustBtn11, "ModePreference.Title"},
        {ui->RgbLabelCustom9, "ModePreference.RgbLabelCustom"},
        {ui->RgbLabelCustom11, "ModePreference.RgbLabelCustom"},
        {ui->RgbLabelCustom10, "ModePreference.RgbLabelCustom"},
        // Display Controls.
        {ui->DisplaySwitchLabel, "Preference.DisplaySwitchLabel1"},
        {ui->DisplaySwitchLabel2, "Preference.DisplaySwitchLabel2"},
        {ui->DisplaySwitchBtn, "Preference.DisplaySwitchBtn"},
        {ui->DisplaySwitchLabel4, "Tesk.CursorOffset"},
        {ui->DisplaySwitchLabel6, "Tesk.PenCalibration"},
        {ui->RecalibrateBtn, "Tesk.Recalibrate"},
        {ui->DisplaySwitchLabel3, "Preference.DisplaySwitchLabel3"},
        {ui->DisplayControlLabel3, "Preference.DisplayControlLabel3"},
        {ui->DisplayControlLabel2, "Preference.R"},
        {ui->DisplaySwitchLabel5, "Preference.DisplaySwitchLabel5"},
        {ui->DisplaySwitchLabel7, "Preference.DisplaySwitchLabel4"},
        {ui->DisplaySwitchLabel8, "Preference.DisplaySwitchLabel8"},
        {ui->DisplaySwitchLabel9, "Preference.DisplaySwitchLabel9_2"},
        {ui->DisplaySwitchLabel10, "Preference.DisplaySwitchLabel10"},
        {ui->DisplaySwitchLabel11, "Preference.DisplaySwitchLabel11"},
    };
    for (const ControlText &row : texts)
        setIfTranslated(row);

    translateTabsAndSliders(*ui);
    // The list's first row is chosen by code: the window stays hidden (a
    // login start shows nothing).
    m_penDisplay.m_bColorRowByCode = true;
    fillColourList(*ui);
    // Lowered only after fillColourList has returned, because the list emits its row signals
    // during that call. Leaving it raised would make later choices by the user look like choices
    // by code.
    m_penDisplay.m_bColorRowByCode = false;
    describeColourSpaces(*ui);
    fillOrientationMenu(*ui);
    // Connected after the menu is filled, so on the first pass adding entries cannot reach the
    // slot through this connection. Qt::UniqueConnection keeps a repeated pass from connecting
    // twice, which would run the slot twice per choice.
    connect(ui->comboBox_DisplaySwitch, &MenuCombox::MenuComboxActiveItem, this, &MainWindow::on_DisplaySwitchIndexChanged,
            Qt::UniqueConnection);
    translateLeftHandMark(*ui);
    setHelpTexts(*ui);
    setRemoteDesktopNotices(*ui);

    // Each help button after its label, now that the labels have their texts.
    const struct
    {
        QLabel *label;
        TipsToolButton *button;
        // Upper limit for the label's width in pixels; 0 means no limit. It is set for labels
        // whose translation could otherwise push the button too far to the right.
        int maxWidth;
    } helpPlaces[] = {
        {ui->DisableTabletLabel, ui->DisBtnTipsButton, 0},
        {ui->PreferCompensationLabel, ui->PreferTipsButton3, 0},
        {ui->PreferDisableBtnsLabel, ui->PreferTipsButton1, 0},
        {ui->PreferWakeWithPenLabel, ui->PreferTipsButton2, 0},
        {ui->RgbLabel1, ui->PreferDispRgbTips1, 0},
        {ui->RgbLabel10, ui->PreferDispRgbTips10, 0},
        {ui->DisplaySwitchLabel, ui->DisplaySwitchTips1, 200},
        {ui->DisplaySwitchLabel2, ui->DisplaySwitchTips2, 0},
        {ui->DisplaySwitchLabel3, ui->DisplaySwitchTips3, 0},
        {ui->DisplaySwitchLabel4, ui->DisplaySwitchTips4, 170},
        {ui->DisplaySwitchLabel6, ui->DisplaySwitchTips5, 0},
        {ui->DisplaySwitchLabel8, ui->DisplaySwitchTips6, 165},
        {ui->DisplaySwitchLabel10, ui->DisplaySwitchTips7, 320},
    };
    // RgbLabel1 and RgbLabel10 get their texts in fillColourList rather than in the table, so this
    // loop has to follow that call too.
    for (const auto &p : helpPlaces)
        EditPushBtnPositionForQLabel(p.label, p.button, p.maxWidth);

    // What the form holds that this window does not show.
    QWidget *const unused[] = {ui->btn_update, ui->btn_firmwareupdate, ui->LargePenNameLabel, ui->ThinPenNameLabel,
                               ui->PreferCompensationLabel, ui->PreferTipsButton3, ui->PreferCompensationCheckBox,
                               ui->RgbLabel7_2, ui->PreferDispRgbTips1, ui->PreferWakeWithPenLabelWidget};
    // An explicit hide lasts: a child hidden this way stays hidden when its parent window is
    // shown. These controls still went through the steps above, so bringing one back only takes
    // removing it from the list.
    for (QWidget *widget : unused)
        widget->hide();
}

// Besides placing the button, this ties it to the window's two device signals so that its
// OnHideDialog runs on either. A button placed through PlaceButtonAfterLabel alone does not get
// these connections.
void MainWindow::EditPushBtnPositionForQLabel(QLabel *label, TipsToolButton *button, int maxWidth)
{
    PlaceButtonAfterLabel(label, button, maxWidth);
    // Uniqueness is judged per sender, signal, receiver and slot, so each button gets its own
    // connection and repeated calls for the same button add none.
    connect(this, &MainWindow::PenTabletChange, button, &TipsToolButton::OnHideDialog, Qt::UniqueConnection);
    connect(this, &MainWindow::TskDisConnect, button, &TipsToolButton::OnHideDialog, Qt::UniqueConnection);
}

// Moves the button only horizontally; its y stays as the form set it. Positions are relative to
// the parent, so label and button need the same parent to line up. The label must already hold its
// final text.
void MainWindow::PlaceButtonAfterLabel(QLabel *label, QWidget *button, int maxWidth)
{
    // Shrinks or widens the label to what its text needs, so the button follows the visible words
    // and not the width drawn in the form.
    label->resize(label->sizeHint().width(), label->height());
    // With x = 20, a limit of 200 and a text needing 260, the label is cut to 200 and the button
    // goes to x = 220, without the usual gap. The label also takes the button's height in this
    // case. A width of exactly 200 is not over the limit and takes the normal path.
    if (maxWidth > 0 && label->width() > maxWidth) {
        label->resize(maxWidth, button->height());
        button->move(label->x() + maxWidth, button->y());
        return;
    }
    // The 4 pixels separate text and button: a label at x = 20 that is 150 wide puts the button at
    // x = 174.
    button->move(label->x() + label->width() + 4, button->y());
}

} // namespace quill
