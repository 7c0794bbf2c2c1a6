#include "TextFit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QColor>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace quill::shots {

namespace {

bool g_collecting = false;

// The ink is measured in whole pixels, every pixel a glyph touches; a room
// holds it when it holds each of those pixels.
constexpr qreal kInkSlack = 0.0;

struct Ink
{
    QRectF rect;    // around every pixel a glyph touches
    int pixels = 0; // how many
};

// The ink of `text` as QPainter lays it into `room` with `flags` (alignment,
// word wrap), as the widgets draw their captions. QPainter clips a text whose
// lines need more than the room to the room, as the widget sees it drawn;
// with Qt::TextDontClip in `flags` nothing is clipped.
Ink laidOutInk(const QFont &font, const QString &text, const QRectF &room, int flags)
{
    if (text.trimmed().isEmpty())
        return {};
    const QFontMetricsF fm(font);
    const int pad = int(std::ceil(fm.height())) * 2 + 8;
    const QRectF laid = fm.boundingRect(room, flags, text);
    const QRect canvasRect = room.united(laid).toAlignedRect().adjusted(-pad, -pad, pad, pad);
    QImage canvas(canvasRect.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.translate(-canvasRect.topLeft());
        painter.drawText(room, flags, text);
    }
    Ink ink;
    int left = canvas.width(), right = -1, top = canvas.height(), bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            ++ink.pixels;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right >= 0)
        ink.rect = QRectF(left, top, right - left + 1, bottom - top + 1).translated(canvasRect.topLeft());
    return ink;
}

// The whole ink of a text, nothing clipped.
QRectF fullInk(const QFont &font, const QString &text, const QRectF &room, int flags)
{
    return laidOutInk(font, text, room, flags | Qt::TextDontClip).rect;
}

QString nameOf(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

QString describe(const QWidget *widget, const QString &text, const QRectF &ink, const QRectF &room)
{
    const QRect needed = ink.toAlignedRect();
    const QRect has = room.toAlignedRect();
    return QStringLiteral("%1 \"%2\": ink %3x%4 at (%5,%6), room %7x%8 at (%9,%10)")
        .arg(nameOf(widget), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(needed.x())
        .arg(needed.y())
        .arg(has.width())
        .arg(has.height())
        .arg(has.x())
        .arg(has.y());
}

bool holds(const QRectF &room, const QRectF &ink)
{
    return room.adjusted(-kInkSlack, -kInkSlack, kInkSlack, kInkSlack).contains(ink);
}

// Whether the ink, in `widget`'s coordinates, lies inside the widget's room
// and inside every widget around it up to its window; a line for the first
// that cuts it. Inside a scrolled area the text is reached by scrolling, so
// the check stops at its viewport.
void check(QStringList &cut, const QWidget *widget, const QString &text, const QRectF &ink, const QRectF &room)
{
    // A text drawn too small to read (a swatch carries its colour so) and
    // a widget with no room for text at all show no caption to cut.
    if (ink.isEmpty() || room.isEmpty() || QFontMetricsF(widget->font()).height() < 6)
        return;
    if (!holds(room, ink)) {
        cut << describe(widget, text, ink, room);
        return;
    }
    const QWidget *window = widget->window();
    const QRectF inWindow = ink.translated(widget->mapTo(window, QPoint(0, 0)));
    for (const QWidget *outer = widget->parentWidget(); outer; outer = outer->parentWidget()) {
        const QRectF outerRect(outer == window ? QPointF(0, 0) : QPointF(outer->mapTo(window, QPoint(0, 0))),
                               QSizeF(outer->size()));
        if (!holds(outerRect, inWindow)) {
            cut << describe(widget, text, inWindow, outerRect) + QStringLiteral(" in ") + nameOf(outer);
            return;
        }
        if (outer == window || (outer->parentWidget() && qobject_cast<QAbstractScrollArea *>(outer->parentWidget())))
            return;
    }
}

// A caption drawn the way QStyle::drawItemText draws it: QPainter clips it
// to its room only where its lines need more than the room, and otherwise
// the widget's own rectangle (and those around it) clip its ink.
void checkDrawn(QStringList &cut, const QWidget *widget, const QString &text, const QFont &font, const QRectF &room,
                int flags)
{
    if (room.isEmpty() || QFontMetricsF(font).height() < 6)
        return;
    const Ink whole = laidOutInk(font, text, room, flags | Qt::TextDontClip);
    const Ink shown = laidOutInk(font, text, room, flags);
    if (shown.pixels != whole.pixels) {
        cut << describe(widget, text, whole.rect, room);
        return;
    }
    check(cut, widget, text, whole.rect, widget->rect());
}

QString plainLabelText(const QLabel *label)
{
    // The text shown, also where a subclass keeps a longer one.
    QString text = label->QLabel::text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    }
    return text;
}

bool isRich(const QLabel *label)
{
    return label->textFormat() == Qt::RichText
           || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->QLabel::text()));
}

// The room a label gives its text, as QLabel lays it out.
QRectF labelRoom(const QLabel *label)
{
    QRectF room = label->contentsRect();
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = QFontMetrics(label->font()).horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
        if (align & Qt::AlignTop)
            room.setTop(room.top() + indent);
        if (align & Qt::AlignBottom)
            room.setBottom(room.bottom() - indent);
    }
    return room;
}

void checkLabel(QStringList &cut, const QLabel *label)
{
    const QString text = plainLabelText(label);
    if (text.trimmed().isEmpty())
        return;
    const QRectF room = labelRoom(label);
    QRectF ink;
    if (isRich(label)) {
        // Rich text is laid out by a text document: its lines' boxes stand
        // for the ink.
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(label->font());
        document.setHtml(label->QLabel::text());
        document.setTextWidth(label->wordWrap() ? room.width() : -1);
        const QSizeF size(document.idealWidth(), document.size().height());
        ink = QStyle::alignedRect(label->layoutDirection(),
                                  QStyle::visualAlignment(label->layoutDirection(), label->alignment()),
                                  size.toSize(), room.toRect());
    } else {
        int flags = int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()));
        if (label->wordWrap())
            flags |= Qt::TextWordWrap;
        checkDrawn(cut, label, text, label->font(), room, flags);
        return;
    }
    check(cut, label, text, ink, room);
}

// A push or tool button's caption, centred in the contents its style gives
// it, beside its icon.
void checkPushButton(QStringList &cut, const QAbstractButton *button)
{
    const QString text = QString(button->text()).remove(QLatin1Char('&'));
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QRectF room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    if (room.isEmpty())
        return; // folded away: nothing of it shows
    QRectF textRoom = room;
    if (!button->icon().isNull()) {
        // The icon and the caption are centred together, the icon first.
        const qreal iconWidth = button->iconSize().width() + 4;
        const qreal textWidth = QFontMetricsF(button->font()).horizontalAdvance(text);
        const qreal start = room.left() + (room.width() - textWidth - iconWidth) / 2 + iconWidth;
        textRoom = QRectF(start, room.top(), textWidth, room.height());
    }
    checkDrawn(cut, button, text, button->font(), textRoom, Qt::AlignCenter);
}

// A tool button's caption: beside or under its icon across the button's
// width; the style shortens a caption that does not fit with an ellipsis.
void checkToolButton(QStringList &cut, const QToolButton *button)
{
    if (button->toolButtonStyle() == Qt::ToolButtonIconOnly
        || (button->toolButtonStyle() == Qt::ToolButtonFollowStyle && !button->icon().isNull()))
        return;
    const QString text = QString(button->text()).remove(QLatin1Char('&'));
    // The style lays the caption across the whole button (the tiles' sheets
    // take away its margin), and shortens it where it needs more.
    const QRectF room = button->rect();
    const QFontMetricsF fm(button->font());
    qreal needed = fm.horizontalAdvance(text);
    if (button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !button->icon().isNull())
        needed += button->iconSize().width() + 4;
    if (needed > room.width() + kInkSlack)
        cut << describe(button, text, QRectF(room.left(), room.top(), needed, room.height()), room);
}

void checkMarkedButton(QStringList &cut, const QAbstractButton *button, bool radio)
{
    // A colour swatch carries its colour as its text and does not show it.
    if (QColor::isValidColor(button->text()))
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QRectF room = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
    const QString text = QString(button->text()).remove(QLatin1Char('&'));
    checkDrawn(cut, button, text, button->font(), room, Qt::AlignLeft | Qt::AlignVCenter);
}

// The text a line edit shows (a spin box's too: prefix, value and suffix),
// within its contents less the margins it keeps; a line edit scrolls a
// longer text, which shows cut.
void checkLineEdit(QStringList &cut, const QLineEdit *edit)
{
    QString text = edit->displayText();
    if (text.isEmpty())
        text = edit->placeholderText();
    if (text.trimmed().isEmpty())
        return;
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    QRectF room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    room.adjust(margins.left() + 2, margins.top() + 1, -margins.right() - 2, -margins.bottom() - 1);
    check(cut, edit, text,
          fullInk(edit->font(), text, room, int(QStyle::visualAlignment(edit->layoutDirection(), edit->alignment()))),
          room);
}

void checkTabBar(QStringList &cut, const QTabBar *bar)
{
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QString text = QString(bar->tabText(i)).remove(QLatin1Char('&'));
        if (text.trimmed().isEmpty())
            continue;
        QStyleOptionTab option;
        option.initFrom(bar);
        option.rect = bar->tabRect(i);
        option.text = bar->tabText(i);
        option.shape = bar->shape();
        option.icon = bar->tabIcon(i);
        option.iconSize = bar->iconSize();
        option.documentMode = bar->documentMode();
        const QRectF room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
        if (option.rect.isEmpty() || room.isEmpty())
            continue; // folded away by the style: no caption shows
        checkDrawn(cut, bar, text, bar->font(), room, Qt::AlignCenter);
    }
}

// A menu's entries: each caption, with the room its entry has once the
// menu's own columns (marks, icons, shortcuts) are taken.
void checkMenu(QStringList &cut, const QMenu *menu)
{
    const QFontMetricsF fm(menu->font());
    auto caption = [](const QAction *action) {
        const QString full = action->text();
        return full.left(full.indexOf(QLatin1Char('\t'))).remove(QLatin1Char('&'));
    };
    qreal widest = 0;
    for (const QAction *action : menu->actions())
        widest = qMax(widest, fm.horizontalAdvance(caption(action)));
    for (QAction *action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        const QString text = caption(action);
        if (text.trimmed().isEmpty())
            continue;
        const QRect entry = menu->actionGeometry(action);
        const QRectF room = entry;
        // The entries are as wide as the widest caption needs; a menu held
        // narrower than that cuts the captions that need more than it left.
        const qreal needed = fm.horizontalAdvance(text);
        const qreal shortBy = menu->sizeHint().width() - menu->width();
        if (shortBy > 0 && needed > widest - shortBy)
            cut << describe(menu, text, QRectF(entry.left(), entry.top(), needed, entry.height()),
                            QRectF(entry.left(), entry.top(), widest - shortBy, entry.height()));
        // Vertically the caption is centred in its entry.
        const QRectF ink = fullInk(menu->font(), text, room, Qt::AlignLeft | Qt::AlignVCenter);
        if (ink.top() < room.top() - kInkSlack || ink.bottom() > room.bottom() + kInkSlack)
            cut << describe(menu, text, ink, room);
    }
}

} // namespace

QStringList cutTexts(const QWidget *window)
{
    QStringList cut;
    auto shown = [window](const QWidget *w) { return w->isVisibleTo(window) && w->window() == window; };
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (shown(label))
            checkLabel(cut, label);
    }
    // A slider's tick marks stay clear of the captions around it.
    for (const QSlider *slider : window->findChildren<QSlider *>()) {
        if (!shown(slider) || slider->tickPosition() == QSlider::NoTicks)
            continue;
        const QRectF ticks(slider->mapTo(window, QPoint(0, 0)), QSizeF(slider->size()));
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            const QString text = plainLabelText(label);
            if (!shown(label) || text.trimmed().isEmpty() || isRich(label))
                continue;
            int flags = int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()));
            if (label->wordWrap())
                flags |= Qt::TextWordWrap;
            const QRectF ink = fullInk(label->font(), text, labelRoom(label), flags)
                                   .translated(label->mapTo(window, QPoint(0, 0)));
            if (ink.intersects(ticks.adjusted(kInkSlack, kInkSlack, -kInkSlack, -kInkSlack)))
                cut << describe(label, text, ink, ticks) + QStringLiteral(" across the ticks of ") + slider->objectName();
        }
    }
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!shown(button) || button->text().isEmpty())
            continue;
        if (qobject_cast<const QPushButton *>(button))
            checkPushButton(cut, button);
        else if (const auto *tool = qobject_cast<const QToolButton *>(button))
            checkToolButton(cut, tool);
        else if (qobject_cast<const QRadioButton *>(button))
            checkMarkedButton(cut, button, true);
        else if (qobject_cast<const QCheckBox *>(button))
            checkMarkedButton(cut, button, false);
    }
    for (const QLineEdit *edit : window->findChildren<QLineEdit *>()) {
        if (shown(edit))
            checkLineEdit(cut, edit);
    }
    for (const QTabBar *bar : window->findChildren<QTabBar *>()) {
        if (shown(bar))
            checkTabBar(cut, bar);
    }
    if (const auto *menu = qobject_cast<const QMenu *>(window))
        checkMenu(cut, menu);
    return cut;
}

void collectCutTexts(bool on)
{
    g_collecting = on;
}

bool collectingCutTexts()
{
    return g_collecting;
}

QStringList &cutTextReport()
{
    static QStringList report;
    return report;
}

} // namespace quill::shots
