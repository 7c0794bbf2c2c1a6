/*
 * Fits texts into labels and buttons of limited size, and adapts a few Qt widgets to narrower
 * behaviour. The fitting classes that cut keep the whole text in fullText and hand the base class
 * only a shortened or wrapped form, so each new fit starts from the original and not from an
 * earlier cut. WholeTextLabel and FixLengTextButton fit again on every resize, FixLengTextLabel
 * only in setText. ConTextQLabel instead remembers a name so that its value can be replaced alone.
 */
#include "agent/widgets/TextWidgets.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>

namespace quill {

namespace {

const QString kValueFormat =
    QStringLiteral("<a style='color:#6D6D6D;font-size:12px;font-weight:normal;'>%1</a>");

// The limit that triggers a cut and the width cut to may differ. For a button 100 wide with a 16
// pixel icon, a text of 95 stays whole and one of 101 is elided to 84.
QString fitted(const QString &text, const QFont &font, int fullWidth, int cutWidth)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) > fullWidth)
        return metrics.elidedText(text, Qt::ElideRight, cutWidth);
    return text;
}

} // namespace

FixLengTextLabel::FixLengTextLabel(QWidget *parent)
    : QLabel(parent)
{
    // Its texts are names from settings and imported files: never markup.
    setTextFormat(Qt::PlainText);
}

FixLengTextLabel::~FixLengTextLabel() = default;

// Measures against the present width, so set the text once the label has its final size and font,
// or set it again afterwards.
void FixLengTextLabel::setText(const QString &text)
{
    fullText = text;
    QLabel::setText(fitted(text, font(), width(), width()));
}

WholeTextLabel::WholeTextLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

WholeTextLabel::~WholeTextLabel() = default;

void WholeTextLabel::setText(const QString &text)
{
    fullText = text;
    refit();
}

int WholeTextLabel::shownPixelSize() const
{
    return QFontInfo(font()).pixelSize();
}

void WholeTextLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void WholeTextLabel::refit()
{
    // Below this a name is no easier to read whole than elided.
    constexpr int kSmallest = 9;
    // The style's font is known only after polishing. It is read once, because later font() also
    // reflects the smaller size set below and the label could never grow back.
    if (stylePixels == 0) {
        ensurePolished();
        stylePixels = QFontInfo(font()).pixelSize();
    }
    const QRect room = contentsRect();
    const int flags = int(alignment()) | Qt::TextWordWrap;
    // A key chord ("Shift+Command+z") may break after its plus signs.
    QString shown = fullText;
    // The zero-width space gives the wrapping a place to break without showing; fullText stays
    // free of it.
    shown.replace(QLatin1Char('+'), QStringLiteral("+\u200B"));
    QFont trial = font();
    int chosen = 0;
    // Tries sizes downwards and stops at the first that fits: from 14, if 14 and 13 are too big,
    // 12 is chosen. The trial height of 65536 leaves the text free to wrap, so the real limits are
    // tested afterwards; the width can still fail on one long word.
    for (int px = stylePixels; px >= kSmallest && chosen == 0; --px) {
        trial.setPixelSize(px);
        const QRect need = QFontMetrics(trial).boundingRect(QRect(0, 0, room.width(), 1 << 16), flags, shown);
        if (need.width() <= room.width() && need.height() <= room.height())
            chosen = px;
    }
    if (chosen == 0) {
        chosen = kSmallest;
        trial.setPixelSize(chosen);
        shown = QFontMetrics(trial).elidedText(fullText, Qt::ElideRight, room.width());
    }
    // An own style sheet, since the application's sets the size of these
    // labels by name and would win over setFont.
    const QString sheet = chosen == stylePixels ? QString() : QStringLiteral("font-size: %1px;").arg(chosen);
    // Setting a style sheet restyles the label, so an unchanged one is skipped. An empty sheet
    // brings the style's own size back.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
    QLabel::setText(shown);
}

FixLengTextButton::FixLengTextButton(QWidget *parent)
    : QPushButton(parent)
{
}

FixLengTextButton::~FixLengTextButton() = default;

void FixLengTextButton::setText(const QString &text)
{
    fullText = text;
    setToolTip(text);
    refit();
    // The size hint depends on the whole text, which may change even when the visible cut stays
    // the same.
    updateGeometry();
}

QSize FixLengTextButton::sizeHint() const
{
    // A layout sizes the button for its whole name; what it then shows is
    // cut to the width it got.
    const QFontMetrics metrics(font());
    const QSize hint = QPushButton::sizeHint();
    // Swaps the shown text's width for the whole one's: a base hint of 80 with 50 shown and 120 in
    // full gives 150.
    return QSize(hint.width() + metrics.horizontalAdvance(fullText) - metrics.horizontalAdvance(QAbstractButton::text()),
                 hint.height());
}

void FixLengTextButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    refit();
}

void FixLengTextButton::refit()
{
    // The base setter is called directly, since this class's own would overwrite fullText with the
    // cut text.
    QAbstractButton::setText(fitted(fullText, font(), width(), width() - iconSize().width()));
}

AutoResizeButton::AutoResizeButton(QWidget *parent)
    : QPushButton(parent)
{
}

AutoResizeButton::~AutoResizeButton() = default;

void AutoResizeButton::setCofficient(float coefficient_, int extra_)
{
    coefficient = coefficient_;
    extra = extra_;
}

void AutoResizeButton::setText(const QString &text)
{
    const int w = QFontMetrics(font()).horizontalAdvance(text);
    // With the defaults a text 100 wide gives 100 x 1.1 + 60 = 170 and sets that width; one of 50
    // gives 115 and leaves the width alone. setCofficient takes effect at the next setText.
    const int target = static_cast<int>(static_cast<float>(w) * coefficient + static_cast<float>(extra));
    QAbstractButton::setText(text);
    if (target > 120)
        resize(target, height());
}

QTextIconButton::QTextIconButton(QWidget *parent)
    : QToolButton(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QToolButton {background-color: rgb(255,255, 255);border-radius:0px;}"));
}

QTextIconButton::~QTextIconButton() = default;

ConTextQLabel::ConTextQLabel(QWidget *parent, Qt::WindowFlags)
    : QLabel(parent)
{
}

ConTextQLabel::~ConTextQLabel() = default;

// Takes the label's present text up to its first colon: "Size: 3" gives "Size:". Without a colon
// the whole text gets one appended.
QString ConTextQLabel::nameBeforeColon() const
{
    return QLabel::text().split(QLatin1Char(':')).first() + QLatin1Char(':');
}

void ConTextQLabel::setText(QString name_, QString value)
{
    // Without a value the first argument itself is shown, behind the remembered name if there is
    // one; name and valueMarkup stay as they were.
    if (value.isEmpty()) {
        if (name.isEmpty())
            QLabel::setText(name_);
        else
            QLabel::setText(name + QLatin1Char('\t') + name_);
        return;
    }
    const QString markup = kValueFormat.arg(value.toHtmlEscaped());
    if (name_.isEmpty())
        name_ = nameBeforeColon();
    QLabel::setText(name_ + QLatin1Char('\t') + markup);
    name = name_;
    valueMarkup = markup;
}

// Replaces only the value. If no name is remembered yet, it is taken from the label's text and
// kept for later calls.
void ConTextQLabel::UpdateText2(QString value)
{
    valueMarkup = kValueFormat.arg(value.toHtmlEscaped());
    if (name.isEmpty())
        name = nameBeforeColon();
    QLabel::setText(name + QLatin1Char('\t') + valueMarkup);
}

NoKeyFunTabWidget::NoKeyFunTabWidget(QWidget *parent)
    : QTabWidget(parent)
{
}

NoKeyFunTabWidget::~NoKeyFunTabWidget() = default;

void NoKeyFunTabWidget::keyPressEvent(QKeyEvent *event)
{
    // The tab widget's own page switching never runs; the window above still
    // hears the key (its quit chord, pressed with the focus in a page).
    event->ignore();
}

} // namespace quill
