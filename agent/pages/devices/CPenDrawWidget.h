#pragma once
// The test canvas of the pressure dialog: the live pen reports that the
// window hands over are drawn as strokes whose width follows the pressure,
// and a label can show the pressure in percent.

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quill {

class CPenDrawWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CPenDrawWidget(QWidget *parent = nullptr);
    ~CPenDrawWidget() override;

    // One live report: bit 0 of `status` while the tip touches, the position
    // in the pen's screen coordinates (CGlobalData::ScreenArray), pressure up
    // to 8191. Drawn only while the system cursor is over the canvas.
    void PenEvent(unsigned char status, double x, double y, unsigned short pressure);
    void SetPressurePercetVisable(bool visible);
    void SetBackgroundColor(QString name);
    void SetBackgroundPic(QString path);
    void SetPenColor(QString name);
    void SetPercentPrefix(QString prefix);

    QLabel *percentLabel() const { return m_pPercent; }
    QPushButton *clearButton() const { return m_pClear; }
    const QPixmap &drawing() const { return m_Pixmap; }
    float scale() const { return m_fScale; }

public slots:
    void clear();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void resetPixmap(const QSize &size);
    void showPercent(double percent);

    QPixmap m_Pixmap;
    QColor m_Background = Qt::white;
    QString m_BackgroundPic;
    QColor m_PenColor = Qt::black;
    qreal m_MaxWidth = 7.0;
    QLabel *m_pPercent = nullptr;
    QString m_Prefix = QStringLiteral("Pressure");
    bool m_bShowPercent = false;
    QPushButton *m_pClear = nullptr;
    QPointF m_LastPoint;
    float m_fScale = 1.0f;
};

} // namespace quill
