/*
 * Turns the selected tablet's record and the shared display list into rectangles in widget
 * coordinates, which paintEvent then only draws. InitTablet copies the tablet's data, prepares its
 * picture and runs ScreenLayout, which scales the desktop to fit its label. SelectScreen reuses
 * those scaled rectangles, so a layout has to exist before a choice can be framed. The pen records
 * are shared with other code and are touched under CGlobalData::XMLMutex. A choice goes into the
 * records in memory, and SaveAction then tells listeners about it.
 */
#include "guide/PreferencesMapping.h"

#include "platform/LogCategories.h"
#include "ui_PreferencesMapping.h"

#include "guide/CTablet.h"
#include "guide/GlobalData.h"
#include "platform/Displays.h"
#include "platform/Workspace.h"
#include "resources/ArtResources.h"

#include <QDebug>
#include <QMutexLocker>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cstring>

namespace quill::guide {

PreferencesMapping::PreferencesMapping(QWidget *parent) : QWidget(parent), ui(new Ui::GuidePreferencesMapping)
{
    ui->setupUi(this);
    // The struct has no initial values of its own; zeroing it leaves ConfigName empty and the
    // sizes 0 until InitTablet.
    std::memset(&m_Attributes, 0, sizeof m_Attributes);
}

PreferencesMapping::~PreferencesMapping()
{
    delete ui;
}

// Display numbers start at 1 and the array at 0; numbers outside 1 to 9 give a null rectangle.
QRect PreferencesMapping::ScaledScreen(int display) const
{
    return display >= 1 && display <= 9 ? m_ScaledScreens[display - 1] : QRect();
}

// Must run before the object is deleted, because ScreenLayout and UpdateScreenXML follow
// m_pTablet. The comparison keeps the current tablet when a different one goes away.
void PreferencesMapping::ForgetTablet(CTablet *tablet)
{
    if (m_pTablet == tablet)
        m_pTablet = nullptr;
}

// With keepArea the drawn active area stays as it was, while the tablet picture and the desktop
// are worked out again. A null tablet or one without devices changes nothing on the page.
void PreferencesMapping::InitTablet(CTablet *tablet, bool keepArea)
{
    if (!tablet)
        return;
    int orientation = 0;
    {
        // Everything needed from the record is copied inside this block. The lock ends before
        // ScreenLayout, which takes the same mutex itself.
        QMutexLocker locker(&CGlobalData::XMLMutex);
        if (tablet->m_DeviceList.isEmpty())
            return;
        m_pTablet = tablet;
        const tagTablet_XMLData *record = tablet->GetTabletXMLData();
        if (!record)
            return;
        m_Attributes = tablet->m_Attributes;
        orientation = record->Orientation;
        // There are six picture rectangles, so an orientation outside 0 to 5 falls back to the
        // first.
        const int picture = orientation >= 0 && orientation < 6 ? orientation : 0;
        const tagPictureRect &p = record->Pictures[picture];
        m_PictureArea = QRect(p.X, p.Y, p.W, p.H);
        m_ActiveArea = QRect(record->TX, record->TY, record->TW, record->TH);
    }
    qCDebug(lcGuide) << m_Attributes.ConfigName;
    QPixmap model(QStringLiteral(":/image/Res/%1.png").arg(QString::fromLatin1(m_Attributes.ConfigName)));
    if (!model.isNull()) {
        // The low two bits count quarter turns: orientation 1 turns the drawing by 90 degrees and
        // 3 by 270. Scaling comes after the turn, so the turned shape is what has to fit the
        // label.
        model = model.transformed(QTransform().rotate(90.0 * (orientation & 3)), Qt::SmoothTransformation);
        model = model.scaled(ui->label_bgtablet->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    m_TabletPicture = model;
    // No place stored for the active area (the factory settings store none):
    // the surface of the drawing as the page shows it.
    if ((m_PictureArea.width() <= 0 || m_PictureArea.height() <= 0) && !model.isNull())
        m_PictureArea = SurfaceRect(SurfaceInPicture(QString::fromLatin1(m_Attributes.ConfigName), orientation & 3),
                                    CentredIn(model.size(), ui->label_bgtablet->geometry()));
    // A quarter turn swaps the sides: a device of 200 by 100 is treated as 100 by 200, in line
    // with the turned drawing.
    const bool turned = orientation == 1 || orientation == 3;
    m_FullTabletArea = turned ? QRect(0, 0, m_Attributes.Height, m_Attributes.Width)
                              : QRect(0, 0, m_Attributes.Width, m_Attributes.Height);
    for (int i = 0; i < kScreenEntries; ++i)
        m_Screens[i] = CGlobalData::ScreenArray[i];
    m_ScreenNum = CGlobalData::ScreenNum;
    ScreenLayout();
    if (!keepArea) {
        const int fw = m_FullTabletArea.width();
        const int fh = m_FullTabletArea.height();
        // A device without a size has no active area to draw.
        if (fw > 0 && fh > 0)
            m_DrawnActiveArea = QRect(m_PictureArea.left() + m_ActiveArea.x() * m_PictureArea.width() / fw,
                                      m_PictureArea.top() + m_ActiveArea.y() * m_PictureArea.height() / fh,
                                      m_ActiveArea.width() * m_PictureArea.width() / fw,
                                      m_ActiveArea.height() * m_PictureArea.height() / fh);
        else
            m_DrawnActiveArea = QRect();
        update();
    }
}

// Recomputes the desktop drawing from m_Screens, so InitTablet has to fill that array first. It
// also completes the mapped area in the tablet's record where none is stored.
void PreferencesMapping::ScreenLayout()
{
    m_DesktopPictures.clear();
    platform::DisplayInfo displays[10];
    // The reported number is capped at the array's size before it is used as a loop bound.
    const int online = std::min(platform::displays().onlineDisplays(displays, 10), 10);
    for (int i = 0; i < online; ++i)
        m_DesktopPictures << QPixmap(platform::workspace().desktopPicture(displays[i].id));

    for (QRect &r : m_ScaledScreens)
        r = QRect();
    m_ScaledDesktop = QRect();
    m_Scale = 0;
    const QRect all = m_Screens[0];
    const QRect target = ui->lab_screen->geometry();
    const float uw = float(all.width());
    const float uh = float(all.height());
    // No display, or an empty one: nothing of the desktop is drawn.
    if (uw <= 0 || uh <= 0 || target.width() <= 0 || target.height() <= 0)
        return;
    // The larger ratio is the one that makes both sides fit. A desktop of 3840 by 1080 in a label
    // of 400 by 300 gives 9.6 and 3.6; dividing by 9.6 gives 400 by 112.5, centred with about 93
    // pixels above it.
    m_Scale = std::max(uw / float(target.width()), uh / float(target.height()));
    const float sw = uw / m_Scale;
    const float sh = uh / m_Scale;
    const int left = int((float(target.width()) - sw) * 0.5f + float(target.left()));
    const int top = int((float(target.height()) - sh) * 0.5f + float(target.top()));
    // QRect's corner points are inclusive, hence the -1: a width of 400 from left 0 ends at 399.
    m_ScaledDesktop = QRect(QPoint(left, top), QPoint(int(float(left) + sw - 1), int(float(top) + sh - 1)));
    for (int i = 1; i <= m_ScreenNum && i <= 9; ++i) {
        // The desktop's own origin is subtracted because a display left of or above the main one
        // has negative coordinates. In the example above, a display starting at 1920 lands 200
        // pixels into the drawing.
        const QRect &d = m_Screens[i];
        m_ScaledScreens[i - 1] = QRect(int(float(d.left() - all.left()) * sw / uw + float(left)),
                                       int(float(d.top() - all.top()) * sh / uh + float(top)),
                                       int(float(d.width()) * sw / uw), int(float(d.height()) * sh / uh));
    }

    {
        QMutexLocker locker(&CGlobalData::XMLMutex);
        tagTablet_XMLData *record = m_pTablet ? m_pTablet->GetTabletXMLData() : nullptr;
        if (record) {
            // An index outside the array falls back to 0, the whole desktop.
            const int index = record->ScreenIndex >= 0 && record->ScreenIndex < kScreenEntries ? record->ScreenIndex : 0;
            const QRect screen = CGlobalData::ScreenArray[index];
            // Zero width and height mean that no area is stored yet, so the full chosen screen is
            // taken. This changes the record in memory; no save is requested here.
            if (record->SW == 0 && record->SH == 0) {
                record->SX = int16_t(screen.left());
                record->SY = int16_t(screen.top());
                record->SW = int16_t(screen.width());
                record->SH = int16_t(screen.height());
            }
            // An area stored for a larger display is cut to the present one's size; its origin is
            // left as stored.
            if (record->SW > screen.width())
                record->SW = int16_t(screen.width());
            if (record->SH > screen.height())
                record->SH = int16_t(screen.height());
            m_MappedArea = QRect(record->SX, record->SY, record->SW, record->SH);
        }
    }
    const int scaledW = m_ScaledDesktop.width();
    const int scaledH = m_ScaledDesktop.height();
    // The early return above guarantees that the desktop's width and height are not zero in these
    // divisions.
    m_DrawnMappedArea = QRect(m_ScaledDesktop.left() + (m_MappedArea.left() - all.left()) * scaledW / all.width(),
                              m_ScaledDesktop.top() + (m_MappedArea.top() - all.top()) * scaledH / all.height(),
                              m_MappedArea.width() * scaledW / all.width(), m_MappedArea.height() * scaledH / all.height());
    update();
}

// Id 0 selects the whole desktop and 1 to n a single display; other ids are ignored. The display
// list is read again first, so the records receive current coordinates.
void PreferencesMapping::SelectScreen(int id)
{
    const int count = CGlobalData::ScreenNum;
    if (id < 0 || id > count || id >= kScreenEntries)
        return;
    m_SelectedScreen = id;
    for (int i = 0; i < kScreenEntries; ++i)
        m_Screens[i] = CGlobalData::ScreenArray[i];
    m_ScreenNum = count;
    const QRect drawn = id == 0 ? m_ScaledDesktop : m_ScaledScreens[id - 1];
    // One pixel is taken off each side, so the frame does not cover the outline that paintEvent
    // draws around the display.
    m_DrawnMappedArea = drawn.isNull() ? QRect() : drawn.adjusted(1, 1, -1, -1);
    m_MappedArea = m_Screens[id];
    UpdateScreenXML(m_Screens[id], 0);
    update();
}

// Writes the rectangle to the current tablet and to the others in TabletArray, so they all map to
// the same area. Without a current record nothing is written and no signal is sent.
void PreferencesMapping::UpdateScreenXML(QRect rect, int)
{
    {
        QMutexLocker locker(&CGlobalData::XMLMutex);
        tagTablet_XMLData *own = m_pTablet ? m_pTablet->GetTabletXMLData() : nullptr;
        if (!own)
            return;
        auto write = [&rect](tagTablet_XMLData *t) {
            t->SX = int16_t(rect.left());
            t->SY = int16_t(rect.top());
            // QRect::right() is left + width - 1, so the 1 is added back: 0 to 1919 is stored as
            // 1920.
            t->SW = int16_t(rect.right() - rect.left() + 1);
            t->SH = int16_t(rect.bottom() - rect.top() + 1);
        };
        write(own);
        for (CTablet *other : CGlobalData::TabletArray) {
            if (!other || other == m_pTablet)
                continue;
            if (tagTablet_XMLData *t = other->GetTabletXMLData())
                write(t);
        }
    }
    // Emitted after the lock is released, so that a directly connected slot can take XMLMutex
    // itself.
    emit SaveAction();
}

void PreferencesMapping::UpdateUI()
{
    update();
}

// Later layers cover earlier ones: background, tablet, active area, displays and finally the
// mapped area, which has to lie above the desktop pictures.
void PreferencesMapping::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(ui->groupBox_mapping->geometry(), QPixmap(QStringLiteral(":/image/Res/screen_bg.png")));
    if (!m_TabletPicture.isNull()) {
        const QRect label = ui->label_bgtablet->geometry();
        // Keeping the proportions usually leaves the picture smaller than its label on one side,
        // so the spare space is split evenly.
        painter.drawPixmap(label.left() + (label.width() - m_TabletPicture.width()) / 2,
                           label.top() + (label.height() - m_TabletPicture.height()) / 2, m_TabletPicture);
    }
    if (m_DrawnActiveArea.isValid())
        painter.drawPixmap(m_DrawnActiveArea, QPixmap(QStringLiteral(":/image/Res/tabletArea.png")));
    QPen pen(QColor(188, 187, 183, 255), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    // The fill colour has alpha 0, so drawRect adds only an outline and leaves the desktop picture
    // visible.
    painter.setBrush(QColor(61, 61, 61, 0));
    for (int i = 0; i < m_ScreenNum && i < 9; ++i) {
        const QRect r = m_ScaledScreens[i];
        if (!r.isValid())
            continue;
        // The two arrays are filled from separate display queries, so there may be fewer pictures
        // than screens.
        if (i < m_DesktopPictures.size() && !m_DesktopPictures[i].isNull())
            painter.drawPixmap(r.topLeft(),
                               m_DesktopPictures[i].scaled(r.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        painter.drawRect(r);
    }
    if (m_DrawnMappedArea.isValid())
        painter.drawPixmap(m_DrawnMappedArea, QPixmap(QStringLiteral(":/image/Res/screenArea.png")));
}

} // namespace quill::guide
