#include "TextFit.h"

#include <QFontMetrics>
#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTextDocument>

namespace quill::shots {

namespace {

bool g_collecting = false;

// The room the label's text takes, placed as the label places it.
QRect textRect(const QLabel *label, const QString &text)
{
    const QFontMetrics fm(label->font());
    QRect room = label->contentsRect();
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    QSize needed;
    if (label->wordWrap()) {
        needed = fm.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap | int(label->alignment()), text)
                     .size();
    } else {
        const QStringList lines = text.split(QLatin1Char('\n'));
        int width = 0;
        for (const QString &line : lines)
            width = qMax(width, fm.horizontalAdvance(line));
        needed = QSize(width, fm.lineSpacing() * (lines.size() - 1) + fm.height());
    }
    return QStyle::alignedRect(label->layoutDirection(), QStyle::visualAlignment(label->layoutDirection(), label->alignment()),
                               needed, room);
}

QString describe(const QWidget *label, const QString &text, const QRect &needed, const QRect &room)
{
    return QStringLiteral("%1 \"%2\": needs %3x%4 at (%5,%6), has %7x%8 at (%9,%10)")
        .arg(label->objectName().isEmpty() ? QString::fromLatin1(label->metaObject()->className())
                                           : label->objectName(),
             text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(needed.x())
        .arg(needed.y())
        .arg(room.width())
        .arg(room.height())
        .arg(room.x())
        .arg(room.y());
}

} // namespace

QStringList cutTexts(const QWidget *window)
{
    QStringList cut;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window) || label->window() != window)
            continue;
        // The text shown, also where a subclass keeps a longer one.
        QString text = label->QLabel::text();
        if (text.isEmpty())
            continue;
        if (label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        if (text.trimmed().isEmpty())
            continue;
        const QRect needed = textRect(label, text);
        // Inside the label, and inside every widget it lies in.
        QRect room = label->contentsRect();
        if (!room.contains(needed)) {
            cut << describe(label, text, needed, room);
            continue;
        }
        QRect inWindow(label->mapTo(window, needed.topLeft()), needed.size());
        for (const QWidget *outer = label->parentWidget(); outer; outer = outer->parentWidget()) {
            const QRect outerRect(outer == window ? QPoint(0, 0) : outer->mapTo(window, QPoint(0, 0)), outer->size());
            if (!outerRect.contains(inWindow)) {
                cut << describe(label, text, inWindow, outerRect) + QStringLiteral(" in ") + outer->objectName();
                break;
            }
            if (outer == window)
                break;
        }
    }
    // A slider's tick marks stay clear of the captions around it.
    for (const QSlider *slider : window->findChildren<QSlider *>()) {
        if (!slider->isVisibleTo(window) || slider->window() != window || slider->tickPosition() == QSlider::NoTicks)
            continue;
        const QRect ticks(slider->mapTo(window, QPoint(0, 0)), slider->size());
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            const QString text = label->QLabel::text();
            if (!label->isVisibleTo(window) || label->window() != window || text.isEmpty())
                continue;
            const QRect needed = textRect(label, text);
            const QRect inWindow(label->mapTo(window, needed.topLeft()), needed.size());
            if (inWindow.intersects(ticks))
                cut << describe(label, text, inWindow, ticks) + QStringLiteral(" across the ticks of ")
                           + slider->objectName();
        }
    }
    // The captions of push buttons, and of check boxes and radio buttons
    // beside their mark.
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || button->window() != window || button->text().isEmpty())
            continue;
        const bool radio = qobject_cast<const QRadioButton *>(button);
        if (const auto *push = qobject_cast<const QPushButton *>(button)) {
            // A push button's caption lies inside its frame.
            const QFontMetrics fm(push->font());
            const QString text = QString(push->text()).remove(QLatin1Char('&'));
            const QRect room = push->contentsRect();
            if (room.isEmpty())
                continue; // folded away: nothing of it shows
            const QRect needed = QStyle::alignedRect(push->layoutDirection(), Qt::AlignCenter,
                                                     QSize(fm.horizontalAdvance(text), fm.height()), room);
            if (!room.contains(needed))
                cut << describe(push, text, needed, room);
            continue;
        }
        if (!radio && !qobject_cast<const QCheckBox *>(button))
            continue;
        // A colour swatch carries its colour as its text and does not show it.
        if (QColor::isValidColor(button->text()))
            continue;
        const QStyle *style = button->style();
        const int mark = style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth,
                                            nullptr, button)
                         + style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                                    : QStyle::PM_CheckBoxLabelSpacing,
                                              nullptr, button);
        const QFontMetrics fm(button->font());
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        const QRect room = button->rect().adjusted(mark, 0, 0, 0);
        const QRect needed = QStyle::alignedRect(button->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter,
                                                 QSize(fm.horizontalAdvance(text), fm.height()), room);
        if (!room.contains(needed))
            cut << describe(button, text, needed, room);
    }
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
