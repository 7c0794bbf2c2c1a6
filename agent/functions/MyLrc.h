#pragma once
// The agent's on-screen caption: one line of text in a small frameless
// window on top of all others, near the bottom of the screen under the
// cursor. One instance lives for the whole program.

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QStringList>
#include <QWidget>

class QTimer;

namespace quill {

class MyLrc : public QWidget
{
    Q_OBJECT
public:
    explicit MyLrc(QWidget *parent = nullptr);

    // Callable from any thread: touches nothing, only emits EmitAction.
    void EmitInfo(QString text);
    // Callable from any thread: touches nothing, only emits EmitRingLrc.
    void EmitRingInfo(QStringList lines, int current);
    void ShowInfoText(QString text, bool autoHide);
    // A list caption, one line per row with `current` highlighted; it hides
    // itself after the usual time.
    void DrawTips(const QStringList &lines, int current);
    void CloseInfo();
    void SetBackColor(QColor colour);
    void SetInfoText(QString text);
    void ShowLrcOnScreenBottom();

    // Milliseconds a caption stays after a request that hides it.
    static constexpr int kHideAfterMs = 1200;

    // The caption's size for a text: line spacing + text width × 50 / 28 wide,
    // font height × 50 / 28 high.
    static QSize CaptionSize(int lineSpacing, int textWidth, int fontHeight);
    bool isHideTimerActive() const;
    QStringList lines() const { return m_Lines; }
    int currentLine() const { return m_nCurrentLine; }

signals:
    void EmitAction(QString text);
    // The list travels by value: a queued request outlives whatever list the
    // asking thread held.
    void EmitRingLrc(QStringList lines, int current);

public slots:
    void handleTimeout();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void SetLines(const QStringList &lines, int current);

    QColor m_TextColor{251, 203, 5};
    QColor m_OtherLineColor{190, 190, 190};
    QFont m_PaintFont;
    QTimer *m_pTimer = nullptr;
    QPoint m_DragOffset;
    QStringList m_Lines;
    float m_fWidth = 20;
    float m_fHeight = 10;
    int m_nLineCount = 0;
    int m_nCurrentLine = 0;
};

} // namespace quill
