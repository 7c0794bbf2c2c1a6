#pragma once
// The pen display on its page: the display's picture and the light rings of
// its three keys.

#include <QString>
#include <QWidget>

namespace Ui {
class PenDisplayWidget;
}

namespace quill {

class PenDisplayWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PenDisplayWidget(QWidget *parent = nullptr);
    ~PenDisplayWidget() override;

    void SetBackgroundPic(QString name, short type);
    void SetCornerColor(QString colour);

    Ui::PenDisplayWidget *form() const { return ui; }

private:
    Ui::PenDisplayWidget *ui;
};

} // namespace quill
