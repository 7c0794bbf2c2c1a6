#include "platform/SystemEventSink.h"

#include "platform/VirtualPen.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

#ifdef QUILLMERE_HAVE_PLIST
#include <plist/plist.h>
#endif

namespace quill::platform {

static QString globalPreferencesPath()
{
    return QDir::homePath() + QStringLiteral("/Library/Preferences/.GlobalPreferences.plist");
}

SystemEventSink::SystemEventSink()
    : SystemEventSink(qEnvironmentVariable("QUILLMERE_EVENT_LOG"),
                      !qEnvironmentVariableIsEmpty("DISPLAY"))
{
}

SystemEventSink::SystemEventSink(const QString &logPath, bool useX11)
    : m_prefsPath(QFile::encodeName(globalPreferencesPath()))
{
    if (!logPath.isEmpty()) {
        m_log = std::make_unique<EventLog>(logPath);
        if (!m_log->isOpen())
            m_log.reset();
    }
    if (useX11)
        m_x11 = XTestPoster::open();
}

SystemEventSink::~SystemEventSink() = default;

void SystemEventSink::postMouse(const MouseEvent &event)
{
    if (m_log)
        m_log->logMouse(event);
    // What the pen carries alone does not go through XTest as well: the
    // pointer would get each move twice.
    const bool penAlone = event.pen && event.pen->post(event);
    if (m_x11 && !penAlone)
        m_x11->mouse(event);
    if (event.type != kEventTabletPointer) {
        m_last.x = event.x;
        m_last.y = event.y;
    }
}

void SystemEventSink::postScroll(const ScrollEvent &event)
{
    if (m_log)
        m_log->logScroll(event);
    if (m_x11)
        m_x11->scroll(event);
}

void SystemEventSink::postKey(const KeyEvent &event, int64_t pid)
{
    if (m_log)
        m_log->logKey(event, pid, pointerLocation());
    // X has no per-process delivery; a key for a process goes to the focus,
    // which is where the front process's window is.
    if (m_x11)
        m_x11->key(event);
}

void SystemEventSink::postSystemKey(const SystemKeyEvent &event)
{
    if (m_log)
        m_log->logSystemKey(event, pointerLocation());
    if (m_x11)
        m_x11->systemKey(event);
}

PointerLocation SystemEventSink::pointerLocation() const
{
    PointerLocation at;
    if (m_x11 && m_x11->pointer(at))
        return at;
    return m_last;
}

bool SystemEventSink::naturalScrolling() const
{
    // Asked at every proximity entry: re-read only when the file changed.
    struct stat st;
    if (::stat(m_prefsPath.constData(), &st) != 0) {
        m_prefsSeen = false;
        m_natural = true;
        return m_natural;
    }
    if (!m_prefsSeen || st.st_mtim.tv_sec != m_prefsTime.tv_sec
        || st.st_mtim.tv_nsec != m_prefsTime.tv_nsec) {
        m_prefsSeen = true;
        m_prefsTime = st.st_mtim;
        m_natural = readNaturalScrolling(QFile::decodeName(m_prefsPath));
    }
    return m_natural;
}

bool readNaturalScrolling(const QString &plistPath)
{
    QFile file(plistPath);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray bytes = file.readAll();
#ifdef QUILLMERE_HAVE_PLIST
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        qWarning("Preferences: %s is not a property list; natural scrolling stays on",
                 qUtf8Printable(plistPath));
        if (root)
            plist_free(root);
        return true;
    }
    bool natural = true;
    plist_t node = plist_dict_get_item(root, "com.apple.swipescrolldirection");
    if (node) {
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t v = 1;
            plist_get_bool_val(node, &v);
            natural = v != 0;
            break;
        }
        case PLIST_UINT: {
            uint64_t v = 1;
            plist_get_uint_val(node, &v);
            natural = v != 0;
            break;
        }
        default:
            break;
        }
    }
    plist_free(root);
    return natural;
#else
    Q_UNUSED(bytes);
    return true;
#endif
}

static std::unique_ptr<EventSink> s_systemSink;
static EventSink *s_sink = nullptr;

EventSink &eventSink()
{
    if (s_sink)
        return *s_sink;
    if (!s_systemSink)
        s_systemSink = std::make_unique<SystemEventSink>();
    return *s_systemSink;
}

void setEventSink(EventSink *sink)
{
    s_sink = sink;
}

} // namespace quill::platform
