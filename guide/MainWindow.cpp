/*
 * Builds the wizard window, fills its pages with text and moves between them. Page 0 is the
 * welcome page; pages 1 to 8 each have a flag in m_bStepPage, and the step dots stand for the
 * flagged pages in order. An arrow checks a dot, the dot's toggle picks the page, and the page
 * change decides which buttons show. Device records are reached through CGlobalData::TabletArray,
 * and changing or saving them here takes XMLMutex. Finishing saves them, opens the settings
 * program and closes the window.
 */
#include "guide/MainWindow.h"

#include "platform/LogCategories.h"
#include "ui_MainWindow.h"

#include "guide/CTablet.h"
#include "guide/GlobalData.h"
#include "guide/MacDriverHandleClass.h"
#include "guide/WebPages.h"
#include "agent/widgets/TranslucentWindow.h"
#include "platform/ProgramEnd.h"
#include "platform/Workspace.h"

#include <QButtonGroup>
#include <QDebug>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QThread>

namespace quill::guide {

namespace {

// The finish page offers registration only where an installation names a
// registration host: a ticked box that opens nothing promises what it
// cannot keep.
void offerRegistration(QWidget *tips, QCheckBox *box)
{
    // With no page to open, the tick is cleared too, because finishing looks at the tick and not
    // at the visibility of the box.
    const bool offered = !registrationPage().isEmpty();
    tips->setVisible(offered);
    box->setVisible(offered);
    if (!offered)
        box->setChecked(false);
}

// The English is decoded as UTF-8 because some defaults, such as the apostrophe in the welcome
// line, lie outside Latin-1.
QString text(const char *key, const char *english)
{
    return CGlobalData::Text(QLatin1String(key), QString::fromUtf8(english));
}

} // namespace

// Asks the workspace afresh on each call, so it can be polled while a program starts. The name
// must match in full, case included.
bool FindLauchWindow(const QString &name)
{
    for (const platform::LaunchedApplication &app : platform::workspace().launchedApplications()) {
        if (app.name == name)
            return true;
    }
    return false;
}

// The order matters: setupUi makes the widgets used by all that follows, the groups exist before
// buttons join them, and devices are enumerated before the last block asks what was found.
MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::GuideWizard)
{
    // Qt needs the type registered under the name the signal uses to carry the pointer in a queued
    // call.
    qRegisterMetaType<quill::guide::REMOTEXMLDATA *>("quill::guide::REMOTEXMLDATA*");
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("quillmere"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Cut to its panel: a compositing manager's shadow lies on the panel's
    // edge, with no band of margin between them.
    useTranslucencyWhereComposited(this, ui->main_widget);

    m_pStepGroup = new QButtonGroup(this);
    m_pDialGroup = new QButtonGroup(this);

    InitConfigfiles();

    for (QWidget *w : {static_cast<QWidget *>(ui->PreviousButton), static_cast<QWidget *>(ui->SkipButton),
                       static_cast<QWidget *>(ui->COMPLETE), static_cast<QWidget *>(ui->FinishButton),
                       static_cast<QWidget *>(ui->NextButton), ui->widget_bottom})
        w->hide();
    ui->label_tabmain->setPixmap(QPixmap(QStringLiteral(":/image/Res/background1.png")));
    ui->labelMain->setPixmap(QPixmap(QStringLiteral(":/image/Res/background2.png")));
    ui->label_Tab1->setPixmap(QPixmap(QStringLiteral(":/image/Res/label_Tab1.png")));
    ui->label_Tab1_2->setPixmap(QPixmap(QStringLiteral(":/image/Res/label_Tab2.png")));
    ui->label_Tab3_2->setPixmap(QPixmap(QStringLiteral(":/image/Res/label_Tab6.png")));
    ui->PreviousButton->setIcon(QIcon(QStringLiteral(":/image/Res/before.png")));
    ui->NextButton->setIcon(QIcon(QStringLiteral(":/image/Res/next.png")));

    InitLanguageUI();
    ui->stackedWidget->setCurrentIndex(0);

    EnumDisplay();
    EmumDevice();

    const QList<QAbstractButton *> dials = {ui->Tab3radioButton1, ui->Tab3radioButton2, ui->Tab3radioButton3,
                                            ui->Tab3radioButton4};
    for (int i = 0; i < dials.size(); ++i)
        m_pDialGroup->addButton(dials[i], i + 1);
    // Checked before the signal is connected, so that the default does not run the handler and
    // write orientation 0 into the remotes' records. The matching picture is therefore set by hand
    // below.
    ui->Tab3radioButton1->setChecked(true);
    connect(m_pDialGroup, &QButtonGroup::idToggled, this,
            &MainWindow::on_RemoteRadioBtnToggled);
    ui->label_Tab3->setPixmap(QPixmap(QStringLiteral(":/image/Res/label_Tab3_0.png")));

    InitKeyBoardPage();
    offerRegistration(ui->Tab6TextTips1, ui->RegistercheckBox);

    if (m_bPenDisplay) {
        CutToKeyboardPage();
    } else {
        bool any = false;
        for (CTablet *t : CGlobalData::TabletArray)
            any |= t != nullptr;
        if (!any) {
            // Cleared first, so that finishing from the constructor opens no registration page.
            ui->RegistercheckBox->setChecked(false);
            m_bFinishedAtStart = true;
            on_FinishButton_clicked();
        }
    }
}

MainWindow::~MainWindow()
{
    // Another window may have registered itself since; its pointer must stay.
    if (g_main_windows == this)
        g_main_windows = nullptr;
    for (CTablet *&t : CGlobalData::TabletArray) {
        if (!t)
            continue;
        // Signals are cut and the mapping widget drops the tablet before the object is deleted.
        // The loop variable is a reference, so the null lands in the shared array, where it marks
        // the slot as free.
        disconnect(t, nullptr, this, nullptr);
        ui->widget_mapping->ForgetTablet(t);
        t->DelTablet();
        delete t;
        t = nullptr;
    }
    delete ui;
}

// The alignment comes after setHtml, which replaces the blocks and their formats. Merging it over
// the whole document centres each paragraph and keeps the other block properties from the HTML.
void MainWindow::SetTipsText(QTextBrowser *box, const QString &html)
{
    box->setHtml(html);
    QTextCursor cursor(box->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    cursor.mergeBlockFormat(format);
    box->setReadOnly(true);
}

void MainWindow::InitLanguageUI()
{
    EnumApplication();
    ui->label_welcome->setText(text("Guide.Welcome", "Welcome! Let’s setup your Pen Tablet in just a few easy steps."));
    ui->GuidSetupBtn->setText(text("Guide.GuidedSetup", "GUIDED SETUP"));
    ui->ManualSetupBtn->setText(text("Guide.ManualSetup", "MANUAL SETUP"));
    ui->Tab0TipsLabel->setText(text("Guide.detected", "These devices have been detected on your system."));
    SetTipsText(ui->Tab1extTips1,
                text("Guide.Tab1Tips3", "<font>If you have other Quillmere&#153; devices, please connect them now and "
                                        "select the Scan for devices button before proceeding.</font>"));
    ui->Tab1TextTips->setText(text("Guide.Tab1Title", "Tablet Buttons"));
    ui->SwitchDisplaylabel1->setText(text("Guide.Table1", "Switch Display"));
    ui->SwitchDisplaylabel2->setText(text("Guide.Table2", "Adjust Pressure"));
    ui->SwitchDisplaylabel3->setText(text("Guide.Table3", "Launch Settings"));
    // Two keys are joined, each with an empty default. The English stands in when both are empty;
    // if one is translated, that half is shown alone.
    QString buttons = CGlobalData::Text(QStringLiteral("Guide.Tab1Tips1"), QString())
        + CGlobalData::Text(QStringLiteral("Guide.Tab1Tips2"), QString());
    if (buttons.isEmpty())
        buttons = QStringLiteral("Tablet buttons provide shortcuts to three important tablet functions. These may be "
                                 "customized in the Quillmere Settings Panel.");
    SetTipsText(ui->Tab1TextTips1, buttons);
    ui->Tab2TextTips->setText(text("Guide.Tab2Title", "Pen Tip Pressure Customization "));
    SetTipsText(ui->Tab2TextTips1,
                text("Guide.Tab1Tips4", "Out of the box, the pen tip sensitivity is set to the pressure profile that "
                                        "works best for the majority of users. You can further adjust the sensitivity "
                                        "to match your drawing style."));
    ui->PenLabel1->setText(text("Guide.Soft", "Soft"));
    ui->PenLabel2->setText(text("Guide.Default", "Default"));
    ui->PenLabel3->setText(text("Guide.Firm", "Heavy"));
    ui->Tab4TextTips->setText(text("Guide.Tab3Title", "Tablet to Display Mapping"));
    SetTipsText(ui->Tab4TextTips1,
                text("Guide.Tab1Tips6", "Please select the tablet to display mapping you would like to have for your "
                                        "Pen Tablet. This setting can be changed in the Pen Tablet control panel."));
    ui->Tab3TextTips->setText(text("Guide.Tab4Title", "QuillMere Keyvane Orientation"));
    SetTipsText(ui->Tab3TextTips1,
                text("Guide.Tab1Tips5", "<font>If using the device with your left hand, we recommend the dial right "
                                        "orientation for your QuillMere&#153; Keyvane. For right-handed use, we "
                                        "recommend dial left.</font>"));
    ui->Tab3radioButton1->setText(text("Guide.DialRight", "Dial Right"));
    ui->Tab3radioButton2->setText(text("Guide.DialTop", "Dial Top"));
    ui->Tab3radioButton3->setText(text("Guide.DialLeft", "Dial Left"));
    ui->Tab3radioButton4->setText(text("Guide.DialBottom", "Dial Bottom"));
    ui->Tab5TextTips->setText(text("Guide.Tab5Title", "Application Custom Settings"));
    SetTipsText(ui->Tab5TextTips1,
                text("Guide.Tab1Tips7", "<font>Quillmere&#153; has developed settings for common applications "
                                        "including those above. If you have any of these applications, the defaults "
                                        "will be added to the Settings Panel where they can be further "
                                        "modified.</font>"));
    ui->Tab6TextTips->setText(text("Guide.Tab6Title", "Finish and open settings panel"));
    SetTipsText(ui->Tab6TextTips1,
                text("Guide.Tab1Tips8", "<font>Please take a few minutes to register your device to get the latest "
                                        "news and special offers from Quillmere&#153;.</font>"));
    ui->Thankyoulabel->setText(text("Guide.Tankyou", "THANK YOU!"));
    ui->RegistercheckBox->setText(text("Guide.Registration", "Take me to product registration after finish."));
    ui->FinishButton->setText(text("Guide.Finish", "FINISH"));
    ui->SkipButton->setText(text("Guide.Scan", "Scan for devices"));
    ui->COMPLETE->setText(text("Guide.Scan", "Scan for devices"));
    ui->Tab7TipsLabel->setText(text("Keyboard.title", "Keyboard Layout Selection"));
    SetTipsText(ui->Tab7extTips1,
                text("Keyboard.text", "<font>Select your keyboard layout to ensure that shortcuts work correctly for "
                                      "your applications. The keyboard can only be selected here in the setup "
                                      "wizard.</font>"));
    ui->TabLearnMoreLabel->setText(text("Keyboard.learn", "Learn more."));
}

// CreateRadioButton fills the array from index 0 without gaps, so the last dot is at this count
// minus one.
int MainWindow::StepDotCount() const
{
    int n = 0;
    for (QRadioButton *b : m_pStepButton)
        n += b != nullptr;
    return n;
}

// ---------------------------------------------------------------- navigation

void MainWindow::on_stackedWidget_currentChanged(int t)
{
    qCDebug(lcGuide) << "page" << t;
    // The forward arrow needs a flagged page after t. With a pen, no remote and one display, pages
    // 5 and 6 are unflagged, yet page 4 keeps its arrow because page 7 is flagged.
    bool later = false;
    for (int page = t + 1; page <= 8 && t >= 1 && t <= 7; ++page)
        later |= m_bStepPage[page - 1];
    ui->NextButton->setVisible(later);
    // Page 1 can go back to the welcome page without any flag; later pages need a flagged page
    // below them.
    bool earlier = t == 1;
    for (int page = 1; page < t && t >= 2; ++page)
        earlier |= m_bStepPage[page - 1];
    ui->PreviousButton->setVisible(t != 0 && earlier);
    if (t == 1) {
        ui->SkipButton->setVisible(m_iDeviceCase != 0);
    } else {
        ui->SkipButton->hide();
        ui->COMPLETE->hide();
    }
    ui->widget_bottom->setVisible(t != 0);
    ui->FinishButton->setVisible(t == 8);
    if (t == 8)
        offerRegistration(ui->Tab6TextTips1, ui->RegistercheckBox);
}

// Ends the ignoring of arrivals begun by EmumDevice. Devices are counted before the switch to page
// 1, because the page change reads the step flags and the device case.
void MainWindow::on_GuidSetupBtn_clicked()
{
    m_bIgnoreArrival = false;
    if (GetDeviceNum())
        ui->NextButton->show();
    ui->stackedWidget->setCurrentIndex(1);
    ui->widget_bottom->show();
}

// Goes to the end. With devices the last dot leads to page 8, which is flagged in both flag sets;
// without devices no dot can be relied on, so page 8 is set directly.
void MainWindow::on_ManualSetupBtn_clicked()
{
    m_bIgnoreArrival = false;
    const bool devices = GetDeviceNum();
    const int dots = StepDotCount();
    if (devices && dots > 0)
        m_pStepButton[dots - 1]->setChecked(true);
    else if (!devices)
        ui->stackedWidget->setCurrentIndex(8);
    ui->widget_bottom->show();
}

void MainWindow::on_SkipButton_clicked()
{
    // Without this reset GetDeviceNum could return at once and not count. An unchanged case keeps
    // the dots, so the step goes on from the present one; a new case rebuilds them with the first
    // dot checked.
    m_bStepsBuilt = false;
    if (GetDeviceNum()) {
        ui->NextButton->show();
        // Shown beside the arrow once devices are found, it is the way on:
        // after the scan the wizard goes to its next step, as the arrow does.
        on_NextButton_clicked();
    } else {
        RemoveStepDots();
    }
}

void MainWindow::on_COMPLETE_clicked()
{
    m_bStepsBuilt = false;
    if (GetDeviceNum())
        ui->NextButton->show();
}

void MainWindow::on_NextButton_clicked()
{
    // The id is -1 when no dot is checked. With no dots at all the test below becomes 0 < 0 and
    // nothing happens.
    const int a = m_pStepGroup->checkedId();
    if (a > 7)
        return;
    if (a + 1 < StepDotCount()) {
        m_pStepButton[a + 1]->setChecked(true);
        // Dot 1 is page 2, the keyboard page, in both flag sets, so this runs on leaving that page
        // forwards, after the next page is already current.
        if (a == 1)
            ReLoadConfig();
    }
}

void MainWindow::on_PreviousButton_clicked()
{
    const int a = m_pStepGroup->checkedId();
    // Covers both the first dot and the -1 of no checked dot.
    if (a < 1) {
        ui->stackedWidget->setCurrentIndex(0);
        return;
    }
    m_pStepButton[a - 1]->setChecked(true);
}

// A change of dot also reports the dot being unchecked, which is ignored. The id counts flagged
// pages: with remotes only, pages 1, 2, 6, 7 and 8 are flagged, so id 2 opens page 6.
void MainWindow::on_RadioBtnToggled(int id, bool checked)
{
    if (!checked)
        return;
    int count = 0;
    for (int page = 1; page <= 8; ++page) {
        if (!m_bStepPage[page - 1])
            continue;
        if (count == id) {
            ui->stackedWidget->setCurrentIndex(page);
            return;
        }
        ++count;
    }
}

void MainWindow::on_ScreenRadioBtnToggled(int id, bool checked)
{
    if (checked)
        ui->widget_mapping->SelectScreen(id);
}

void MainWindow::on_RemoteRadioBtnToggled(int id, bool checked)
{
    if (!checked || id < 1 || id > 4)
        return;
    // Button ids start at 1, orientations and pictures at 0: id 3, dial left, gives
    // label_Tab3_2.png and orientation 2. The one choice goes to the remotes of every slot.
    const int v = id - 1;
    ui->label_Tab3->setPixmap(QPixmap(QStringLiteral(":/image/Res/label_Tab3_%1.png").arg(v)));
    ui->label_Tab3->setProperty("picture", QStringLiteral("label_Tab3_%1.png").arg(v));
    QMutexLocker locker(&CGlobalData::XMLMutex);
    for (int slot = 0; slot < kGuideSlots; ++slot) {
        CTablet *t = CGlobalData::TabletArray[slot];
        if (!t || !t->m_pDevicesXMLData)
            continue;
        for (tagRemote_XMLData *remote : t->m_pDevicesXMLData->RemoteDataList) {
            remote->nOrientation = int16_t(v);
            qCDebug(lcGuide) << slot << "nOrientation" << v;
        }
    }
}

// Also called from the constructor, so it must work with no tablet in any slot.
void MainWindow::on_FinishButton_clicked()
{
    platform::setEndingReason("the first run was finished");
    bool listSaved = false;
    {
        // The lock's block ends before the sleeps below, so that they do not hold up others
        // waiting for the records.
        QMutexLocker locker(&CGlobalData::XMLMutex);
        for (CTablet *t : CGlobalData::TabletArray) {
            if (!t)
                continue;
            t->SaveXML();
            if (!listSaved)
                listSaved = t->SaveApplication();
        }
        // SaveApplication was tried on each tablet until one reported success. If none did, or
        // there is no tablet, an unbound object makes the attempt.
        if (!listSaved) {
            CTablet unbound;
            unbound.SaveApplication();
        }
    }
    GetKeyBoardInputTemplate();
    QThread::msleep(100);
    MacDriverHandleClass().SaveGuideOpenConfig(m_iKeyBoardIndex);
    MacDriverHandleClass().openLocationApp("/Applications/Quillmere/Quillmere.app");
    QThread::msleep(1);
    // At most 61 checks with 5 ms after each failed one, about 305 ms of sleep. The window does
    // not respond meanwhile, and finishing goes on even if the program was not seen.
    for (int test = 0; test < 61 && !FindLauchWindow(QStringLiteral("Quillmere")); ++test)
        QThread::msleep(5);
    if (ui->RegistercheckBox->isChecked() && !m_bRegisterOpened) {
        m_bRegisterOpened = true;
        openWebPage(registrationPage());
    }
    close();
}

// ---------------------------------------------------------------- window drag

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    // The window has no frame, so its top strip serves as a title bar: a rounded y of 49 starts a
    // drag, 50 does not.
    if (qRound(event->localPos().y()) <= 49) {
        m_bDragging = true;
        m_ptDragLast = event->globalPos();
    } else {
        m_bDragging = false;
    }
    QMainWindow::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_bDragging) {
        const QPoint now = event->globalPos();
        // Moves by the step since the last event, in global positions, because local ones shift as
        // the window moves.
        move(pos() + now - m_ptDragLast);
        m_ptDragLast = now;
    }
    QMainWindow::mouseMoveEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_bDragging = false;
    QMainWindow::mouseReleaseEvent(event);
}

} // namespace quill::guide
