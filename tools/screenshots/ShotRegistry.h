#pragma once
// The windows `make screenshots` renders. Each file of this folder registers
// the windows of one part of the agent with a static RegisterShot:
//
//   static const RegisterShot box("ApplyToAllAPP_mode1", [] {
//       ApplyToAllAPP dialog(nullptr);
//       dialog.InitLanguageUI(1, QStringLiteral("Pen"));
//       return grabWindow(&dialog);
//   });
//
// The tool runs on a private X server (or offscreen) with the application
// style sheet and English.ini, and writes <output>/<name>.png for every
// registered name.

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace quill::shots {

struct Shot
{
    QString name;
    std::function<QImage()> take;
};

// Every registered shot, in registration order.
QList<Shot> &registeredShots();

struct RegisterShot
{
    RegisterShot(const char *name, std::function<QImage()> take);
};

// A top-level window as the user sees it: shown, its events processed, and
// taken from the X server at its frame's place and size (offscreen: drawn
// over black, as transparent pixels show without a compositing manager).
QImage grabWindow(QWidget *window);

// A window with the pop-ups it opened (menus, notes), each drawn at its place
// on the screen, on one picture covering them all. With a compositing
// manager the picture is the screen itself around them, and the windows
// move together where the room for their shadows would leave the screen.
QImage grabWithPopups(QWidget *window, const QList<QWidget *> &popups);

// A desktop with something on it, for the windows the user looks through (a
// screen dimmed under a grey, an area laid over a screen, a text over a
// screen): vertical stripes, dark and light, each kStripe pixels wide from
// the screen's left edge, under every window of the run at `area`, from
// construction (before the window that takes a picture of the screens is
// shown) to destruction.
class ShotDesktop
{
public:
    static constexpr int kStripe = 40;
    static QColor dark() { return QColor(40, 70, 120); }
    static QColor light() { return QColor(215, 225, 240); }

    explicit ShotDesktop(const QRect &area);
    ~ShotDesktop();
    ShotDesktop(const ShotDesktop &) = delete;
    ShotDesktop &operator=(const ShotDesktop &) = delete;

    // The windows as the screen shows them over this desktop, taken from the
    // screen (offscreen: drawn over it) over `region` (global; null for the
    // windows' frames, with room for shadows where a compositing manager
    // runs).
    QImage grab(QWidget *window, const QList<QWidget *> &others = {}, const QRect &region = QRect()) const;

private:
    QWidget *m_desktop;
};

// The windows shown that set Qt::WA_TranslucentBackground without the window
// rule of agent/widgets/TranslucentWindow.h, since the list was last cleared.
QStringList &translucencyReport();

// A widget that is not a window of its own, shown in a plain host window of
// `width` x `height` at (10, 10) (the host's size is the picture's size).
QWidget *hostWidget(QWidget *widget, int width, int height);

} // namespace quill::shots
