#pragma once
// The mapping page's picture: the desktop with each display, the chosen
// area framed and the tablet model with its active area. Choosing a display
// writes its rectangle as the mapped screen area into every pen record.

#include "guide/GuideRecords.h"

#include <QPixmap>
#include <QRect>
#include <QVector>
#include <QWidget>

namespace Ui {
class GuidePreferencesMapping;
}

namespace quill::guide {

class CTablet;

class PreferencesMapping : public QWidget
{
    Q_OBJECT
public:
    explicit PreferencesMapping(QWidget *parent = nullptr);
    ~PreferencesMapping() override;

    void InitTablet(CTablet *tablet, bool keepArea);
    void SelectScreen(int id);
    void UpdateScreenXML(QRect rect, int);
    void UpdateUI();
    // Before the device object goes away: the page shows no device until
    // the next InitTablet.
    void ForgetTablet(CTablet *tablet);

    CTablet *Tablet() const { return m_pTablet; }
    float Scale() const { return m_Scale; }
    QRect ScaledDesktop() const { return m_ScaledDesktop; }
    QRect ScaledScreen(int display) const; // 1..n
    QRect DrawnMappedArea() const { return m_DrawnMappedArea; }
    QRect DrawnActiveArea() const { return m_DrawnActiveArea; }
    QRect FullTabletArea() const { return m_FullTabletArea; }
    int SelectedScreen() const { return m_SelectedScreen; }

signals:
    void SaveAction();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void ScreenLayout();

    Ui::GuidePreferencesMapping *ui;
    QRect m_Screens[10];
    int m_ScreenNum = 0;
    QVector<QPixmap> m_DesktopPictures;
    float m_Scale = 0;
    QRect m_ScaledDesktop;
    QRect m_ScaledScreens[9];
    QRect m_MappedArea;
    QRect m_DrawnMappedArea;
    int m_SelectedScreen = 0;
    CTablet *m_pTablet = nullptr;
    tagDeviceAttributes m_Attributes;
    QPixmap m_TabletPicture;
    QRect m_FullTabletArea;
    QRect m_ActiveArea;
    QRect m_PictureArea;
    QRect m_DrawnActiveArea;
};

} // namespace quill::guide
