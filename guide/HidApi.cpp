/*
 * Offers hidapi-style calls over one platform HidManager, which is made, used and destroyed on a
 * thread owned by the Layer singleton. runOnHidThread carries the manager's part of a call to that
 * thread and blocks until it is done. Input reports are copied there into the queue of each open
 * handle, and hid_read empties the queue without changing threads. Arrivals and removals update
 * the attached map, then travel to the main thread as queued calls. The layer's lock is taken
 * before a handle's lock, and neither is held while waiting for the layer's thread.
 */
#include "guide/HidApi.h"

#include "platform/HidManager.h"
#include "platform/LogCategories.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace quill::guide {

// While this is null, hot-plug records are logged and go no further.
HotPlugReceiver *g_main_windows = nullptr;

// Shared by the caller's hid_device and the layer's handles map, so it lasts until both have let
// go. Its lock covers the queue and the two flags.
struct HandleState
{
    explicit HandleState(uint32_t id) : serviceId(id) {}
    const uint32_t serviceId;
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::vector<uint8_t>> queue;
    // The removal callback sets gone and hid_close sets closing; either one wakes a waiting
    // hid_read and keeps new reports out of the queue.
    bool gone = false;
    bool closing = false;
};

struct hid_device
{
    std::shared_ptr<HandleState> state;
};

namespace {

constexpr int kFirstScanWaitMs = 2000;
const char kPathPrefix[] = "IOService:/Quillmere/HID@";

struct Layer
{
    std::mutex lock; // guards everything below but the manager
    QThread *thread = nullptr;
    QObject *context = nullptr;
    std::unique_ptr<platform::HidManager> manager; // used on the thread only
    std::map<uint32_t, platform::HidDeviceProperties> attached;
    // A multimap, because one device may be opened several times; each handle then queues its own
    // copy of a report.
    std::multimap<uint32_t, std::shared_ptr<HandleState>> handles;
    bool enumeratedOnce = false;
    HidManagerFactory factory;
};

// Hot-plug records posted by a manager that has since been shut down are
// dropped.
std::atomic<int> g_generation{0};

Layer &layer()
{
    static Layer l;
    return l;
}

// The result is zero-terminated because calloc clears the one extra character. Null when memory
// runs out.
wchar_t *wideCopy(const QString &text)
{
    const std::wstring w = text.toStdWString();
    auto *out = static_cast<wchar_t *>(std::calloc(w.size() + 1, sizeof(wchar_t)));
    if (out)
        std::wmemcpy(out, w.c_str(), w.size());
    return out;
}

// calloc leaves next, state, release_number and the usage fields at zero. The strings come from
// strdup and calloc, so the record has to be released with hid_free_enumeration, not delete.
hid_device_info *makeRecord(uint32_t serviceId, const platform::HidDeviceProperties &p)
{
    auto *info = static_cast<hid_device_info *>(std::calloc(1, sizeof(hid_device_info)));
    if (!info)
        return nullptr;
    info->path = strdup(hidPathOf(serviceId).toLatin1().constData());
    info->vendor_id = p.vendorId;
    info->product_id = p.productId;
    info->serial_number = wideCopy(p.serialNumber);
    info->manufacturer_string = wideCopy(p.manufacturer);
    info->product_string = wideCopy(p.product);
    info->interface_number = -1;
    info->max_output_report_len = std::max(0, p.maxOutputReportSize);
    return info;
}

// Hands a hot-plug record to the guide on the main thread.
void deliverToMain(uint32_t serviceId, const platform::HidDeviceProperties &p, int state)
{
    // Interfaces dropped here stay in the attached map, so hid_enumerate can still list them.
    if (p.vendorId != kGuideVendorId || p.maxOutputReportSize <= 7)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const int generation = g_generation.load();
    QMetaObject::invokeMethod(
        app,
        [serviceId, p, state, generation] {
            if (generation != g_generation.load())
                return;
            hid_device_info *info = makeRecord(serviceId, p);
            if (!info)
                return;
            info->state = state;
            ReceviceTabletPacketData(info);
            hid_free_enumeration(info);
        },
        Qt::QueuedConnection);
}

} // namespace

// The manager's arrival and removal callbacks, on the layer's thread.
void hid_notifaction_callback(uint32_t serviceId)
{
    Layer &l = layer();
    platform::HidDeviceProperties p;
    if (!l.manager || !l.manager->properties(serviceId, p))
        return;
    {
        std::lock_guard<std::mutex> g(l.lock);
        // Kept for the removal callback, which takes the properties from this map and does not ask
        // the manager for them.
        l.attached[serviceId] = p;
    }
    deliverToMain(serviceId, p, 1);
}

void hid_notifaction_callback2(uint32_t serviceId)
{
    Layer &l = layer();
    platform::HidDeviceProperties p;
    {
        std::lock_guard<std::mutex> g(l.lock);
        auto it = l.attached.find(serviceId);
        // A removal whose arrival was not recorded is ignored.
        if (it == l.attached.end())
            return;
        p = it->second;
        l.attached.erase(it);
        // Open handles learn that their device has gone before the guide does.
        auto range = l.handles.equal_range(serviceId);
        for (auto h = range.first; h != range.second; ++h) {
            // Setting the flag under the handle's lock means hid_read cannot miss the wake-up
            // between testing its condition and going to sleep.
            std::lock_guard<std::mutex> hg(h->second->lock);
            h->second->gone = true;
            h->second->arrived.notify_all();
        }
    }
    deliverToMain(serviceId, p, 2);
}

namespace {

void onInput(uint32_t serviceId, const uint8_t *report, size_t length)
{
    Layer &l = layer();
    std::lock_guard<std::mutex> g(l.lock);
    auto range = l.handles.equal_range(serviceId);
    for (auto h = range.first; h != range.second; ++h) {
        HandleState &s = *h->second;
        std::lock_guard<std::mutex> hg(s.lock);
        if (s.closing || s.gone)
            continue;
        s.queue.emplace_back(report, report + length);
        // With 32 reports waiting, the 33rd pushes out the first, so a slow reader loses old
        // input, not the newest.
        while (s.queue.size() > kHidQueueLength)
            s.queue.pop_front();
        s.arrived.notify_one();
    }
}

// The context object lives on the new thread, so work posted to it runs in that thread's event
// loop. Once the thread exists, further calls change nothing.
void ensureThread()
{
    Layer &l = layer();
    std::lock_guard<std::mutex> g(l.lock);
    if (l.thread)
        return;
    l.thread = new QThread;
    l.thread->setObjectName(QStringLiteral("GuideHid"));
    l.context = new QObject;
    l.context->moveToThread(l.thread);
    l.thread->start();
}

} // namespace

QString hidPathOf(uint32_t serviceId)
{
    return QLatin1String(kPathPrefix) + QString::number(serviceId);
}

// "IOService:/Quillmere/HID@42" gives 42 if that is a valid service id. A null path, another
// prefix or text that is not a number gives 0. The - 1 leaves the prefix's terminating zero out of
// the comparison.
uint32_t hidServiceOf(const char *path)
{
    if (!path || std::strncmp(path, kPathPrefix, sizeof kPathPrefix - 1) != 0)
        return 0;
    bool ok = false;
    const uint32_t id = QByteArray(path + sizeof kPathPrefix - 1).toUInt(&ok, 10);
    return ok && platform::isValidServiceId(id) ? id : 0;
}

// Used when the next manager is made; one that already exists stays until hidLayerShutdown, which
// keeps the factory.
void setHidManagerFactory(HidManagerFactory factory)
{
    std::lock_guard<std::mutex> g(layer().lock);
    layer().factory = std::move(factory);
}

// Do not call this from another thread while holding the layer's lock or a handle's lock: the
// layer's thread may need that lock before it can reach the work, and both threads would then wait
// forever.
void runOnHidThread(const std::function<void()> &work)
{
    ensureThread();
    Layer &l = layer();
    // A blocking queued call to the current thread would deadlock, so the work runs directly.
    if (QThread::currentThread() == l.thread) {
        work();
        return;
    }
    QMetaObject::invokeMethod(l.context, work, Qt::BlockingQueuedConnection);
}

void hid_notifaction_init()
{
    runOnHidThread([] {
        Layer &l = layer();
        if (l.manager)
            return;
        HidManagerFactory factory;
        {
            // Copied out so that the factory itself runs without the lock held.
            std::lock_guard<std::mutex> g(l.lock);
            factory = l.factory;
        }
        // Stored before start() because the arrival callback reads the device's properties through
        // l.manager and gives up while it is null.
        l.manager = factory ? factory() : platform::createHidManager();
        if (!l.manager)
            return;
        l.manager->setMatching({platform::HidMatch{kGuideVendorId, 0}});
        l.manager->setArrivalCallback(hid_notifaction_callback);
        l.manager->setRemovalCallback(hid_notifaction_callback2);
        if (!l.manager->start())
            qWarning() << "The HID devices cannot be watched; the guide sees none";
    });
}

hid_device_info *hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    hid_notifaction_init();
    Layer &l = layer();
    bool wait = false;
    {
        std::lock_guard<std::mutex> g(l.lock);
        wait = !l.enumeratedOnce;
        l.enumeratedOnce = true;
    }
    if (wait) {
        // The devices attached at start are listed once the manager has seen them.
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        while (!done && timer.elapsed() < kFirstScanWaitMs) {
            // Each check is a short job, so the layer's thread returns to its event loop between
            // polls and can handle arrivals. After 2000 ms the list is built from whatever has
            // been recorded by then.
            runOnHidThread([&done] { done = !layer().manager || layer().manager->firstScanDone(); });
            if (!done)
                QThread::msleep(5);
        }
    }
    std::map<uint32_t, platform::HidDeviceProperties> attached;
    runOnHidThread([&attached] {
        std::lock_guard<std::mutex> g(layer().lock);
        attached = layer().attached;
    });
    hid_device_info *first = nullptr;
    hid_device_info **tail = &first;
    // Map order makes the list ascend by service id. tail points at the link to fill next, so the
    // first record needs no special case.
    for (const auto &a : attached) {
        // Zero is a wildcard only when both ids are zero: (kGuideVendorId, 0) matches just
        // interfaces whose product id is 0.
        if ((vendor_id || product_id) && (a.second.vendorId != vendor_id || a.second.productId != product_id))
            continue;
        hid_device_info *info = makeRecord(a.first, a.second);
        // When memory runs out, the records made so far are still returned.
        if (!info)
            break;
        *tail = info;
        tail = &info->next;
    }
    return first;
}

void hid_free_enumeration(hid_device_info *devs)
{
    while (devs) {
        hid_device_info *next = devs->next;
        std::free(devs->path);
        std::free(devs->serial_number);
        std::free(devs->manufacturer_string);
        std::free(devs->product_string);
        std::free(devs);
        devs = next;
    }
}

hid_device_info *hid_devie_enumerate1(uint32_t serviceId)
{
    hid_notifaction_init();
    platform::HidDeviceProperties p;
    bool found = false;
    // Asks the manager directly, so the answer does not depend on the attached map.
    runOnHidThread([&] { found = layer().manager && layer().manager->properties(serviceId, p); });
    if (!found || p.vendorId != kGuideVendorId)
        return nullptr;
    return makeRecord(serviceId, p);
}

hid_device *hid_open_path(const char *path)
{
    hid_notifaction_init();
    const uint32_t id = hidServiceOf(path);
    if (!id)
        return nullptr;
    auto state = std::make_shared<HandleState>(id);
    bool opened = false;
    // The check, the opening and the registration are one job on the layer's thread, where
    // removals are handled too, so a removal cannot fall between them.
    runOnHidThread([&] {
        Layer &l = layer();
        {
            std::lock_guard<std::mutex> g(l.lock);
            if (!l.manager || !l.attached.count(id))
                return;
        }
        // Shared with the driver, which holds the device too.
        if (l.manager->open(id) != platform::kHidOk)
            return;
        std::lock_guard<std::mutex> g(l.lock);
        // One input callback serves all handles of a device, since onInput hands the report to
        // each; only the first handle installs it.
        const bool first = l.handles.count(id) == 0;
        l.handles.emplace(id, state);
        if (first)
            l.manager->setInputReportCallback(id, onInput);
        opened = true;
    });
    if (!opened)
        return nullptr;
    return new hid_device{state};
}

int hid_read(hid_device *device, unsigned char *data, size_t length)
{
    if (!device || !data)
        return -1;
    HandleState &s = *device->state;
    std::unique_lock<std::mutex> g(s.lock);
    s.arrived.wait_for(g, std::chrono::milliseconds(1), [&s] { return !s.queue.empty() || s.gone || s.closing; });
    // The queue is tested before the flags, so reports that came in before a removal are still
    // delivered; -1 follows once they are used up.
    if (!s.queue.empty()) {
        const std::vector<uint8_t> report = std::move(s.queue.front());
        s.queue.pop_front();
        // A report longer than the buffer is cut and the rest is lost: 12 bytes read with length
        // 10 return 10, and the next call starts on the next report.
        const size_t n = std::min(length, report.size());
        std::memcpy(data, report.data(), n);
        return static_cast<int>(n);
    }
    return s.gone || s.closing ? -1 : 0;
}

int hid_write(hid_device *device, const unsigned char *data, size_t length)
{
    if (!device || !data || length == 0)
        return -1;
    {
        // The lock is released before the write is passed on. onInput waits for it on the layer's
        // thread, so holding it across runOnHidThread could block both threads.
        std::lock_guard<std::mutex> g(device->state->lock);
        if (device->state->gone || device->state->closing)
            return -1;
    }
    int result = platform::kHidNoDevice;
    const uint32_t id = device->state->serviceId;
    runOnHidThread([&] {
        if (layer().manager)
            result = layer().manager->writeOutputReport(id, data, length);
    });
    return result == platform::kHidOk ? static_cast<int>(length) : -1;
}

int hid_get_indexed_string2(hid_device *device, int index, unsigned char *out, size_t length)
{
    if (!device || !out)
        return 0;
    // length includes the two header bytes that open a USB string descriptor. A request for 12
    // bytes therefore yields 10 bytes of body, and except for indexes 110 and 131 the last two
    // bytes of out are left as they were.
    length = std::min<size_t>(length, 64);
    if (length < 2)
        return 0;
    // Cleared first, so a descriptor shorter than the request is followed by zeros in out.
    uint8_t received[64] = {};
    int n = platform::kHidNoDevice;
    const uint32_t id = device->state->serviceId;
    runOnHidThread([&] {
        if (layer().manager)
            n = layer().manager->readStringDescriptor(id, index, received, length);
    });
    if (n < 0)
        return 0;
    if (index == 110 || index == 131) {
        // The first 62 bytes of the body, then two zero bytes.
        uint8_t copy[64] = {};
        std::memcpy(copy, received + 2, 62);
        std::memcpy(out, copy, length);
    } else {
        std::memcpy(out, received + 2, length - 2);
    }
    return 0;
}

void hid_close(hid_device *device)
{
    if (!device)
        return;
    // This copy keeps the state alive until the end, after the handles map has dropped its own.
    std::shared_ptr<HandleState> state = device->state;
    {
        std::lock_guard<std::mutex> g(state->lock);
        // Set before the work on the layer's thread, so a blocked hid_read returns and onInput
        // stops queueing at once.
        state->closing = true;
        state->queue.clear();
        state->arrived.notify_all();
    }
    runOnHidThread([&] {
        Layer &l = layer();
        std::lock_guard<std::mutex> g(l.lock);
        auto range = l.handles.equal_range(state->serviceId);
        for (auto h = range.first; h != range.second; ++h) {
            if (h->second == state) {
                l.handles.erase(h);
                break;
            }
        }
        bool gone = false;
        {
            std::lock_guard<std::mutex> hg(state->lock);
            gone = state->gone;
        }
        // A device that has gone is left alone.
        if (!gone && l.manager && l.handles.count(state->serviceId) == 0)
            l.manager->setInputReportCallback(state->serviceId, {});
    });
    delete device;
}

void ReceviceTabletPacketData(hid_device_info *info)
{
    if (!info)
        return;
    qCDebug(lcGuide) << "state:" << info->product_id << "," << info->state;
    if (g_main_windows)
        g_main_windows->ReceviceTabletAddAndRemoveDevice(info);
}

// Call this from a thread other than the layer's, because it waits for that thread to end. Without
// a thread it returns at once, since runOnHidThread would otherwise start one just to stop it.
void hidLayerShutdown()
{
    Layer &l = layer();
    QThread *thread = nullptr;
    {
        std::lock_guard<std::mutex> g(l.lock);
        thread = l.thread;
    }
    if (!thread)
        return;
    // The manager is stopped and destroyed on the thread that used it, while that thread's event
    // loop still runs.
    runOnHidThread([] {
        Layer &l = layer();
        if (l.manager)
            l.manager->stop();
        l.manager.reset();
        std::lock_guard<std::mutex> g(l.lock);
        l.attached.clear();
        l.handles.clear();
        l.enumeratedOnce = false;
    });
    ++g_generation;
    thread->quit();
    thread->wait();
    std::lock_guard<std::mutex> g(l.lock);
    // The context belongs to the layer's thread, so it is deleted only after wait() has seen that
    // thread finish.
    delete l.context;
    l.context = nullptr;
    delete l.thread;
    l.thread = nullptr;
}

} // namespace quill::guide
