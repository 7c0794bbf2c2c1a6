#pragma once
// The yellow help note of a TipsToolButton: a frameless tool window that
// tells its button when it loses activation.

#include <QMetaObject>
#include <QWidget>

namespace Ui {
class TipsWidget;
}

namespace quill {

class TipsToolButton;

class TipsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TipsWidget(TipsToolButton *parent);
    ~TipsWidget() override;

    void SetTipsContext(QString text, bool rich);
    void SetTipsSize(int width, int height);

    Ui::TipsWidget *form() const { return ui; }

signals:
    void TipsWidgetShow(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::TipsWidget *ui;
    QMetaObject::Connection toButton;
};

} // namespace quill
