#pragma once
// The first-run wizard's window: welcome, device detection, keyboard layout,
// tablet buttons, pen pressure, display mapping, the remote's dial
// orientation, application settings and the finish. The detection of the
// devices (MainWindowDevices.cpp), the settings files and displays
// (MainWindowFiles.cpp) and the keyboard page (MainWindowKeyboard.cpp) are
// parts of this one class.

#include "platform/DirectoryCopy.h"
#include "guide/GuideRecords.h"
#include "guide/HidApi.h"

#include <QMainWindow>
#include <QPoint>
#include <QStringList>

class QButtonGroup;
class QRadioButton;
class QTextBrowser;

namespace Ui {
class GuideWizard;
}

namespace quill::guide {

class CTablet;

// The layout language of a keyboard layout index ("English" for the layouts
// whose files the guide leaves alone).
QString LayoutLanguage(int keyboardIndex);

using quill::platform::copyDirectoryFiles;

class MainWindow : public QMainWindow, public HotPlugReceiver
{
    Q_OBJECT
public:
    static constexpr int kMaxStepDots = 10;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // True when no device was found at start: the first run was finished by
    // the construction and the program ends.
    bool FinishedAtStart() const { return m_bFinishedAtStart; }

    // ---- detection (MainWindowDevices.cpp) ----
    void EmumDevice();
    void GetMacHardDevice(int onArrival, int productId, const char *path);
    void ReceviceTabletAddAndRemoveDevice(hid_device_info *info) override;
    bool GetDeviceNum();
    void CreateRadioButton(int count);

    // ---- files and displays (MainWindowFiles.cpp) ----
    void InitConfigfiles();
    void EnumApplication();
    void ReLoadConfig();
    void GetKeyBoardInputTemplate();
    void EnumDisplay();

    // ---- keyboard page (MainWindowKeyboard.cpp) ----
    void InitKeyBoardPage();
    // Applies a layout index; no widget of that name, so not a slot.
    void on_comboBox_key_currentIndexChanged(int index);
    int KeyBoardIndex() const { return m_iKeyBoardIndex; }

    // What the window shows, for tests and the screenshots.
    Ui::GuideWizard *Form() const { return ui; }
    int DeviceCase() const { return m_iDeviceCase; }
    const bool *StepFlags() const { return m_bStepPage; }
    int StepDotCount() const;
    QRadioButton *StepDot(int i) const { return i >= 0 && i < kMaxStepDots ? m_pStepButton[i] : nullptr; }
    QButtonGroup *ScreenGroup() const { return m_pScreenGroup; }
    bool IgnoresArrivals() const { return m_bIgnoreArrival; }
    bool RegistrationOpened() const { return m_bRegisterOpened; }

public slots:
    void on_stackedWidget_currentChanged(int index);
    void on_GuidSetupBtn_clicked();
    void on_ScreenRadioBtnToggled(int id, bool checked);
    void on_RadioBtnToggled(int id, bool checked);
    void on_RemoteRadioBtnToggled(int id, bool checked);
    void on_FinishButton_clicked();
    void on_NextButton_clicked();
    void on_PreviousButton_clicked();
    void on_ManualSetupBtn_clicked();
    void on_SkipButton_clicked();
    void on_COMPLETE_clicked();
    void onDeviceDisconnect(int deviceIndex, int deviceType, QString deviceKey);
    void onPenTabletDeviceConnect(int deviceIndex, short deviceType);
    void onRemoteDeviceConnect(int deviceIndex, short objectType, quill::guide::REMOTEXMLDATA *record);
    void on_pre_pushButton_clicked();
    void on_next_pushButton_clicked();
    void onKeyComBoxChange(short group, short id, QString text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void InitLanguageUI();
    void SetTipsText(QTextBrowser *box, const QString &html);
    void ShowDetectionPicture(int deviceCase);
    void CutToKeyboardPage();
    void RemoveStepDots();
    void ConnectTablet(CTablet *tablet);
    bool HoldsInterface(const char *path) const;
    void ShowLayoutPicture(const QString &name);

    Ui::GuideWizard *ui;
    bool m_bDragging = false;
    QPoint m_ptDragLast;
    int m_iDeviceCase = 0;
    bool m_bStepPage[8] = {};
    QRadioButton *m_pStepButton[kMaxStepDots] = {};
    QButtonGroup *m_pStepGroup = nullptr;
    bool m_bStepGroupConnected = false;
    bool m_bStepsBuilt = false;
    bool m_bIgnoreArrival = false;
    bool m_bPenDisplay = false;
    QButtonGroup *m_pDialGroup = nullptr;
    QButtonGroup *m_pScreenGroup = nullptr;
    QRadioButton *m_pScreenButton[10] = {};
    bool m_bDisplaysBuilt = false;
    bool m_bRegisterOpened = false;
    bool m_bFinishedAtStart = false;

    int m_iKeyBoardIndex = 0;
    QStringList m_KeyBoardPictures;
    QStringList m_FrenchPictures;
    QStringList m_GermanPictures;
    QStringList m_PolishPictures;
    int m_iPictureSeries = 0;
    int m_iPictureIndex = 0;
};

// True when a running application has exactly that name.
bool FindLauchWindow(const QString &name);

} // namespace quill::guide
