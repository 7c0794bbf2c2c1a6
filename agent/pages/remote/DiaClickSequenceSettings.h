#pragma once
// The dialog in which the user edits the four dial modes of one remote
// profile: a tab per mode with its function and direction labels, ring
// colour and light level (with a preview on the dial's picture) and turning
// sensitivity, and an options menu to rename, disable or enable the mode or
// reset all four. It edits a private copy of the profile; the page takes its
// dial modes back after OK.

#include "agent/store/RemoteXMLData.h"
#include "agent/widgets/PentabletDialog.h"

#include <memory>

class QButtonGroup;
class QPushButton;

namespace Ui { class DiaClickSequenceSettings; }

namespace quill {

class FixLengTextButton;

class DiaClickSequenceSettings : public PentabletDialog
{
    Q_OBJECT
public:
    explicit DiaClickSequenceSettings(QWidget *owner);
    ~DiaClickSequenceSettings() override;

    // The dial picture of a remote type (32 or 33); other types keep it.
    void SetClickSeqSetDialWheelWidgetImage(unsigned char deviceType);
    // Copies `profile` and opens the tab of `mode` (1 to 4). `defaults`, four
    // modes, may be null.
    void InitUIForCurrenAPP(const tagRemoteAppConfigNode *profile, const tagRingNode *defaults, int mode);

    // The edited copy; null before InitUIForCurrenAPP.
    const tagRemoteAppConfigNode *workingCopy() const { return m_pWorkCopy.get(); }
    int currentTab() const { return m_iCurTab; }
    bool tabEnabled(int tab) const { return tab >= 0 && tab < 4 && m_bTabEnable[tab]; }
    Ui::DiaClickSequenceSettings *form() const { return ui; }

    // The function and options menus, run where the user would see them.
    void ZoomButtonOption();

signals:
    void DeleteWidget();

public slots:
    void on_ClickSeqSetDialMode1Btn_clicked() { OnSelectTabButton(0); }
    void on_ClickSeqSetDialMode2Btn_clicked() { OnSelectTabButton(1); }
    void on_ClickSeqSetDialMode3Btn_clicked() { OnSelectTabButton(2); }
    void on_ClickSeqSetDialMode4Btn_clicked() { OnSelectTabButton(3); }
    void on_ClickSeqSetDialOKBtn_clicked();
    void on_CustomTabButtonOption_clicked();
    void on_PenTabletHorizontalSlider_valueChanged(int value);
    void on_DialSensitivitySlider_valueChanged(int value);
    void on_WheelColorRadioBtnToggled(int id, bool checked);
    void MenuSelectedAction(QString text, int id);
    void OptionMenuSelectedAction(QString text, int id);
    void on_RemoteWidgetDelete();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitLanguageUI();
    void SetZoomComboText(const QString &text);
    void DisableTabNButton(int tab, bool enabled);
    void SetTabName(int tab, const QString &name);
    void OnSelectTabButton(int tab);
    void InitUIForCurTab();
    void SetCircleColor(short colour, short level);
    void LoadSelectedActionForUI(const QString &text, int function);
    void EditKeystroke(const QString &text);
    void Rename();
    tagRingNode &mode() { return m_pWorkCopy->Rings[m_iCurTab]; }
    FixLengTextButton *tab(int index) const;

    Ui::DiaClickSequenceSettings *ui;
    std::unique_ptr<tagRemoteAppConfigNode> m_pWorkCopy;
    const tagRingNode *m_pDefaults = nullptr;
    int m_iCurTab = 0;
    bool m_bTabEnable[4] = {true, true, true, true};
    bool m_bZoomHover = false;
    QButtonGroup *m_pColourGroup = nullptr;
};

} // namespace quill
