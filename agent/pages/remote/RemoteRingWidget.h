#pragma once
// The light ring of the remote's dial as the dialogs preview it: a faint
// halo under a 4 px ring in the dial mode's colour, its alpha standing for
// the light level.

#include <QColor>
#include <QWidget>

namespace Ui { class RemoteRingWidget; }

namespace quill {

class RemoteRingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RemoteRingWidget(QWidget *parent = nullptr);
    ~RemoteRingWidget() override;

    // The ring in `colour`; the halo takes a fifth of its alpha. The ring's
    // size follows the widget's width as it is now, not later resizes.
    void SetCircleColor(QColor colour);

    QColor ringColour() const { return m_ringColour; }
    QColor haloColour() const { return m_haloColour; }
    int ringSize() const { return m_nRingSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::RemoteRingWidget *ui;
    QColor m_ringColour{255, 0, 0, 125};
    QColor m_haloColour{255, 0, 0, 10};
    int m_nRingSize = 0;
    int m_nOuterSize = 0;
};

} // namespace quill
