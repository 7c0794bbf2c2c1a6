#pragma once
// Small widgets used wherever a text must fit a fixed place or a control must
// drop a habit of its Qt base class.
//
// FixLengTextLabel, WholeTextLabel, FixLengTextButton, AutoResizeButton and
// ConTextQLabel hide their base class's setText (and the first two its text): hold them by
// their own type, forms included, or the fitting rule is bypassed.

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace quill {

// Shows its text cut at the right with an ellipsis when wider than the label;
// text() keeps the whole text. The cut is made when the text is set.
class FixLengTextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit FixLengTextLabel(QWidget *parent = nullptr);
    ~FixLengTextLabel() override;
    void setText(const QString &text);
    QString text() const { return fullText; }

private:
    QString fullText;
};

// The same for a button, leaving room for its icon and cut again whenever
// the button is resized (a layout sizes it for the whole text first); the
// whole text is the tool tip.
class FixLengTextButton : public QPushButton
{
    Q_OBJECT
public:
    explicit FixLengTextButton(QWidget *parent = nullptr);
    ~FixLengTextButton() override;
    void setText(const QString &text);
    QString text() const { return fullText; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refit();

    QString fullText;
};

// Shows its whole text: wrapped at word ends and after the plus signs of a
// key chord onto as many lines as its height holds, in the largest font size up to the style's that fits. Only a
// text too long even at the smallest size is elided. text() keeps the whole
// text.
class WholeTextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit WholeTextLabel(QWidget *parent = nullptr);
    ~WholeTextLabel() override;
    void setText(const QString &text);
    QString text() const { return fullText; }
    // The pixel size it shows its text in.
    int shownPixelSize() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refit();

    QString fullText;
    int stylePixels = 0; // the style's size, taken once before any own size
};

// Widens itself to text width x coefficient + extra when that is above 120
// pixels; never shrinks.
class AutoResizeButton : public QPushButton
{
    Q_OBJECT
public:
    explicit AutoResizeButton(QWidget *parent = nullptr);
    ~AutoResizeButton() override;
    void setCofficient(float coefficient, int extra);
    void setText(const QString &text);

private:
    float coefficient = 1.1f;
    int extra = 60;
};

// A white, square-cornered tool button that carries its place in its owner's
// row, a device type code and a title for the owner.
class QTextIconButton : public QToolButton
{
    Q_OBJECT
public:
    explicit QTextIconButton(QWidget *parent = nullptr);
    ~QTextIconButton() override;
    void setButtonTitle(QString title) { this->title = title; }
    void setItemClass(int itemClass) { this->itemClass = itemClass; }

    int number = 0;
    int itemClass = 0;
    QString title;
};

// Shows "name", a tab and a grey value.
class ConTextQLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ConTextQLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ConTextQLabel() override;
    void setText(QString name, QString value);
    void UpdateText2(QString value);

private:
    QString nameBeforeColon() const;

    QString name;
    QString valueMarkup;
};

// A tab widget that never switches pages from the keyboard; it passes every
// key press on to its parent.
class NoKeyFunTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit NoKeyFunTabWidget(QWidget *parent = nullptr);
    ~NoKeyFunTabWidget() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace quill
