#pragma once
// The small picture of a pen display with its virtual tablet area drawn into
// it, on the pen-display page and in the virtual area dialog (both 246 x 155
// pixels, so one set of picture rectangles serves both).

#include <QRect>
#include <QString>
#include <QWidget>

namespace Ui {
class TeskUISelectAreaWidget;
}

namespace quill {

class TeskUISelectAreaWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TeskUISelectAreaWidget(QWidget *parent = nullptr);
    ~TeskUISelectAreaWidget() override;

    void SetDisplayType(QString name);
    // Where the screen of the drawing SetDisplayType chose lies in this
    // widget; empty when there is no drawing of that name.
    QRect ScreenInPicture() const;
    // Picture pixels, inclusive corners.
    void SetYellowAreaItem(QRect r);
    // A colour text; one starting with "@" draws a 2-pixel frame of the colour.
    void SetYellowStyle(QString colour);
    void SetYellowStyleUpdate(QString styleSheet);

    QWidget *yellowWidget() const;
    QWidget *pictureWidget() const;

private:
    Ui::TeskUISelectAreaWidget *ui;
    QString m_displayType;
};

} // namespace quill
