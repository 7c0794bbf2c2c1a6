#pragma once
// The dialog in which the user picks a pen display's virtual tablet area:
// one of five presets or the custom area, its colour style and opacity, with
// the device picture showing the choice. The custom area is edited on the
// pen display itself: SET hands over to the work-area overlay.

#include "agent/devicelink/CTablet.h"
#include "agent/widgets/PentabletDialog.h"

#include <QPointer>
#include <QRect>

class QAbstractButton;
class QButtonGroup;

namespace Ui {
class EditVirtualControl;
}

namespace quill {

class EditVirtualControl : public PentabletDialog
{
    Q_OBJECT
public:
    explicit EditVirtualControl(QWidget *owner);
    ~EditVirtualControl() override;

    void InitPentablet(CTablet *tablet, bool custom);
    QRect GetWorkRect(short &preset) const;
    void GetStyleItem(short &style, float &opacity) const;

    QRect pictureWorkRect() const { return m_pictureWorkRect; }
    float opacity() const { return m_opacity; }
    short style() const { return m_style; }
    Ui::EditVirtualControl *form() const { return ui; }

signals:
    void EditInCustomMode(int flags);

public slots:
    void on_EditVirtualControlCMB_activated(int preset);
    void on_PenTableColorRadioBtnToggled(int id, bool checked);
    void on_EditVirtualControllineEdit_textChanged(const QString &text);
    void on_EditVirtualControlRadioButton1_toggled(bool checked);
    void on_EditVirtualControlSetButton_clicked();

private:
    void InitLanguageUI();
    void UpdateCurUITabletArea();
    float recolour(QAbstractButton *button);

    Ui::EditVirtualControl *ui;
    // The device may leave while the dialog is open.
    QPointer<CTablet> m_tablet;
    tagTablet_XMLData *m_record = nullptr;
    tagDeviceAttributes m_attributes;
    QRect m_fullArea;
    QRect m_workRect;
    QRect m_pictureArea;
    QRect m_pictureWorkRect;
    int m_preset = 0;
    short m_style = 0;
    float m_opacity = 0.7f;
    QButtonGroup *m_colourGroup = nullptr;
};

} // namespace quill
