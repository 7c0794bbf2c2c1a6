#pragma once
// The pen tablet on its page: the tablet's picture and its corner lights,
// four L-shaped marks at the corners of the active area drawn in the light's
// colour.

#include <QString>
#include <QWidget>

namespace Ui {
class TabletCornerWidget;
}

namespace quill {

// The active area of a tablet picture, in the widget's pixels.
struct tagTabletActiveArea
{
    int32_t left, top, right, bottom;
    const char *configName;
};

// The picture's active area for a configuration name; null when the
// picture has none.
const tagTabletActiveArea *TabletActiveArea(const QString &configName);

class TabletCornerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TabletCornerWidget(QWidget *parent = nullptr);
    ~TabletCornerWidget() override;

    void SetBackgroundPic(QString name, short type);
    void SetCornerColor(QString colour);

    Ui::TabletCornerWidget *form() const { return ui; }

private:
    Ui::TabletCornerWidget *ui;
};

} // namespace quill
