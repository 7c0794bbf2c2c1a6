/*
 * Keeps the current display layout in memory and answers questions about it, calling the
 * registered callbacks when it changes. New layouts go through applyLayout, which compares, stores
 * and then notifies, so a repeated layout stays silent. StaticDisplays starts from a fixed layout
 * and, where the compositor turns displays, corrects it from the compositor's answers: the watch
 * or a turn asks, and follow applies what comes back. displays() hands out the backend, made at
 * its first use: RandR when DISPLAY is set and it works, else StaticDisplays.
 */
#include "platform/Displays.h"

#include "platform/CompositorCalls.h"
#include "platform/DisplayRotation.h"
#include "platform/DisplaysX11.h"
#include "platform/LogCategories.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QUuid>

#include <memory>

namespace quill::platform {

namespace {

bool sameInfo(const DisplayInfo &a, const DisplayInfo &b)
{
    return a.id == b.id && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height
        && a.rotation == b.rotation && a.main == b.main && a.active == b.active;
}

// Order counts: the same two displays listed the other way round are a different layout, and the
// callbacks run.
bool sameLayout(const std::vector<DisplayRecord> &a, const std::vector<DisplayRecord> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!sameInfo(a[i].info, b[i].info) || a[i].productName != b[i].productName
            || a[i].uuid != b[i].uuid || a[i].outputName != b[i].outputName)
            return false;
    }
    return true;
}

} // namespace

// Returns how many displays there are, not how many were written: with three displays and a
// capacity of 2 it fills out[0] and out[1] and returns 3. With a capacity of 0, `out` is not
// touched and may be null.
int Displays::onlineDisplays(DisplayInfo *out, int capacity) const
{
    const int count = static_cast<int>(m_layout.size());
    for (int i = 0; i < count && i < capacity; ++i)
        out[i] = m_layout[i].info;
    return count;
}

int Displays::activeDisplays(DisplayInfo *out, int capacity) const
{
    int count = 0;
    for (const DisplayRecord &d : m_layout) {
        if (!d.info.active)
            continue;
        if (count < capacity)
            out[count] = d.info;
        // Counts on past the capacity, so the caller learns the size it needs; inactive displays
        // leave no gap in `out`.
        ++count;
    }
    return count;
}

uint32_t Displays::mainDisplay() const
{
    for (const DisplayRecord &d : m_layout)
        if (d.info.main)
            return d.info.id;
    // With no display marked main the first one stands in; 0 means there is no display.
    return m_layout.empty() ? 0 : m_layout.front().info.id;
}

QString Displays::productName(uint32_t id) const
{
    for (const DisplayRecord &d : m_layout)
        if (d.info.id == id)
            return d.productName;
    return QString();
}

QString Displays::uuid(uint32_t id) const
{
    for (const DisplayRecord &d : m_layout)
        if (d.info.id == id)
            return d.uuid;
    return QString();
}

// The caller must remove the callback by its handle before anything it captures goes away; handles
// count upwards and are not reused.
int Displays::addReconfigurationCallback(Callback callback)
{
    const int handle = m_nextHandle++;
    m_callbacks.emplace(handle, Registered{std::move(callback), false, nullptr});
    return handle;
}

// Gives no handle back: the entry lasts until the first change after `context` is gone, when
// fireCallbacks drops it uncalled.
void Displays::addReconfigurationCallback(QObject *context, Callback callback)
{
    m_callbacks.emplace(m_nextHandle++, Registered{std::move(callback), true, context});
}

void Displays::removeReconfigurationCallback(int handle)
{
    m_callbacks.erase(handle);
}

bool Displays::applyLayout(std::vector<DisplayRecord> layout)
{
    if (sameLayout(layout, m_layout))
        return false;
    // Stored before the callbacks run, so they read the new layout, and one that applies the same
    // layout again gets false instead of starting another round.
    m_layout = std::move(layout);
    fireCallbacks();
    return true;
}

void Displays::fireCallbacks()
{
    // A callback may remove itself or others: walk the handles as they were,
    // skipping any that are gone by the time their turn comes.
    std::vector<int> handles;
    handles.reserve(m_callbacks.size());
    for (const auto &entry : m_callbacks)
        handles.push_back(entry.first);
    for (int handle : handles) {
        // Looked up afresh by handle, since an earlier callback may have erased the entry.
        // Callbacks added during the walk wait for the next change.
        auto it = m_callbacks.find(handle);
        if (it == m_callbacks.end())
            continue;
        // The flag tells an entry whose context has died from one registered without a context,
        // which must still run.
        if (it->second.guarded && !it->second.context) {
            m_callbacks.erase(it);
            continue;
        }
        Callback callback = it->second.callback; // the callback may erase its own entry
        callback();
    }
}

QString displayUuid(const QString &key)
{
    // A version 5 UUID is computed from namespace and key alone, so a key gives the same UUID in
    // every run. Changing this namespace would change the UUID of every display.
    static const QUuid ns(QStringLiteral("{6f1c2a48-2b8e-4f7a-9a63-3c1d2e4b5a70}"));
    return QUuid::createUuidV5(ns, key).toString(QUuid::WithoutBraces).toUpper();
}

QString edidMonitorName(const QByteArray &edid)
{
    if (edid.size() < 128)
        return QString();
    // The four 18-byte descriptors of the base block; a display descriptor
    // starts with two zero bytes where a timing would have its clock. A name
    // longer than one descriptor's 13 characters goes on in the next one.
    QByteArray name;
    // Offsets 54, 72, 90 and 108; the last descriptor ends at 126, before the extension count and
    // the checksum.
    for (int off = 54; off + 18 <= 126; off += 18) {
        const unsigned char *d = reinterpret_cast<const unsigned char *>(edid.constData()) + off;
        if (d[0] != 0 || d[1] != 0 || d[3] != 0xFC)
            continue;
        // Bytes 5 to 17 hold the text; a newline ends a name shorter than 13 characters, and the
        // spaces padding it are trimmed at the end.
        QByteArray text(reinterpret_cast<const char *>(d + 5), 13);
        const int nl = text.indexOf('\n');
        if (nl >= 0)
            text.truncate(nl);
        name += text;
    }
    // Only printable ASCII belongs in the field; anything else is damage.
    for (char &c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            c = ' ';
    }
    return QString::fromLatin1(name).trimmed();
}

// Reads comma-separated entries: "1920x1080+0+0,1080x1920+1920+0@90:Side" gives display 1, the
// main one, and display 2 at x 1920, turned by 90 degrees and named "Side". A name cannot hold a
// comma. One bad entry refuses the whole text and leaves `out` as it was; a text without entries
// succeeds with an empty list.
bool parseDisplaySpec(const QString &spec, std::vector<DisplayRecord> &out)
{
    static const QRegularExpression entry(QStringLiteral(
        R"(^\s*(\d+)x(\d+)([+-]\d+)([+-]\d+)(?:@(\d+))?(?::(.*))?$)"));
    std::vector<DisplayRecord> result;
    const QStringList parts = spec.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const QRegularExpressionMatch m = entry.match(parts[i]);
        if (!m.hasMatch()) {
            qWarning("Displays: cannot read display entry \"%s\"", qUtf8Printable(parts[i]));
            return false;
        }
        DisplayRecord d;
        d.info.id = static_cast<uint32_t>(i + 1);
        d.info.width = m.captured(1).toDouble();
        d.info.height = m.captured(2).toDouble();
        d.info.x = m.captured(3).toDouble();
        d.info.y = m.captured(4).toDouble();
        const int rotation = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
        if (rotation % 90 != 0 || rotation < 0 || rotation >= 360) {
            qWarning("Displays: rotation %d of \"%s\" is not 0, 90, 180 or 270", rotation,
                     qUtf8Printable(parts[i]));
            return false;
        }
        d.info.rotation = rotation;
        d.info.main = i == 0;
        d.productName = m.captured(6).trimmed();
        if (d.productName.isEmpty())
            d.productName = QStringLiteral("Display %1").arg(i + 1);
        // The position in the key keeps two displays of one name apart; moving an entry in the
        // list therefore changes its UUID.
        d.uuid = displayUuid(QStringLiteral("%1:%2").arg(i + 1).arg(d.productName));
        // The pattern accepts zeros, so "0x1080+0+0" gets this far.
        if (d.info.width <= 0 || d.info.height <= 0) {
            qWarning("Displays: display \"%s\" has no area", qUtf8Printable(parts[i]));
            return false;
        }
        result.push_back(std::move(d));
    }
    out = std::move(result);
    return true;
}

StaticDisplays::StaticDisplays(std::vector<DisplayRecord> layout)
    : m_way(rotationWayFor(QProcessEnvironment::systemEnvironment()))
{
    applyLayout(std::move(layout));
    // m_calls stays null from here on, which is how rotateDisplay knows that nothing can turn a
    // display.
    if (!compositorTurnsDisplays(m_way))
        return;
    m_calls = std::make_unique<CompositorCalls>();
    auto watch = std::make_unique<CompositorOutputWatch>(m_way, [this] { followCompositorLater(); });
    // Its signals need the main thread's loop, whichever thread asked first.
    if (QCoreApplication *app = QCoreApplication::instance())
        watch->moveToThread(app->thread());
    m_watch = std::move(watch);
    // The compositor's names for the displays, by which they are found in
    // its answers once their places change.
    followCompositorLater();
}

StaticDisplays::~StaticDisplays()
{
    // No change signal may ask again while the calls end.
    m_watch.reset();
    m_calls.reset();
}

void StaticDisplays::followCompositorLater()
{
    m_calls->ask(CompositorCalls::outputsOf(m_way), [this](const CompositorAnswer &answer) { follow(answer); });
}

void StaticDisplays::follow(const CompositorAnswer &answer)
{
    // Without an answer the last known layout stands.
    if (!answer.answered)
        return;
    // Works on a copy, so that applyLayout can compare it with the stored layout and notify.
    std::vector<DisplayRecord> followed = layout();
    if (followCompositor(followed, answer.outputs))
        applyLayout(std::move(followed));
}

// The layout is not changed to the requested degrees here; it changes only once follow gets the
// compositor's answer.
bool StaticDisplays::rotateDisplay(uint32_t id, int degrees)
{
    if (!m_calls) {
        qCDebug(lcPlatform, "Displays: rotating display %u to %d degrees is not available without X11 or a Wayland "
                            "desktop that turns displays",
                id, degrees);
        return false;
    }
    // What the compositor made of it, which its change signal may bring
    // later too.
    return m_calls->turn(m_way, layout(), id, degrees, true, [this](const CompositorAnswer &answer) { follow(answer); });
}

static std::unique_ptr<Displays> makeSystemDisplays()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (std::unique_ptr<Displays> x11 = createX11Displays())
            return x11;
        qWarning("Displays: DISPLAY is set but RandR is not usable; using the fixed layout");
    }
    std::vector<DisplayRecord> layout;
    const QString spec = qEnvironmentVariable("QUILLMERE_DISPLAYS");
    // The emptiness check is needed because a text of commas alone parses successfully into no
    // displays.
    if (spec.isEmpty() || !parseDisplaySpec(spec, layout) || layout.empty()) {
        layout.clear();
        parseDisplaySpec(QStringLiteral("1920x1080+0+0"), layout);
    }
    return std::make_unique<StaticDisplays>(std::move(layout));
}

static std::unique_ptr<Displays> s_systemDisplays;
// Borrowed, and takes precedence over the owned system backend while set.
static Displays *s_displays = nullptr;

Displays &displays()
{
    if (s_displays)
        return *s_displays;
    if (!s_systemDisplays)
        s_systemDisplays = makeSystemDisplays();
    return *s_systemDisplays;
}

// The caller keeps ownership and must keep `d` alive while it is set; null brings the system's
// displays back.
void setDisplays(Displays *d)
{
    s_displays = d;
}

} // namespace quill::platform
