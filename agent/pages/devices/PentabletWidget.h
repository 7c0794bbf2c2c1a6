#pragma once
// The page of one pen tablet or pen display: its picture with the corner
// lights or key rings, its name, battery, the application whose profile is
// shown, the three key assignments, the light colour and level, and a
// restore. Every change goes into the shown profile at once and is saved
// through the device object; light changes also go to the device.

#include "agent/store/TabletXMLData.h"

#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QLabel;

namespace Ui {
class PentabletWidget;
}

namespace quill {

class CTablet;
class KeyCombox;

class PentabletWidget : public QWidget
{
    Q_OBJECT
public:
    // `type` is the device type code the page is made for: 48 the pen display
    // with keys, 50 the one without, any other a pen tablet.
    PentabletWidget(CTablet *device, short type, QWidget *parent = nullptr);
    ~PentabletWidget() override;

    void OnSelectAppItem(QString path, int index, bool sendColour);
    void UpdateTabletUIByAppChange(tagAppTabletConfigNode *profile, short, bool sendColour);
    void UpdateTabletLEDLight();
    void UpdateInkStatus();
    void UpdateSliderLabelPosition(int type);
    static void onDynamicUpdateEditBtnPosition(QLabel *label, QAbstractButton *button, int maxWidth);
    void UpdateUIPenTabletName(QString name);
    void OnUpdateCurAppRenameForUI(QString name);
    void SetCurrentDeviceNum(int slot) { m_nSlot = slot; }
    int CurrentDeviceNum() const { return m_nSlot; }
    CTablet *GetWidgetTablet() const { return m_pTablet; }
    void SetBatteryValue(int level, int charging);
    void ResetPenTabletSetting();
    bool GetDefalutTabletAppConfig(tagAppTabletConfigNode *out);

    short deviceType() const { return m_nType; }
    int colourIndex() const { return m_nColorIndex; }
    tagAppTabletConfigNode *shownProfile() const { return m_pProfile; }
    Ui::PentabletWidget *form() const { return ui; }

signals:
    void RenameApp();
    void RenamePenTablet(int slot);
    void PenTabletChange();

private slots:
    void on_pushButton_editApp_Display_clicked();
    void on_pushButton_editDisplayName_clicked();
    void OnTabletKey1ComBoxChange(short group, short id, QString data);
    void OnTabletKey2ComBoxChange(short group, short id, QString data);
    void OnTabletKey3ComBoxChange(short group, short id, QString data);
    void onTableButton1LabelHighLight(bool on);
    void onTableButton2LabelHighLight(bool on);
    void onTableButton3LabelHighLight(bool on);
    void on_PenTableColorRadioBtnToggled(int id, bool checked);
    void on_PenDisplayHorizontalSlider_valueChanged(int level);
    void on_PenDisplayHorizontalSlider_2_valueChanged(int level);
    void on_DisableInkCheckBox_stateChanged(int state);
    void on_PenDisplayRestoreBtn_clicked();

private:
    void InitLanguageUI();
    void InitUI();
    tagTablet_XMLData *record() const;
    void changeKey(int key, short group, short id, const QString &data);
    void highlightKey(int key, bool on);
    void showPictureColour();
    QString checkedColourText() const;

    Ui::PentabletWidget *ui;
    int m_nAppIndex = 0;
    int m_nSlot = 0;
    short m_nType = 0;
    QString m_strAppPath;
    int m_nColorIndex = 0;
    CTablet *m_pTablet = nullptr;
    tagAppTabletConfigNode *m_pProfile = nullptr;
    // Holds an application's profile while it is shown, so that a reload of
    // the device's table cannot free it under the page.
    TabletProfilePtr m_ProfileHold;
    QButtonGroup *m_pColorGroup = nullptr;
};

// The name under which an application path finds its default profile,
// before lower-casing: the file name without its extension, or "painter"
// for the versioned painting program.
QString DefaultProfileName(const QString &path);

} // namespace quill
