/*
 * Shows how a tablet's surface maps to the desktop and lets the user change it. InitTablet takes a
 * device, copies its attributes and keeps a pointer to its record, then InitScreenUI and
 * UpdateScreenUI rebuild the lists and fit the stored area to the current screens. The two
 * activated handlers turn a list choice into a mapped area or a work area, and WriteScreenArea and
 * WriteWorkArea put it in the record, send it to the driver and save it. Real areas and their
 * drawn counterparts are kept side by side and must change together, because paintEvent uses only
 * the drawn ones.
 */
#include "agent/pages/display/PreferencesMapping.h"
#include "platform/LogCategories.h"
#include "ui_PreferencesMapping.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/pages/display/MappingGeometry.h"
#include "resources/ArtResources.h"
#include "agent/pages/display/ScreenSettingDialog.h"
#include "agent/pages/display/ScreenTables.h"
#include "agent/pages/display/WorkareaSettingDlg.h"
#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"
#include "agent/widgets/LanguageText.h"

#include <QDebug>
#include <QFileInfo>
#include <QListView>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTransform>

#include <algorithm>
#include <cstring>

namespace quill {

namespace {

// Carries every driver command of the page.
devicelink::MacDriverHandleClass handle;

constexpr int kPenSetsArea = 9;          // the driver's mouse command: the pen sets the work area
constexpr int16_t kTypeTwelve = 0x12;    // tablet types whose picture is the "12" one
constexpr int16_t kTypeTwentyOne = 0x15;
constexpr int16_t kTypeMulti = 0x80;     // a dongle: its first tablet decides

QString choiceText(const char *key, const char *english)
{
    return languageText(QString::fromLatin1(key), QString::fromLatin1(english));
}

// Both special types end in the same file: for a name "X", 0x15 gives X_mapping12.png directly,
// and 0x12 printed in base 16 also gives X_mapping12.png. Other types get X_mapping.png.
QString picturePathFor(const char *configName, int type)
{
    // The length is capped at 56 bytes, so a name that fills its field without a terminating zero
    // is not read past that point.
    const QString name = QString::fromLatin1(configName, int(strnlen(configName, 56)));
    if (type == kTypeTwentyOne)
        return QStringLiteral(":/image/Res/%1_mapping12.png").arg(name);
    if (type == kTypeTwelve)
        return QStringLiteral(":/image/Res/%1_mapping%2.png").arg(name).arg(kTypeTwelve, 0, 16);
    return QStringLiteral(":/image/Res/%1_mapping.png").arg(name);
}

} // namespace

PreferencesMapping::PreferencesMapping(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PreferencesMapping)
{
    // setupUi also connects slots by name, which is how on_comb_screen_activated and
    // on_comb_tablet_activated get their signals. Renaming a combo box or its slot breaks that
    // link without a compile error.
    ui->setupUi(this);
    auto *delegate = new QStyledItemDelegate(this);
    for (QComboBox *combo : {ui->comb_screen, ui->comb_tablet}) {
        combo->setView(new QListView(combo));
        combo->setItemDelegate(delegate);
    }
    LoadScreenPictures();
}

PreferencesMapping::~PreferencesMapping()
{
    delete ui;
}

// m_device is a QPointer and turns null when the device is destroyed, so asking it first keeps a
// stale m_record from being handed out. Callers fetch the record anew rather than hold it across a
// dialog.
tagTablet_XMLData *PreferencesMapping::record() const
{
    return m_device ? m_record : nullptr;
}

// Keeps the low 16 bits as an unsigned number, so an id with its top bit set does not come out
// negative. It reads the copied attributes and therefore still answers after the device has left.
int PreferencesMapping::productId() const
{
    return uint16_t(m_attributes.vend_pid);
}

// Entry i takes path i - 1, and an entry without an existing file falls back to the first picture.
// With two valid paths, entries 1 and 2 get their own and 3 to 10 repeat the first.
void PreferencesMapping::LoadScreenPictures()
{
    const QStringList paths = handle.GetAllScreenImagePath();
    qCDebug(lcAgent) << "imagePath:" << paths;
    const QPixmap first = paths.isEmpty() ? QPixmap() : QPixmap(paths.first());
    for (int i = 1; i < 11; ++i) {
        // No desktop picture (the usual case here) leaves the entry empty and
        // the screen drawn as a plain fill.
        const QString path = i <= paths.size() ? paths.at(i - 1) : QString();
        m_screenPictures[i] = !path.isEmpty() && QFileInfo::exists(path) ? QPixmap(path) : first;
    }
}

void PreferencesMapping::InitTablet(CTablet *device, bool reset)
{
    // A device without units or without a record changes nothing: the page goes on showing the one
    // it had.
    if (!device || device->m_DeviceList.isEmpty() || !device->GetTabletXMLData())
        return;
    if (m_device && m_device != device)
        disconnect(m_device, &CTablet::Leaving, this, nullptr);
    // InitTablet may run again for the same device; the unique connection keeps LetGoOfDevice from
    // being called several times for one departure.
    connect(device, &CTablet::Leaving, this, &PreferencesMapping::LetGoOfDevice, Qt::UniqueConnection);
    m_device = device;
    m_record = device->GetTabletXMLData();
    m_attributes = device->m_DeviceAttributes;

    int type = m_attributes.TabletType;
    if (type == kTypeMulti) {
        // The first unit of type 0x15 or 0x12 sets the picture type. Null units are skipped, and
        // with no match the type stays 0x80, which selects the plain picture.
        for (const tagDeviceInfo *unit : device->m_DeviceList) {
            if (unit && (unit->DevType == kTypeTwentyOne || unit->DevType == kTypeTwelve)) {
                type = unit->DevType;
                break;
            }
        }
    }
    m_picturePath = picturePathFor(m_attributes.ConfigName, type);

    tagTabletConfig config;
    config = readMapping(*m_record).config;
    // The orientation is both an index into PictureRect and a count of quarter turns, so it is
    // held to 0..3 before either use.
    const int orientation = std::clamp<int>(config.Orientation, 0, 3);
    const QPixmap picture(m_picturePath);
    if (picture.isNull())
        qWarning("PreferencesMapping: no tablet picture %s", qPrintable(m_picturePath));
    // The picture is turned before it is scaled, so that the turned shape is what gets fitted into
    // the label.
    m_tabletPicture = picture.isNull()
                          ? QPixmap()
                          : picture.transformed(QTransform().rotate(orientation * 90.0))
                                .scaled(ui->label_bgtablet->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);

    int W = m_attributes.Width, H = m_attributes.Height;
    // A quarter or three-quarter turn exchanges the sides: a 400 x 300 surface becomes 300 x 400.
    // The work area and the ratio are worked out against these turned sizes.
    if (orientation == 1 || orientation == 3)
        std::swap(W, H);
    m_tabletRect = QRect(0, 0, W, H);
    const tagPictureRect &p = config.PictureRect[orientation];
    if (p.W > 0 && p.H > 0) {
        // QRect's two-point constructor includes both corners, hence the - 1: X = 10 and W = 200
        // give a right edge of 209 and a width of 200.
        m_pictureArea = QRect(QPoint(p.X, p.Y), QPoint(p.X + p.W - 1, p.Y + p.H - 1));
    } else {
        // No place stored for the active area: the surface of the drawn
        // picture, without its bezel and keys.
        const QRect box = ui->label_bgtablet->geometry();
        m_pictureArea = m_tabletPicture.isNull()
                            ? box
                            : SurfaceRect(SurfaceInPicture(m_picturePath, orientation),
                                          CentredIn(m_tabletPicture.size(), box));
    }
    m_workArea = QRectF(config.TX, config.TY, config.TW, config.TH);

    // m_screenCount still holds the count from the previous list here, since InitScreenUI only
    // refreshes it afterwards.
    if (handle.GetAllScreenImagePath().size() > m_screenCount)
        LoadScreenPictures();
    InitScreenUI();

    if (reset) {
        ResetAllSet();
    } else {
        // This must follow InitScreenUI: the choice is found by comparing the work area with the
        // screen ratio, which depends on the mapped area set there.
        m_tabletChoice = GetCurTabeletSettingIndex();
        {
            const QSignalBlocker blocker(ui->comb_tablet);
            ui->comb_tablet->setCurrentIndex(m_tabletChoice);
        }
        m_drawnWorkArea = DrawnWorkAreaNow();
        update();
    }
    // The record is read again because InitScreenUI and ResetAllSet may have changed it, so the
    // driver gets the mapping as it now stands.
    if (tagTablet_XMLData *r = record()) {
        tagTabletConfig config = readMapping(*r).config;
        handle.SetConfigFileInformation(&config, productId());
    }
}

void PreferencesMapping::InitScreenUI()
{
    {
        const QSignalBlocker blocker(ui->comb_tablet);
        ui->comb_tablet->clear();
        ui->comb_tablet->addItem(choiceText("PreferMapping.Screen1", "Full Tablet Area"));
        ui->comb_tablet->addItem(choiceText("PreferMapping.Screen2", "Define Portion"));
        ui->comb_tablet->addItem(choiceText("PreferMapping.Screen3", "Screen Ration"));
    }
    for (int k = 0; k < kDisplayEntries; ++k)
        m_screenRects[k] = CGlobalData::ScreenArray[k];
    // The count bounds the loops over the per-screen arrays, so it is clamped before any of them
    // runs.
    m_screenCount = std::clamp(CGlobalData::ScreenNum, 0, kMaxScreens);
    for (int k = 1; k <= m_screenCount; ++k) {
        qCDebug(lcAgent) << "InitScreenUI222:" << k << m_screenRects[k];
        if (m_screenRects[k].width() > 5000)
            qCDebug(lcAgent) << "InitScreen" << k;
    }
    {
        const QSignalBlocker blocker(ui->comb_screen);
        ui->comb_screen->clear();
        // The list order is a contract with on_comb_screen_activated: 0 is the whole desktop, 1 to
        // n the displays, n + 1 the portion. With two displays, index 3 opens the portion editor.
        ui->comb_screen->addItem(choiceText("PreferMapping.Display1", "All Displays"));
        const QString display = choiceText("PreferMapping.Display2", "Display");
        for (int k = 1; k <= m_screenCount; ++k) {
            const QRect &r = m_screenRects[k];
            ui->comb_screen->addItem(QStringLiteral("%1%2(%3,%4,%5,%6)")
                                         .arg(display)
                                         .arg(k)
                                         .arg(r.left())
                                         .arg(r.top())
                                         .arg(r.width())
                                         .arg(r.height()));
        }
        ui->comb_screen->addItem(choiceText("PreferMapping.Display3", "Portion"));
    }
    UpdateScreenUI();
}

// Fits the desktop into the preview, then brings the stored mapping in line with the current
// screens. This is more than a redraw: with a record present it updates the record and, for a
// whole desktop or single display, also sends and saves it.
void PreferencesMapping::UpdateScreenUI()
{
    const QRect D = m_screenRects[0];
    const DesktopFit fit = FitDesktop(D, ui->lab_screen->geometry());
    m_scale = fit.scale;
    m_drawnOffset[0] = fit.left;
    m_drawnOffset[1] = fit.top;
    m_drawnDesktop = fit.drawn;
    // Rectangles are emptied first, so a display that has gone leaves no old outline behind.
    for (auto &r : m_drawnScreens)
        r = QRect();
    for (int k = 1; k <= m_screenCount; ++k)
        m_drawnScreens[k - 1] = DrawnRect(m_screenRects[k], D, fit);

    // Without a record the whole desktop is shown as mapped, and nothing is written or sent.
    tagTablet_XMLData *r = record();
    if (!r) {
        m_mappedArea = D;
        m_drawnMappedArea = m_drawnDesktop;
        const QSignalBlocker blocker(ui->comb_screen);
        ui->comb_screen->setCurrentIndex(0);
        update();
        return;
    }
    int kind;
    QRect area;
    // The callback both reads the stored kind and area out and writes the fitted area back; the
    // code below relies on the two captured values.
    changeMapping(*r, [&](tagTabletConfig &c, bool &) {
        kind = c.ScreenId;
        area = FitStoredArea(kind, QRect(c.SX, c.SY, c.SW, c.SH), CGlobalData::ScreenArray,
                             std::min(CGlobalData::ScreenNum, kMaxScreens));
        c.SX = int16_t(area.x());
        c.SY = int16_t(area.y());
        c.SW = int16_t(area.width());
        c.SH = int16_t(area.height());
    });
    m_mappedArea = QRect(QPoint(area.x(), area.y()), QPoint(area.x() + area.width() - 1, area.y() + area.height() - 1));
    m_drawnMappedArea = DrawnAreaInt(area.x(), area.y(), area.width(), area.height(), D, m_drawnDesktop);

    const int m = ChooseScreenIndex(kind, m_mappedArea, m_screenRects, m_screenCount, m_drawnMappedArea);
    {
        const QSignalBlocker blocker(ui->comb_screen);
        ui->comb_screen->setCurrentIndex(m);
    }
    // The handler replaces the area with the display's full rectangle and writes it. The portion
    // entry is left out, because activating it would open its editor during a mere refresh.
    if (m <= m_screenCount)
        on_comb_screen_activated(m);
    m_screenChoice = int16_t(ui->comb_screen->currentIndex());
    if (tagTablet_XMLData *now = record())
        changeMapping(*now, [this](tagTabletConfig &c, bool &) { c.ScreenId = m_screenChoice; });
    qCDebug(lcAgent) << "UpdateScreenUI" << m_drawnDesktop << " index:" << m;
    if (m_mappedArea.width() > D.width() || m_mappedArea.height() > D.height()) {
        on_comb_screen_activated(0);
        m_screenChoice = 0;
        if (tagTablet_XMLData *now = record())
            changeMapping(*now, [](tagTabletConfig &c, bool &) { c.ScreenId = 0; });
    }
    update();
}

QRectF PreferencesMapping::ScreenRatioNow() const
{
    return ScreenRatioArea(m_tabletRect.width(), m_tabletRect.height(), m_mappedArea.width(), m_mappedArea.height());
}

QRect PreferencesMapping::DrawnWorkAreaNow() const
{
    return DrawnWorkArea(m_workArea, m_pictureArea, m_tabletRect.width(), m_tabletRect.height());
}

int PreferencesMapping::GetCurTabeletSettingIndex() const
{
    return TabletSettingIndex(m_workArea, m_tabletRect.width(), m_tabletRect.height(), ScreenRatioNow());
}

// Setting a combo box's index from code does not emit activated, so the handler is called by hand.
// The last index therefore opens the portion editor, and an index out of range is ignored.
void PreferencesMapping::SetComboxScreenSelect(int k)
{
    if (k < 0 || k >= ui->comb_screen->count())
        return;
    ui->comb_screen->setCurrentIndex(k);
    on_comb_screen_activated(k);
}

// The tablet side goes last: if the ratio was selected, the screen handler first recomputes it,
// and the full tablet area then replaces that result.
void PreferencesMapping::ResetAllSet()
{
    if (ui->comb_screen->count() > 0) {
        ui->comb_screen->setCurrentIndex(0);
        on_comb_screen_activated(0);
    }
    ui->comb_tablet->setCurrentIndex(0);
    on_comb_tablet_activated(0);
}

void PreferencesMapping::UpdateUI()
{
    update();
}

// Changes the record first and sends the driver the resulting config, so both hold the same
// values. The callers must have set m_screenChoice and m_mappedArea beforehand; without a record
// nothing happens.
void PreferencesMapping::WriteScreenArea()
{
    tagTablet_XMLData *r = record();
    if (!r)
        return;
    tagTabletConfig config = changeMapping(*r, [this](tagTabletConfig &c, bool &) {
                                 c.ScreenId = m_screenChoice;
                                 c.SX = int16_t(m_mappedArea.left());
                                 c.SY = int16_t(m_mappedArea.top());
                                 c.SW = int16_t(m_mappedArea.width());
                                 c.SH = int16_t(m_mappedArea.height());
                             }).config;
    handle.SetChangeScreenArea(&config, productId(), config.ScreenId);
    m_device->SavePreferencesConfig();
}

// The tablet-side twin of WriteScreenArea. After a device has left during a dialog, record() is
// null and the call does nothing.
void PreferencesMapping::WriteWorkArea()
{
    tagTablet_XMLData *r = record();
    if (!r)
        return;
    tagTabletConfig config = changeMapping(*r, [this](tagTabletConfig &c, bool &) {
                                 c.TX = float(m_workArea.x());
                                 c.TY = float(m_workArea.y());
                                 c.TW = float(m_workArea.width());
                                 c.TH = float(m_workArea.height());
                             }).config;
    handle.SetChangeTabletWorkArea(&config, productId());
    m_device->SavePreferencesConfig();
}

void PreferencesMapping::on_comb_screen_activated(int k)
{
    qCDebug(lcAgent) << "on_comb_screen_activated" << ui->comb_screen->currentIndex() << k << m_screenCount;
    if (k < 0)
        return;
    if (k <= m_screenCount) {
        m_screenChoice = int16_t(k);
        const QRect drawn = k == 0 ? m_drawnDesktop : m_drawnScreens[k - 1];
        // The mapped area is drawn one pixel inside the screen on each side: a drawn screen of 100
        // x 60 gives 98 x 58. Only the drawing shrinks; m_mappedArea keeps the full rectangle.
        m_drawnMappedArea = drawn.adjusted(1, 1, -1, -1);
        m_mappedArea = m_screenRects[k];
        WriteScreenArea();
        update();
    } else if (k == m_screenCount + 1) {
        auto *dialog = new ScreenSettingDialog(parentWidget());
        int n = m_screenCount;
        dialog->InitUI(m_screenRects, n, m_mappedArea, m_screenPictures);
        // exec runs its own event loop, so the device can leave meanwhile. The signal then closes
        // the dialog, which counts as a rejection.
        connect(this, &PreferencesMapping::PenTabletChange, dialog, &QWidget::close);
        dialog->ShowDialogInCenter();
        emit editorOpened(dialog);
        const int result = dialog->exec();
        const QRect chosen = dialog->GetScreenRect();
        delete dialog;
        if (result != QDialog::Accepted) {
            // Nothing was chosen: nothing is written or sent.
            const QSignalBlocker blocker(ui->comb_screen);
            // m_screenChoice is not touched until the dialog is accepted, so it still names the
            // entry to go back to.
            ui->comb_screen->setCurrentIndex(m_screenChoice);
            return;
        }
        m_mappedArea = chosen;
        qCDebug(lcAgent) << "ScreenSettingDialog" << chosen;
        const DesktopFit fit = FitDesktop(m_screenRects[0], ui->lab_screen->geometry());
        m_drawnMappedArea = DrawnRect(chosen, m_screenRects[0], fit);
        m_screenChoice = int16_t(k);
        WriteScreenArea();
        update();
    } else {
        return;
    }
    // The ratio follows the mapped area's proportions, so a new screen choice makes the work area
    // out of date. A cancelled portion has returned earlier and leaves it alone.
    if (ui->comb_tablet->currentIndex() == 2)
        on_comb_tablet_activated(2);
}

void PreferencesMapping::on_comb_tablet_activated(int t)
{
    const int W = m_tabletRect.width(), H = m_tabletRect.height();
    if (t == 0) {
        m_drawnWorkArea = m_pictureArea;
        m_workArea = QRectF(0, 0, W, H);
        WriteWorkArea();
        m_tabletChoice = 0;
    } else if (t == 1) {
        // Taken before the dialog runs, because InitTablet may replace m_attributes meanwhile; the
        // closing driver command must go to the device the editor was opened for.
        const int pid = productId();
        int16_t orientation = 0;
        if (tagTablet_XMLData *r = record())
            orientation = r->TabletConfig.Orientation;
        auto *dialog = new WorkareaSettingDlg(parentWidget());
        dialog->InitUI(m_device, m_tabletRect, m_workArea, m_pictureArea, m_picturePath, orientation);
        connect(this, &PreferencesMapping::PenTabletChange, dialog, &QWidget::close);
        dialog->ShowDialogInCenter();
        emit editorOpened(dialog);
        const int result = dialog->exec();
        const QRectF chosen = dialog->GetWorkRect();
        delete dialog;
        if (result == QDialog::Accepted) {
            m_workArea = chosen;
            qCDebug(lcAgent) << "WorkareaSettingDlg" << chosen;
            m_drawnWorkArea = DrawnWorkAreaNow();
            update();
            WriteWorkArea();
            m_tabletChoice = 1;
        } else {
            // The combo box already shows the portion entry the user picked, so a cancel puts back
            // the last choice that took effect, without signals.
            const QSignalBlocker blocker(ui->comb_tablet);
            ui->comb_tablet->setCurrentIndex(m_tabletChoice);
        }
        // Whatever became of the dialog, and of its device, the driver
        // leaves the mode in which the pen sets the area.
        handle.sendMouseEvent(kPenSetsArea, false, pid);
    } else if (t == 2) {
        // Computed from the mapped area as it is now, which is why the screen handler calls this
        // branch again after each change it completes.
        m_workArea = ScreenRatioNow();
        m_drawnWorkArea = DrawnWorkAreaNow();
        update();
        WriteWorkArea();
        m_tabletChoice = 2;
    }
    update();
}

// Closes whichever editor is open, since each one connects its close slot to this signal.
void PreferencesMapping::OnHideDialog()
{
    emit PenTabletChange();
}

void PreferencesMapping::LetGoOfDevice()
{
    if (m_device)
        disconnect(m_device, &CTablet::Leaving, this, nullptr);
    // Both pointers are cleared before the signal goes out, so a handler that resumes once its
    // dialog closes finds no record and writes nothing.
    m_device = nullptr;
    m_record = nullptr;
    emit PenTabletChange();
}

// Painting order matters: each overlay covers the picture below it, and the two yellow frames come
// last so that neither pictures nor overlays hide them.
void PreferencesMapping::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(ui->groupBox_mapping->geometry(), QPixmap(QStringLiteral(":/image/Res/screen_bg.png")));
    if (!m_tabletPicture.isNull())
        painter.drawPixmap(CentredIn(m_tabletPicture.size(), ui->label_bgtablet->geometry()).topLeft(), m_tabletPicture);
    painter.drawPixmap(m_drawnWorkArea, QPixmap(QStringLiteral(":/image/Res/tabletArea.png")));
    painter.setPen(QPen(QColor(188, 187, 183), 1));
    painter.setBrush(Qt::NoBrush);
    for (int k = 1; k <= m_screenCount; ++k) {
        const QRect &r = m_drawnScreens[k - 1];
        if (m_screenPictures[k].isNull())
            painter.fillRect(r, QColor(61, 61, 61));
        else
            painter.drawPixmap(r, m_screenPictures[k].scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        painter.drawRect(r);
    }
    painter.drawPixmap(m_drawnMappedArea, QPixmap(QStringLiteral(":/image/Res/screenArea.png")));
    painter.setPen(QPen(QColor(255, 195, 15), 2));
    painter.drawRect(m_drawnMappedArea);
    painter.drawRect(m_drawnWorkArea);
}

} // namespace quill
