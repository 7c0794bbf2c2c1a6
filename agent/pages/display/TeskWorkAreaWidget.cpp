/*
 * Shows an area as a framed window with a button bar above it and lets the user drag or resize
 * that area in custom mode. m_area, in global pixels, is the master value: ResizeWidget derives
 * the window, buttons and fonts from it, and paintEvent draws from its size. Hovering records
 * which edges are near, a press turns that into a move or a resize, and each mouse move then
 * updates m_area. The buttons change nothing on screen themselves but report through ButtonSignal.
 * SetInCustomResizeMode belongs before SetWorkArea, which picks its tip by the mode and screen
 * index set there.
 */
#include "agent/pages/display/TeskWorkAreaWidget.h"
#include "agent/widgets/TranslucentWindow.h"

#include "agent/pages/display/VirtualArea.h"
#include "agent/store/GlobalData.h"
#include "agent/widgets/ChangeScreenNameTips.h"
#include "agent/widgets/LanguageText.h"
#include "ui_TeskWorkAreaWidget.h"

#include <QFontMetrics>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace quill {

namespace {

QPoint rounded(const QPointF &p)
{
    return p.toPoint();
}

} // namespace

TeskWorkAreaWidget::TeskWorkAreaWidget(int deviceSlot, QWidget *parent)
    : QWidget(parent), ui(new Ui::TeskWorkAreaWidget), m_deviceSlot(deviceSlot)
{
    ui->setupUi(this);
    m_nameTip = new ChangeScreenNameTips(this);
    m_customTip = new ChangeScreenNameTips(this);
    m_customTip->SetCustomStyle(QStringLiteral(
        "text-align:center;font-size:60px;font-weight:bold;color:rgba(202,30,30,1);background:transparent;"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Hover events arrive without a pressed button; event() needs them to know the near edges
    // before a press.
    setAttribute(Qt::WA_Hover);
    useTranslucencyCutToPaint(this);
    setAttribute(Qt::WA_DeleteOnClose);
    InitLanguageUI();
    ui->TeskWorkAreaSwithDisplay->show();
    ui->TeskWorkAreaCloseBtn->show();
    ui->TeskWorkAreaCancelButton->hide();
    ui->TeskWorkAreaSaveButton->hide();
}

TeskWorkAreaWidget::~TeskWorkAreaWidget()
{
    delete ui;
}

void TeskWorkAreaWidget::InitLanguageUI()
{
    ui->TeskWorkAreaSwithDisplay->setText(languageText(QStringLiteral("Actions.402")));
    ui->TeskWorkAreaCancelButton->setText(languageText(QStringLiteral("Common.cancel")));
    ui->TeskWorkAreaSaveButton->setText(languageText(QStringLiteral("Custom.*#Save")));
    m_customTipText = languageText(QStringLiteral("TeskWorkAreaWidget.Tip1"),
                                   QStringLiteral("Drag to reposition the Virtual Tablet. Resize at the corner."));
}

QPushButton *TeskWorkAreaWidget::button(int which) const
{
    switch (which) {
    case 1: return ui->TeskWorkAreaSwithDisplay;
    case 2: return ui->TeskWorkAreaCloseBtn;
    case 3: return ui->TeskWorkAreaCancelButton;
    case 4: return ui->TeskWorkAreaSaveButton;
    default: return nullptr;
    }
}

// Switch and Close are disabled but stay visible in custom mode, while Cancel and Save appear only
// there. The screen index selects the LogicScreenArray entry that later limits dragging.
void TeskWorkAreaWidget::SetInCustomResizeMode(bool custom, int screen)
{
    ui->TeskWorkAreaSwithDisplay->setEnabled(!custom);
    ui->TeskWorkAreaCloseBtn->setEnabled(!custom);
    ui->TeskWorkAreaCancelButton->setVisible(custom);
    ui->TeskWorkAreaSaveButton->setVisible(custom);
    m_inCustomResizeMode = custom;
    m_screenIndex = screen;
    // Custom editing lays the area over a picture of its screen where no
    // compositing manager runs; the picture is taken as the window is shown.
    if (custom)
        useDesktopBehindWhereNotComposited(this);
    update();
}

// Only stores the flag, so it shows at the next repaint. Custom mode paints before looking at it
// and so ignores it.
void TeskWorkAreaWidget::SetShowBlackLineForEveryScreen(bool all)
{
    m_allScreens = all;
}

void TeskWorkAreaWidget::SetBackColorStyle(short style, float opacity)
{
    m_borderColour = virtualarea::borderColour(style);
    m_fillColour = virtualarea::fillColour(style, opacity);
    const QString sheet = virtualarea::overlayStyleSheet(style, opacity);
    // The sheet applies to enabled buttons only, so in custom mode the disabled Switch and Close
    // lose the style's colours.
    ui->TeskWorkAreaSwithDisplay->setStyleSheet(QStringLiteral("QPushButton:enabled{") + sheet + QLatin1Char('}'));
    ui->TeskWorkAreaCloseBtn->setStyleSheet(QStringLiteral("QPushButton:enabled{") + sheet
                                            + virtualarea::closeImage(style) + QLatin1Char('}'));
    if (m_nameTip)
        m_nameTip->SetCustomStyle(sheet);
    update();
}

void TeskWorkAreaWidget::SetWorkArea(QRectF area, QString name, int x, int y)
{
    m_screenName = name;
    m_area = area;
    if (m_inCustomResizeMode) {
        // The clamp keeps an out-of-range screen index from reading outside the screen array.
        const int index = std::clamp(m_screenIndex, 0, kDisplayEntries - 1);
        if (m_customTip)
            m_customTip->ShowInfoForever(m_customTipText, x, y, CGlobalData::LogicScreenArray[index].width(), 300);
    } else if (m_nameTip) {
        m_nameTip->ShowInfoText(name, x, y);
    }
    ResizeWidget();
}

void TeskWorkAreaWidget::ResizeWidget()
{
    const double x = m_area.x(), y = m_area.y(), w = m_area.width(), h = m_area.height();
    // The window is the area plus its margins: an area at (100, 200) of 400 x 300 gives a window
    // at (93, 121) of 414 x 386. Mouse moves rely on the same offsets to get from m_area back to
    // the window.
    move(int(x - kSide), int(y - kTop));
    resize(int(w + 2 * kSide), int(h + kTop + kSide));

    // The switch button takes a quarter of the area's width, at most 400 pixels. The loop then
    // finds the largest bold size from 26 down to 7 at which its text is narrower than that, and 6
    // remains if none is.
    const int bw = std::min(int(w * 0.25), 400);
    QFont font = this->font();
    font.setBold(true);
    int n = 6;
    for (int size = 26; size >= 7; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(ui->TeskWorkAreaSwithDisplay->text()) < bw) {
            n = size;
            break;
        }
    }
    font.setPixelSize(n);
    ui->TeskWorkAreaSwithDisplay->setFont(font);
    ui->TeskWorkAreaSaveButton->setFont(font);
    ui->TeskWorkAreaCancelButton->setFont(font);

    // The button height follows the font: size 26 gives 59 pixels, size 6 gives 13. Subtracting it
    // from kBar lines the bottoms of all four buttons up at y 60.
    const int bh = std::min(int(n * 2.307), kBar);
    ui->TeskWorkAreaSwithDisplay->setGeometry(int(w * 0.5 - bw / 2), kBar - bh, bw, bh);
    ui->TeskWorkAreaCloseBtn->setGeometry(int(w * 0.5 + bw / 2 + 10), kBar - bh, bh, bh);
    // Save ends at x = w and Cancel stands to its left. With w = 800, bw = 200 and bh = 59, both
    // are 129 wide, Cancel at 531 and Save at 671.
    const int sb = (bw + bh) / 2;
    ui->TeskWorkAreaSaveButton->setGeometry(int(w - sb), kBar - bh, sb, bh);
    ui->TeskWorkAreaCancelButton->setGeometry(int(w - (bw + bh) - 10), kBar - bh, sb, bh);

    // The name has to fit left of the switch button, with its measured width enlarged by 1.48. At
    // w = 800 there are 300 pixels, so the name may measure up to 202. The search starts at the
    // buttons' size, so the name is never set larger than they are, and it ends at 6 if nothing
    // fits.
    m_nameFontSize = n;
    QFont nameFont = this->font();
    nameFont.setBold(true);
    while (m_nameFontSize >= 7) {
        nameFont.setPixelSize(m_nameFontSize);
        const int tw = int(QFontMetrics(nameFont).horizontalAdvance(m_screenName) * 1.48);
        if (w * 0.5 - bw / 2 > tw)
            break;
        --m_nameFontSize;
    }
    update();
}

// The tips are closed first because close() leads to this window's deletion, and its children go
// with it.
void TeskWorkAreaWidget::CloseWidget()
{
    if (m_nameTip)
        m_nameTip->CloseTips();
    if (m_customTip)
        m_customTip->CloseTips();
    close();
}

// setupUi connects this and the other on_..._clicked slots by name, so renaming a slot or its
// button breaks the link without a compile error.
void TeskWorkAreaWidget::on_TeskWorkAreaSwithDisplay_clicked()
{
    emit ButtonSignal(m_deviceSlot, 1);
}

void TeskWorkAreaWidget::on_TeskWorkAreaCloseBtn_clicked()
{
    emit ButtonSignal(m_deviceSlot, 2);
}

void TeskWorkAreaWidget::on_TeskWorkAreaCancelButton_clicked()
{
    // Cleared before the signal, so a directly connected slot already sees inCustomResizeMode() as
    // false.
    m_inCustomResizeMode = false;
    emit ButtonSignal(m_deviceSlot, 3);
}

void TeskWorkAreaWidget::on_TeskWorkAreaSaveButton_clicked()
{
    m_inCustomResizeMode = false;
    // Saving without any move or resize is reported as 3, the same as Cancel; 4 means that
    // GetWorkArea holds a changed area.
    emit ButtonSignal(m_deviceSlot, m_changed ? 4 : 3);
}

void TeskWorkAreaWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double w = m_area.width(), h = m_area.height();
    // The 7-pixel pen is centred on this rectangle, so the line fills the margin around the area
    // without covering it. At the left it spans about x 0 to 6, and the area begins at 7; at the
    // top it spans about 72 to 78, and the area begins at 79.
    const QRect frame(3, 75, int(w + 7), int(h + 7));
    if (m_inCustomResizeMode) {
        // The area is dragged over the screen it is laid on, which shows
        // through its grey: without a compositing manager the screen's
        // picture goes under the grey.
        paintDesktopBehind(painter, this, frame);
        QPen pen(QColor(59, 59, 60), 7, Qt::CustomDashLine, Qt::SquareCap, Qt::RoundJoin);
        pen.setDashPattern({6, 6});
        painter.setPen(pen);
        painter.setBrush(QColor(153, 153, 153, 125));
        painter.drawRect(frame);
        return;
    }
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setItalic(false);
    font.setPointSize(std::max(1, m_nameFontSize));
    painter.setFont(font);
    painter.setPen(QPen(QColor(59, 59, 60), 1));
    painter.setBackgroundMode(Qt::OpaqueMode);
    // The opaque background puts a solid box behind the name, and the added spaces widen that box
    // at both ends.
    painter.drawText(QPoint(1, 53), QLatin1Char(' ') + m_screenName + QLatin1Char(' '));
    painter.setBackgroundMode(Qt::TransparentMode);
    font.setPixelSize(std::max(1, m_nameFontSize));
    painter.setFont(font);

    QPen dashed(m_allScreens ? QColor(59, 59, 60) : m_borderColour, 7, Qt::CustomDashLine, Qt::SquareCap,
                Qt::RoundJoin);
    dashed.setDashPattern({7, 7});
    if (m_allScreens) {
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame);
        painter.setBrush(QColor(191, 187, 186, 179));
        painter.setPen(QPen(Qt::black, 3));
        const QRect D = CGlobalData::ScreenArray[0];
        if (D.width() <= 0 || D.height() <= 0)
            return;
        // Entry 0 is the rectangle that the other screens are scaled from, and an empty one would
        // mean dividing by zero. With entry 0 at (0, 0) of 3840 x 1080 and an area of 960 x 270,
        // both factors are 0.25, so a 1920 x 1080 screen at x 1920 is drawn at (487, 79) as 480 x
        // 270.
        const double sx = w / D.width(), sy = h / D.height();
        const int screens = std::min(CGlobalData::ScreenNum, kDisplayEntries - 1);
        for (int i = 1; i <= screens; ++i) {
            const QRect S = CGlobalData::ScreenArray[i];
            const QRect r(int((S.left() - D.left()) * sx + kSide), int((S.top() - D.top()) * sy + kTop),
                          int(S.width() * sx), int(S.height() * sy));
            painter.drawRect(r);
            // strnlen stops at the array's size, so a name that fills it without a terminating
            // zero is still read within bounds.
            painter.drawText(r, Qt::AlignCenter | Qt::TextWordWrap,
                             QString::fromUtf8(CGlobalData::DisplayContentArray[i].Name,
                                               int(strnlen(CGlobalData::DisplayContentArray[i].Name,
                                                           sizeof CGlobalData::DisplayContentArray[i].Name))));
        }
        return;
    }
    painter.setPen(dashed);
    painter.setBrush(Qt::transparent);
    painter.drawRect(frame);
    // The overlay stays while the user works on the screen under it: without
    // a compositing manager its fill would hide that screen (a picture of it
    // would grow stale), so only the frame marks the area there.
    if (!testAttribute(Qt::WA_TranslucentBackground))
        return;
    // For the frame styles this colour has alpha 0, so the inside stays clear and only the dashed
    // frame shows.
    painter.setBrush(m_fillColour);
    painter.setPen(QPen(m_fillColour, 0));
    painter.drawRect(QRect(kSide, kTop, int(w), int(h)));
}

bool TeskWorkAreaWidget::event(QEvent *e)
{
    // The near flags are frozen during a drag. Otherwise the edges being pulled could change as
    // the window moves under the pointer.
    if (m_inCustomResizeMode && !m_moving && !m_resizing) {
        if (e->type() == QEvent::HoverLeave) {
            setCursor(Qt::ArrowCursor);
            update();
        } else if (e->type() == QEvent::HoverMove) {
            const QPoint p = rounded(static_cast<QHoverEvent *>(e)->posF());
            // The top zone is 80 pixels deep instead of 20 because the button bar and its gap take
            // the first 79, which lets the area's own upper corners be grabbed.
            m_nearLeft = p.x() < 20;
            m_nearRight = p.x() > width() - 20;
            m_nearTop = p.y() < 80;
            m_nearBottom = p.y() > height() - 20;
            if (nearCorner())
                setCursor(Qt::SizeAllCursor);
            else if (p.y() <= 59)
                setCursor(Qt::ArrowCursor);
            else
                setCursor(Qt::OpenHandCursor);
            update();
        }
    }
    return QWidget::event(e);
}

void TeskWorkAreaWidget::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The area is edited here, with the keys too: Escape must reach it.
    if (m_inCustomResizeMode)
        activateWindow();
}

void TeskWorkAreaWidget::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && m_inCustomResizeMode) {
        ui->TeskWorkAreaCancelButton->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TeskWorkAreaWidget::mousePressEvent(QMouseEvent *e)
{
    // Pressing another button also ends a drag that is under way.
    if (e->button() != Qt::LeftButton || !m_inCustomResizeMode) {
        m_moving = m_resizing = false;
        return;
    }
    // Uses the flags left by the last hover. Only corners resize, so a resize has one horizontal
    // and one vertical edge to move; a press elsewhere moves the area.
    m_resizing = nearCorner();
    m_moving = !m_resizing;
    m_lastGlobalPos = rounded(e->screenPos());
}

void TeskWorkAreaWidget::mouseMoveEvent(QMouseEvent *e)
{
    if (!(e->buttons() & Qt::LeftButton) || !m_inCustomResizeMode || (!m_moving && !m_resizing))
        return;
    const QRect L = CGlobalData::LogicScreenArray[std::clamp(m_screenIndex, 0, kDisplayEntries - 1)];
    const QPoint global = rounded(e->screenPos());
    const int dx = global.x() - m_lastGlobalPos.x(), dy = global.y() - m_lastGlobalPos.y();
    if (m_moving) {
        // From where the area was put, not from pos(): the window manager's
        // reports of the earlier steps of a drag come in behind the pointer
        // and would set the window back.
        int nx = int(m_area.x()) - kSide + dx, ny = int(m_area.y()) - kTop + dy;
        // The whole window, margins included, stays on the screen. QRect::right() is the last
        // pixel, hence the + 1: on a screen from 0 to 1919, a 414-pixel window stops at x 1506.
        if (nx < L.left())
            nx = L.left();
        else if (nx + width() > L.right() + 1)
            nx = L.right() + 1 - width();
        if (ny < L.top())
            ny = L.top();
        else if (ny + height() > L.bottom() + 1)
            ny = L.bottom() + 1 - height();
        move(nx, ny);
        m_area.moveTopLeft(QPointF(nx + kSide, ny + kTop));
        // Advances even when the window was held at an edge, so the window follows at once when
        // the pointer turns back.
        m_lastGlobalPos = global;
        m_changed = true;
        return;
    }
    double x = m_area.x(), y = m_area.y(), w = m_area.width(), h = m_area.height();
    // Pulling the left edge keeps the right one in place. With x = 100 and w = 100, a dx of 50
    // would leave 50, so x becomes 130 and w 70, and the right edge remains at 200.
    if (m_nearLeft) {
        if (w - dx < kMinSize) {
            x = x + w - kMinSize;
            w = kMinSize;
        } else {
            const double right = x + w;
            x = std::max(x + dx, double(L.left() + kSide));
            w = right - x;
        }
    } else if (m_nearRight) {
        // Here x stays and only the width changes. On a screen from 0 to 1919 the area's right
        // edge stops at 1906, which leaves room for the window's 7-pixel margin.
        if (w + dx < kMinSize)
            w = kMinSize;
        else if (x + w + dx > L.right() - 13)
            w = L.right() - 13 - x;
        else
            w = w + dx;
    }
    // The vertical edges follow the same pattern: pulling the top keeps the bottom in place. With
    // y = 300 and h = 100, a dy of 50 gives y = 330 and h = 70.
    if (m_nearTop) {
        if (h - dy < kMinSize) {
            y = y + h - kMinSize;
            h = kMinSize;
        } else {
            const double bottom = y + h;
            y = std::max(y + dy, double(L.top() + 74));
            h = bottom - y;
        }
    } else if (m_nearBottom) {
        if (h + dy < kMinSize)
            h = kMinSize;
        else if (y + h + dy > L.bottom() - 13)
            h = L.bottom() - 13 - y;
        else
            h = h + dy;
    }
    m_area = QRectF(x, y, w, h);
    m_changed = true;
    // Needs the new m_area, and refits the fonts and buttons at each step of the drag.
    ResizeWidget();
    m_lastGlobalPos = global;
}

void TeskWorkAreaWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_moving = m_resizing = false;
}

} // namespace quill
