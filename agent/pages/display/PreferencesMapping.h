#pragma once
// The tablet preferences page's tablet-to-screen mapping: which part of the
// desktop the pen covers (all displays, one display, a drawn portion) and
// which part of the tablet is active (all of it, a drawn portion, or the
// mapped area's proportions). Every choice is written into the device's
// mapping record (through changeMapping), sent to the driver and saved.

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "agent/devicelink/CTablet.h"
#include "common/DriverRecords.h"

namespace Ui {
class PreferencesMapping;
}

namespace quill {


struct tagTablet_XMLData;

class PreferencesMapping : public QWidget
{
    Q_OBJECT
public:
    explicit PreferencesMapping(QWidget *parent = nullptr);
    ~PreferencesMapping() override;

    void InitTablet(CTablet *device, bool reset);
    void InitScreenUI();
    void UpdateScreenUI();
    int GetCurTabeletSettingIndex() const;
    void SetComboxScreenSelect(int k);
    void ResetAllSet();
    void UpdateUI();
    CTablet *Tablet() const { return m_device; }

    // What the settle after a screen change compares with: the screens as
    // the page last built its list.
    const QRect *rememberedScreens() const { return m_screenRects; }
    int rememberedScreenCount() const { return m_screenCount; }

    Ui::PreferencesMapping *form() const { return ui; }
    QRect drawnMappedArea() const { return m_drawnMappedArea; }
    QRect mappedArea() const { return m_mappedArea; }
    QRectF workArea() const { return m_workArea; }
    QRect drawnWorkArea() const { return m_drawnWorkArea; }
    QRect drawnDesktop() const { return m_drawnDesktop; }

public slots:
    void on_comb_screen_activated(int k);
    void on_comb_tablet_activated(int t);
    void OnHideDialog();
    // The device is leaving: the page drops it and its record and closes
    // its editors; it shows the next device InitTablet gives it.
    void LetGoOfDevice();

signals:
    void PenTabletChange();
    // An editor dialog is about to run (tests and screenshots reach it here).
    void editorOpened(QWidget *dialog);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    tagTablet_XMLData *record() const;
    int productId() const;
    void LoadScreenPictures();
    void WriteScreenArea();
    void WriteWorkArea();
    QRect DrawnWorkAreaNow() const;
    QRectF ScreenRatioNow() const;

    Ui::PreferencesMapping *ui;
    QPixmap m_screenPictures[11];
    QRect m_screenRects[10];
    QRect m_drawnDesktop;
    QRect m_drawnScreens[9];
    QRect m_mappedArea;
    QRect m_drawnMappedArea;
    float m_scale = 1;
    int m_drawnOffset[2] = {0, 0};
    int m_screenCount = 0;
    QPixmap m_tabletPicture;
    QString m_picturePath;
    // The device may leave while a dialog of the page runs; the record is
    // its, so both are dropped together (LetGoOfDevice).
    QPointer<CTablet> m_device;
    tagTablet_XMLData *m_record = nullptr;
    tagDeviceAttributes m_attributes;
    QRect m_tabletRect;
    QRectF m_workArea;
    QRect m_pictureArea;
    QRect m_drawnWorkArea;
    int16_t m_screenChoice = 0;
    int m_tabletChoice = 0;
};

} // namespace quill
