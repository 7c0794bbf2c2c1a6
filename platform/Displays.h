#pragma once
// The display layout: online and active displays with their bounds, rotation,
// id, UUID text and product name, the main display, reconfiguration callbacks
// and rotating a display. Backends: X11 RandR when DISPLAY is set, the
// QUILLMERE_DISPLAYS variable otherwise, else one 1920x1080 display; tests
// install a TestDisplays.
//
// The list queries copy into a caller's array and never allocate: the pen
// path asks for the active displays on every move.

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quill::platform {

enum class RotationWay;
class CompositorCalls;
struct CompositorAnswer;

// A display's rotation is the angle its picture is turned counter-clockwise
// (RandR's, Wayland's and KScreen's sense), the turn the driver's mapping of
// a pen display's pen expects: 90 is xrandr's "left", Mutter's transform 1
// and KScreen's "left".
struct DisplayInfo
{
    uint32_t id = 0;
    double x = 0, y = 0;            // global points, origin top left
    double width = 0, height = 0;
    double rotation = 0;            // degrees, counter-clockwise
    bool main = false;
    bool active = true;             // online and drawing (not asleep or mirrored away)
};

// One display as a backend knows it: its geometry and its texts.
struct DisplayRecord
{
    DisplayInfo info;
    QString productName; // the monitor's own name (from its EDID), else the output's
    QString uuid;
    QString outputName;  // the connector ("DP-1") where the backend knows it
};

class Displays
{
public:
    using Callback = std::function<void()>;

    virtual ~Displays() = default;

    // Copy up to `capacity` displays into `out`, in one consistent order (the
    // main display first); returns how many there are, which may exceed
    // `capacity`.
    int onlineDisplays(DisplayInfo *out, int capacity) const;
    int activeDisplays(DisplayInfo *out, int capacity) const;
    uint32_t mainDisplay() const;                 // 0 with no display
    QString productName(uint32_t id) const;       // empty when unknown
    QString uuid(uint32_t id) const;              // empty when unknown

    // Called on the main thread once per completed change of the layout.
    // Returns a handle for removeReconfigurationCallback.
    int addReconfigurationCallback(Callback callback);
    void removeReconfigurationCallback(int handle);
    // The same for as long as `context` lives: its owner need not remove it,
    // nor outlive this service.
    void addReconfigurationCallback(QObject *context, Callback callback);

    // Turns a display to `degrees` (0, 90, 180, 270, counter-clockwise); false with a
    // log line when the backend cannot. Where a Wayland compositor turns it,
    // true once it is asked: the layout changes when the compositor has
    // turned it, and a refusal is logged then.
    virtual bool rotateDisplay(uint32_t id, int degrees) = 0;

    // The layout as it is now.
    std::vector<DisplayRecord> layout() const { return m_layout; }

protected:
    // Installs a new layout; when it differs from the current one every
    // callback runs once. Returns whether it differed.
    bool applyLayout(std::vector<DisplayRecord> layout);
    void fireCallbacks();

private:
    std::vector<DisplayRecord> m_layout;
    struct Registered
    {
        Callback callback;
        bool guarded = false;
        QPointer<QObject> context;
    };
    std::map<int, Registered> m_callbacks;
    int m_nextHandle = 1;
};

// A display's UUID text, the same in every run for the same `key` (what a
// backend knows the display by).
QString displayUuid(const QString &key);

// The monitor name of an EDID block: the text of its monitor-name display
// descriptor (tag 0xFC), up to its line feed, without the padding blanks.
// Empty when the block is shorter than 128 bytes or has no such descriptor.
QString edidMonitorName(const QByteArray &edid);

// Parses the QUILLMERE_DISPLAYS form "WxH+X+Y[@rotation][:name],..." (for
// example "1920x1080+0+0,2560x1440+1920+0@90:Pen Display"). The first display
// is the main one. False with a log line on a malformed entry.
bool parseDisplaySpec(const QString &spec, std::vector<DisplayRecord> &out);

// A fixed layout: from QUILLMERE_DISPLAYS, or one 1920x1080 display. Under a
// Wayland desktop that can turn displays its rotation goes to the compositor,
// and the displays the compositor has (found by name, else by place and
// size) take its places, sizes and rotations: read back after each turn and
// whenever the compositor says its outputs changed, so that a turn it refused
// or turned back leaves them as they are on the screen. The compositor is
// asked off the main thread: a turn returns once it is asked, and the layout
// changes (with its callbacks) when the compositor's answer comes.
class StaticDisplays final : public Displays
{
public:
    explicit StaticDisplays(std::vector<DisplayRecord> layout);
    ~StaticDisplays() override;
    bool rotateDisplay(uint32_t id, int degrees) override;

private:
    void followCompositorLater();
    void follow(const CompositorAnswer &answer);

    RotationWay m_way;
    std::unique_ptr<CompositorCalls> m_calls;
    std::unique_ptr<QObject> m_watch;
};

// The program's display service: chosen by the environment at first use
// unless a test installed another.
Displays &displays();
void setDisplays(Displays *displays); // nullptr restores the system's

} // namespace quill::platform
