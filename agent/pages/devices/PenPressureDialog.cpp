/*
 * Keeps the pressure curves, their sliders and the other pen settings in step, and signals each
 * change to the owner. The Set functions load stored values, and the slots answer the user. For
 * both pen tip and eraser, a moved slider sets the curve and a changed curve sets the slider, with
 * the slider's signals blocked in the second direction so that the two do not chase each other.
 * The curve widgets hold the current curves, and the change signals read them from there, so a
 * curve has to be updated before its signal goes out.
 */
#include "agent/pages/devices/PenPressureDialog.h"

#include "agent/pages/devices/CPenDrawWidget.h"
#include "agent/pages/devices/PressureLevels.h"
#include "agent/widgets/ApplyToAllAPP.h"
#include "agent/widgets/LanguageText.h"
#include "ui_PenPressureDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QSettings>
#include <QSignalBlocker>

#include <cmath>

namespace quill {

namespace {

const QString kTiltHelpAddressKey = QStringLiteral("PenTiltHelpAddress");
const QString kTiltHelpAddressDefault = QStringLiteral("https://quillmere.org/support/pen-tilt");
// %1 takes the address and %2 the words that are shown.
const QString kAnchor = QStringLiteral("<a style='color:darkblue;'  href=\"%1\">%2</a>");
const char kHelpInactive[] = ":/image/Res/Helpicon-Inactive.png";
const char kHelpActive[] = ":/image/Res/Helpicon-Active.png";

// Puts a help button 10 pixels right of its label. The label is first fitted to its text, so this
// has to run after the text is set.
void placeAfter(QLabel *label, QWidget *button)
{
    label->adjustSize();
    button->move(label->x() + label->width() + 10, button->y());
}

} // namespace

QString PenTiltHelpAddress()
{
    return QSettings().value(kTiltHelpAddressKey, kTiltHelpAddressDefault).toString();
}

// Builds the form, hides the help texts, fills in the language and connects the curve widgets. The
// on_<object>_<signal> slots are not connected here by hand: setupUi connects them by name, so
// renaming a control or such a slot breaks the link.
PenPressureDialog::PenPressureDialog(QWidget *owner)
    : PentabletDialog(owner)
    , ui(new Ui::PenPressureDialog)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->PenPressureWidget);
    ui->PenPressuresTipsText1->hide();
    ui->PenPressuresTipsText2->hide();
    ui->PenPressuresTipsText3->hide();
    ui->PenTiltTipsLabel->hide();

    InitLanguageUI();

    for (CPenDrawWidget *canvas : {ui->widget_pen_tip, ui->widget_eraser})
        canvas->SetBackgroundColor(QStringLiteral("#EAEBEC"));
    ui->widget_eraser->SetPenColor(QStringLiteral("#FFFFFF"));
    ui->widget_eraser->SetBackgroundPic(QStringLiteral(":/image/Res/eraseme.png"));
    ui->widget_pen_tip->SetPenColor(QStringLiteral("#6D6D6D"));
    ui->widget_pen_tip->clearButton()->move(268, 6);
    ui->widget_eraser->clearButton()->move(268, 6);
    ui->widget_pen_tip->percentLabel()->setGeometry(12, 169, 150, 14);
    ui->widget_eraser->percentLabel()->setGeometry(12, 99, 150, 14);
    ui->widget_pen_tip->SetPressurePercetVisable(true);
    ui->widget_eraser->SetPressurePercetVisable(true);

    ui->PenPressDTabWidget->setCurrentIndex(0);
    // setCurrentIndex signals only when the index really changes, so the tab's state is also set
    // directly.
    m_bEraserTab = false;
    m_nPenIndex = 0;

    connect(ui->widget_pressadjust, &QPressAdjustWedget::PressSensitivityChange, this,
            &PenPressureDialog::on_PressSensitivityChange);
    connect(ui->widget_pressadjust2, &QPressAdjustWedget::PressSensitivityChange, this,
            &PenPressureDialog::on_PressSensitivityChange2);

    ui->PentoolButton->setIconSize(QSize(43, 43));
    ui->PentoolButton->setIcon(QIcon(QString::fromLatin1(kHelpInactive)));
    connect(ui->PentoolButton, &QToolButton::clicked, this, &PenPressureDialog::onPageStartBtnClicked);
    // "START" holds the state of the help button: "Up" while the help texts are hidden, "Down"
    // while they are shown. onPageStartBtnClicked reads it to decide which way to switch.
    ui->PentoolButton->setProperty("START", QStringLiteral("Up"));

    InitAxisLabels();

    m_pCurrentCanvas = ui->widget_pen_tip;
    m_bApplyAllowed = false;

    // The ids are the values of tagPressHold::HoverClick. SetPenOtherFeatures looks the button up
    // by that id, and onRadioClicked sends it out unchanged.
    m_pClickMode = new QButtonGroup(this);
    m_pClickMode->addButton(ui->PenHoverClickRadioButton, 0);
    m_pClickMode->addButton(ui->PenTouchClickRadioButton, 1);
    connect(m_pClickMode, &QButtonGroup::idClicked, this, &PenPressureDialog::onRadioClicked);

    ui->PenPressHoldWidget->hide();
    ui->PenDoubleClickWidget->move(30, 193);
}

// HideDialog goes out before the form is deleted; it also closes an apply box that is still
// connected to it.
PenPressureDialog::~PenPressureDialog()
{
    emit HideDialog();
    delete ui;
}

// Sets the texts of all three tabs. A missing tab title or pressure text leaves the form's own
// wording, and the three pressure tips fall back to English. The help buttons are placed last
// because their positions depend on the widths of the translated labels.
void PenPressureDialog::InitLanguageUI()
{
    setTranslatedText(ui->PenPressDTitleLabel, "PenPresDialog.TitleLargePen");
    const char *tabKeys[] = {"PenPresDialog.Pentip", "PenPresDialog.Eraser", "PenPresDialog.More"};
    for (int i = 0; i < 3; ++i) {
        const QString text = languageText(QLatin1String(tabKeys[i]));
        if (!text.isEmpty())
            ui->PenPressDTabWidget->setTabText(i, text);
    }
    setTranslatedText(ui->label_pen_light, "PenPresDialog.Min");
    setTranslatedText(ui->label_pen_light_3, "PenPresDialog.Max");
    setTranslatedText(ui->label_pen_light_2, "PenPresDialog.Soft");
    setTranslatedText(ui->label_eraser_soft, "PenPresDialog.Soft");
    const QString pressure = languageText(QStringLiteral("PenPresDialog.Pressure"));
    if (!pressure.isEmpty()) {
        ui->label_pentip_pressure->setText(pressure);
        ui->PenPressurelabel_2->setText(pressure);
        ui->widget_pen_tip->SetPercentPrefix(pressure);
        ui->widget_eraser->SetPercentPrefix(pressure);
    }
    setTranslatedText(ui->label_pen_strong, "PenPresDialog.Heavy");
    setTranslatedText(ui->label_medium_pressure, "PenPresDialog.MediumPressure");
    setTranslatedText(ui->PenPressurelabel, "PenPresDialog.Light");
    setTranslatedText(ui->PenPressurelabel_3, "PenPresDialog.Strong");
    setTranslatedText(ui->label_eraser_firm, "PenPresDialog.Firm");
    setTranslatedText(ui->PenPressDOKBtn, "Common.ok");
    setTranslatedText(ui->PenPressDCancelBtn, "Common.cancel");
    ui->PenPressuresTipsText1->setText(languageText(
        QStringLiteral("PenPresDialog.tips1"),
        QStringLiteral("If you get accidental inputs, adjust minimum pressure to the right.")));
    ui->PenPressuresTipsText2->setText(languageText(
        QStringLiteral("PenPresDialog.tips2"),
        QStringLiteral("If your hand gets tired from pressing too hard adjust maximum presure to the left.")));
    ui->PenPressuresTipsText3->setText(languageText(
        QStringLiteral("PenPresDialog.tips3"),
        QStringLiteral("If the line width or darkness increases too quickly as you increase the pen tip pressure, "
                       "move the slider to the right. If the line doesn't adjust quickly enough, move the slider "
                       "to the left.")));
    ui->ApplySettingpushButton->setCofficient(1.0f, 0);
    setTranslatedText(ui->ApplySettingpushButton, "PenPresDialog.Apply");
    setTranslatedText(ui->PenTiltSenLabel, "PenPresDialog.PenTiltSen");
    setTranslatedText(ui->PenTiltNormalLabel, "PenPresDialog.Normal");
    setTranslatedText(ui->PenTiltHighLabel, "PenPresDialog.Quick");

    QString tilt = languageText(QStringLiteral("PenPresDialog.tips4"));
    const QString linkWords = languageText(QStringLiteral("PenPresDialog.tips5"));
    // Only the last occurrence of the link words becomes a link. Empty link words are ruled out
    // first, since searching for an empty string would report a match.
    const int at = linkWords.isEmpty() ? -1 : tilt.lastIndexOf(linkWords);
    // Link words missing from the text (-1) or standing at its very start (0) leave the tip as
    // plain text.
    if (at > 0) {
        // One arg call fills both places, so a "%2" inside the address is not taken for a place
        // marker. Escaping keeps a quote in the address from ending the href.
        tilt.replace(at, linkWords.size(), kAnchor.arg(PenTiltHelpAddress().toHtmlEscaped(), linkWords));
        ui->PenTiltTipsLabel->setOpenExternalLinks(true);
    }
    ui->PenTiltTipsLabel->setText(tilt);

    setTranslatedText(ui->PenClickActionModeLabel, "PenPresDialog.ActionMode");
    setTranslatedText(ui->PenHoverClickRadioButton, "PenPresDialog.HoverClick");
    setTranslatedText(ui->PenTouchClickRadioButton, "PenPresDialog.ClickThen");
    setTranslatedText(ui->PenAllAppSettingsLabel, "PenPresDialog.AllAppSet");
    setTranslatedText(ui->PenPressHoldLabel, "PenPresDialog.PressHold");
    setTranslatedText(ui->PenSpeedLabel, "PenPresDialog.MouseSpeed");
    setTranslatedText(ui->PenDurationLabel, "PenPresDialog.MouseDuration");
    setTranslatedText(ui->PenSpeedShortLabel, "PenPresDialog.MouseShort");
    setTranslatedText(ui->PenDurationShortLabel, "PenPresDialog.MouseShort");
    setTranslatedText(ui->PenSpeedLongLabel, "PenPresDialog.MouseLong");
    setTranslatedText(ui->PenDurationLongLabel, "PenPresDialog.MouseLong");
    setTranslatedText(ui->PenDoubleClickLabel, "PenPresDialog.PenDCDistance");

    struct Help
    {
        const char *key;
        TipsToolButton *button;
        int height;
    };
    const Help helps[] = {
        {"PenPresDialog.tips6", ui->PenActionToolButton1, 350}, {"PenPresDialog.tips7", ui->PenActionToolButton2, 100},
        {"PenPresDialog.tips8", ui->PenActionToolButton3, 280}, {"PenPresDialog.tips9", ui->PenActionToolButton4, 320},
        {"PenPresDialog.tips10", ui->PenActionToolButton5, 280},
    };
    // Help without a text in the current language leaves its button as it is. Only the tilt help,
    // on the fourth button, is given the article's address; the others stay unlinked.
    for (const Help &help : helps) {
        QString text = languageText(QLatin1String(help.key));
        if (text.isEmpty())
            continue;
        bool linked = false;
        if (help.button == ui->PenActionToolButton4)
            text = linkedText(text, PenTiltHelpAddress(), &linked);
        help.button->SetTipsText(text, linked);
        help.button->SetTipsWidgetSize(220, help.height);
    }

    setTranslatedText(ui->PenDoubleClickOffLabel, "PenPresDialog.Min");
    setTranslatedText(ui->PenDoubleClickLargeLabel, "PenPresDialog.Max");

    placeAfter(ui->PenClickActionModeLabel, ui->PenActionToolButton1);
    placeAfter(ui->PenAllAppSettingsLabel, ui->PenActionToolButton2);
    placeAfter(ui->PenPressHoldLabel, ui->PenActionToolButton3);
    placeAfter(ui->PenTiltSenLabel, ui->PenActionToolButton4);
    placeAfter(ui->PenDoubleClickLabel, ui->PenActionToolButton5);
}

// Draws the captions of the two curve diagrams, three each, turned by 270 degrees so that they
// read upwards. Each scene gets the dialog as its parent because a view does not take ownership of
// the scene it shows.
void PenPressureDialog::InitAxisLabels()
{
    struct Axis
    {
        QGraphicsView *view;
        const char *key;
        const char *english;
    };
    const Axis axes[] = {
        {ui->graphicsView, "PenPresDialog.Low", "Low"},       {ui->graphicsView_2, "PenPresDialog.Output", "Output"},
        {ui->graphicsView_3, "PenPresDialog.High", "High"},   {ui->graphicsView_4, "PenPresDialog.Low", "Low"},
        {ui->graphicsView_5, "PenPresDialog.Output", "Output"}, {ui->graphicsView_6, "PenPresDialog.High", "High"},
    };
    QFont font = QApplication::font();
    font.setPixelSize(12);
    for (const Axis &axis : axes) {
        auto *scene = new QGraphicsScene(this);
        QGraphicsTextItem *item =
            scene->addText(languageText(QLatin1String(axis.key), QLatin1String(axis.english)), font);
        item->setDefaultTextColor(QColor(43, 43, 43));
        item->setPos(0, 0);
        item->setRotation(270);
        axis.view->setScene(scene);
    }
}

// The permission is remembered as well as shown, because a tab change hides the button and needs
// it to bring the button back on the first tab.
void PenPressureDialog::SetApplyButtonVisable(bool allowed)
{
    m_bApplyAllowed = allowed;
    ui->ApplySettingpushButton->setVisible(allowed);
}

// Loads the pen tip's curve and level as given. The slider is blocked, or its slot would set the
// curve from the level and replace the one just loaded. Loading still sends PenPressureChange,
// through ShowPenPicture.
void PenPressureDialog::SetPenPoint(tagPressBezier curve, int level)
{
    ui->widget_pressadjust->SetPoints(curve);
    {
        const QSignalBlocker block(ui->horizontalSlider_pen);
        ui->horizontalSlider_pen->setValue(level);
    }
    ShowPenPicture(level);
}

// The eraser's level is not passed in but worked out from the curve. The blocked slider keeps that
// level from being applied back to the curve.
void PenPressureDialog::SetEraserPoint(tagPressBezier curve)
{
    ui->widget_pressadjust2->SetPoints(curve);
    const QSignalBlocker block(ui->horizontalSlider_eraser);
    ui->horizontalSlider_eraser->setValue(DidPressurePointsConvertToIntValue(curve));
}

void PenPressureDialog::SetPenTiltValue(float factor)
{
    // A NaN fails both comparisons and shows 1.
    const int position = factor >= 1.0f && factor <= 2.0f ? int((factor - 1) * 4 + 1) : 1;
    const QSignalBlocker block(ui->SleepTimeSlider);
    ui->SleepTimeSlider->setValue(position);
}

void PenPressureDialog::SetPenOtherFeatures(tagPressHold hold)
{
    // An id without a button leaves the current choice alone.
    if (QAbstractButton *button = m_pClickMode->button(hold.HoverClick)) {
        const QSignalBlocker block(button);
        button->setChecked(true);
    }
    // setChecked does not raise clicked, so PenPressHoldFlag is not sent and the dependent
    // controls have to be switched here.
    ui->PressHoldCheckBox->setChecked(hold.PressHold != 0);
    SetPressHoldSpeedDurationEnable(hold.PressHold != 0);
    // Set with their signals on: a stored value outside a slider's range is
    // limited there and the limited value goes back to the window at once.
    auto truncated = [](float v) { return std::isfinite(v) ? int(v) : 0; };
    ui->SpeedSlider->setValue(truncated(hold.Speed));
    ui->DurationSlider->setValue(truncated(hold.Duration));
    ui->PenDoubleClickSlider->setValue(truncated(hold.Distance));
}

void PenPressureDialog::SetTitleLabelText(QString text, int pen)
{
    ui->PenPressDTitleLabel->setText(text);
    m_nPenIndex = pen;
}

// `out` may be null when only the level is wanted.
int PenPressureDialog::GetPenPressure(tagPressBezier *out)
{
    if (out)
        *out = ui->widget_pressadjust->curve();
    return ui->horizontalSlider_pen->value();
}

// Shows the picture for a level and reports the pen tip's curve. A level in range takes the
// picture numbered four higher, so 2 shows Pressure6.png; any other level shows Pressure1.png. The
// curve sent is read from the widget, so callers set it first.
void PenPressureDialog::ShowPenPicture(int level)
{
    const int number = level >= kMinPressureLevel && level <= kMaxPressureLevel ? level + 4 : 1;
    ui->label_pressure_icon->setPixmap(QPixmap(QStringLiteral(":/image/Res/Pressure%1.png").arg(number)));
    ui->label_pressure_icon->setProperty("picture", number);
    emit PenPressureChange(ui->widget_pressadjust->curve());
}

// The curve is set before ShowPenPicture, which sends it on.
void PenPressureDialog::on_horizontalSlider_pen_valueChanged(int level)
{
    ui->widget_pressadjust->SetPressSensitivityLv(short(level));
    ShowPenPicture(level);
}

// The curve was changed in its widget, so the slider follows. Without the blocker the slider's
// slot would pass the rounded level back and overwrite the user's curve.
void PenPressureDialog::on_PressSensitivityChange(PRESSBEZIER curve)
{
    const int level = DidPressurePointsConvertToIntValue(curve);
    {
        const QSignalBlocker block(ui->horizontalSlider_pen);
        ui->horizontalSlider_pen->setValue(level);
    }
    ShowPenPicture(level);
}

void PenPressureDialog::on_horizontalSlider_eraser_valueChanged(int level)
{
    ui->widget_pressadjust2->SetPressSensitivityLv(short(level));
    emit EraserPressureChange(ui->widget_pressadjust2->curve());
}

// Same as for the pen tip, but without a picture, so the signal is sent from here.
void PenPressureDialog::on_PressSensitivityChange2(PRESSBEZIER curve)
{
    {
        const QSignalBlocker block(ui->horizontalSlider_eraser);
        ui->horizontalSlider_eraser->setValue(DidPressurePointsConvertToIntValue(curve));
    }
    emit EraserPressureChange(ui->widget_pressadjust2->curve());
}

// Single place that switches the help button's state, its icon and the three pressure tips
// together. Hiding also hides the tilt tip, while showing leaves it as it is.
void PenPressureDialog::setHelpShown(bool shown)
{
    ui->PentoolButton->setProperty("START", shown ? QStringLiteral("Down") : QStringLiteral("Up"));
    ui->PentoolButton->setIcon(QIcon(QString::fromLatin1(shown ? kHelpActive : kHelpInactive)));
    ui->PenPressuresTipsText1->setVisible(shown);
    ui->PenPressuresTipsText2->setVisible(shown);
    ui->PenPressuresTipsText3->setVisible(shown);
    if (!shown)
        ui->PenTiltTipsLabel->hide();
}

// Fits the dialog to the tab: the eraser tab is shorter (481 pixels against 592), and the panel,
// tabs and button row move with it. Help is closed first because its button is visible on the
// first tab only.
void PenPressureDialog::on_PenPressDTabWidget_currentChanged(int index)
{
    setHelpShown(false);
    ui->PentoolButton->setVisible(index == 0);
    const bool eraser = index == 1;
    resize(771, eraser ? 481 : 592);
    ui->PenPressureWidget->resize(751, eraser ? 461 : 571);
    // The tabs shrink with the panel, ending above its bottom margin.
    ui->PenPressDTabWidget->resize(ui->PenPressDTabWidget->width(), eraser ? 377 : 450);
    ui->PenPressDialogBtnWidget->move(429, eraser ? 394 : 510);
    // The third tab has no canvas, so index 2 keeps the canvas and eraser flag of the tab shown
    // before it.
    if (index == 0) {
        m_pCurrentCanvas = ui->widget_pen_tip;
        m_bEraserTab = false;
    } else if (index == 1) {
        m_pCurrentCanvas = ui->widget_eraser;
        m_bEraserTab = true;
    }
    ui->ApplySettingpushButton->setVisible(index == 0 && m_bApplyAllowed);
}

void PenPressureDialog::onPageStartBtnClicked()
{
    setHelpShown(ui->PentoolButton->property("START").toString() == QLatin1String("Up"));
}

// Asks whether to apply the curve to all applications, with this dialog hidden meanwhile. Either
// answer ends the dialog: 1 sends the curve and accepts, anything else rejects.
void PenPressureDialog::on_ApplySettingpushButton_clicked()
{
    auto *box = new ApplyToAllAPP(this);
    box->InitLanguageUI(0, QString());
    hide();
    // While exec() blocks here, onCloseDialog can still run from the box's event loop; HideDialog
    // then closes the box too, and its result leads to the reject below.
    connect(this, &PenPressureDialog::HideDialog, box, &QDialog::close);
    box->ShowDialogInCenter();
    const int result = box->exec();
    delete box;
    if (result == 1) {
        // Sent before accept(), so listeners have the curve before they learn that the dialog was
        // accepted.
        emit PenPressureApply(ui->widget_pressadjust->curve());
        accept();
    } else {
        reject();
    }
}

void PenPressureDialog::on_SleepTimeSlider_valueChanged(int value)
{
    // Position 1 gives 1.0, position 3 gives 1.5 and position 5 gives 2.0.
    emit PenTiltChange((value - 1) * 0.25f + 1);
}

void PenPressureDialog::onRadioClicked(int id)
{
    emit PenHoverClick(id);
}

void PenPressureDialog::on_PenDoubleClickSlider_valueChanged(int value)
{
    emit PenDoubleClickDistance(float(value));
}

// Greys out the speed and duration sliders with their captions, which only matter while press and
// hold is on.
void PenPressureDialog::SetPressHoldSpeedDurationEnable(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{ui->SpeedSlider, ui->PenSpeedLabel, ui->PenSpeedShortLabel,
                                                       ui->PenSpeedLongLabel, ui->DurationSlider, ui->PenDurationLabel,
                                                       ui->PenDurationShortLabel, ui->PenDurationLongLabel})
        w->setEnabled(on);
}

// Runs on the user's clicks only; values loaded by SetPenOtherFeatures do not come through here.
void PenPressureDialog::on_PressHoldCheckBox_clicked()
{
    const bool on = ui->PressHoldCheckBox->isChecked();
    SetPressHoldSpeedDurationEnable(on);
    emit PenPressHoldFlag(on);
}

void PenPressureDialog::on_SpeedSlider_valueChanged(int value)
{
    emit PenRightMouseSpeed(float(value));
}

void PenPressureDialog::on_DurationSlider_valueChanged(int value)
{
    emit PenRightMouseDuration(float(value));
}

// HideDialog goes first so that an open apply box closes before the dialog itself.
void PenPressureDialog::onCloseDialog()
{
    emit HideDialog();
    close();
}

} // namespace quill
