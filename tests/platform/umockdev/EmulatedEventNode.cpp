/*
 * Plays an evdev input node for programs opened under umockdev: it answers their capability
 * queries, hands them the events a test puts out, and keeps the kernel's rules of exclusive grabs.
 * After attach(), each client that connects gets a queue of its own; put() fills the queues and a
 * client's read drains only its own. While one client holds the grab, put() passes over the
 * others. The list of clients, the holder and the count of refused grabs are shared by the test's
 * calls and the umockdev handlers, under one mutex. EventNodeReader is the opposite end, a plain
 * client that opens such a node and collects what arrives.
 */
#include "EmulatedEventNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quill::test {

namespace {

// The bytes of a capability mask with `bits` set, as evdev writes one.
std::vector<uint8_t> mask(size_t length, std::initializer_list<int> bits)
{
    std::vector<uint8_t> out(length, 0);
    for (int bit : bits) {
        // A bit past the caller's buffer is dropped. BTN_TOUCH is 330, so it sets bit 2 of byte 41
        // and shows only in a mask of at least 42 bytes.
        if (size_t(bit / 8) < length)
            out[size_t(bit / 8)] |= uint8_t(1u << (bit % 8));
    }
    return out;
}

// Copies `bytes` into the caller's memory behind the ioctl's pointer.
bool answer(UMockdevIoctlClient *client, const std::vector<uint8_t> &bytes)
{
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    GError *error = nullptr;
    UMockdevIoctlData *d = umockdev_ioctl_data_resolve(arg, 0, bytes.size(), &error);
    g_clear_error(&error);
    // On failure the request is completed here with EFAULT, so the caller completes it only when
    // this returns true; otherwise it would be completed twice.
    if (!d) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return false;
    }
    umockdev_ioctl_data_update(d, 0, const_cast<guint8 *>(bytes.data()), int(bytes.size()));
    return true;
}

template <typename T>
std::vector<uint8_t> bytesOf(const T &value)
{
    const auto *p = reinterpret_cast<const uint8_t *>(&value);
    return std::vector<uint8_t>(p, p + sizeof value);
}

} // namespace

input_event inputEvent(uint16_t type, uint16_t code, int32_t value)
{
    // The timestamp stays zero.
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

EmulatedEventNode::EmulatedEventNode(EmulatedKernel &kernel, QByteArray devnode, std::string name, uint16_t vendor,
                                     uint16_t product)
    : m_kernel(kernel), m_devnode(std::move(devnode)), m_name(std::move(name)), m_vendor(vendor), m_product(product)
{
}

EmulatedEventNode::~EmulatedEventNode()
{
    detach();
}

bool EmulatedEventNode::attach()
{
    // A second attach() without a detach() between them is refused and leaves the first in place.
    if (m_handler || !m_kernel.testbed())
        return false;
    m_handler = umockdev_ioctl_base_new();
    // The handlers are connected before the node is attached, so that the first client to open it
    // is already recorded.
    m_gate = std::make_unique<HandlerGate<EmulatedEventNode>>(this);
    m_gate->connect<&EmulatedEventNode::onIoctl>(m_handler, "handle-ioctl");
    m_gate->connect<&EmulatedEventNode::onRead>(m_handler, "handle-read");
    m_gate->connect<&EmulatedEventNode::onConnected>(m_handler, "client-connected");
    GError *error = nullptr;
    if (!umockdev_testbed_attach_ioctl(m_kernel.testbed(), m_devnode.constData(), m_handler, &error)) {
        ADD_FAILURE() << (error ? error->message : "cannot attach ") << m_devnode.constData();
        g_clear_error(&error);
        // Back to the unattached state, so that attach() can be tried again and detach() has
        // nothing to do.
        m_gate.reset();
        g_object_unref(m_handler);
        m_handler = nullptr;
        return false;
    }
    return true;
}

void EmulatedEventNode::detach()
{
    if (!m_handler)
        return;
    // A call still on its way answers as a gone node from now on.
    m_gate.reset();
    GError *error = nullptr;
    umockdev_testbed_detach_ioctl(m_kernel.testbed(), m_devnode.constData(), &error);
    g_clear_error(&error);
    g_object_unref(m_handler);
    m_handler = nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    // Gives back the references taken in onConnected(). The holder is a bare pointer to one of
    // these clients and has to be cleared with them.
    for (Reader &r : m_readers)
        g_object_unref(r.client);
    m_readers.clear();
    m_holder = nullptr;
}

// The caller holds m_lock. Closed clients are noticed only when this runs, so whatever depends on
// the holder calls it first.
void EmulatedEventNode::dropClosed()
{
    for (auto it = m_readers.begin(); it != m_readers.end();) {
        if (umockdev_ioctl_client_get_connected(it->client)) {
            ++it;
            continue;
        }
        // The kernel lets go of a grab when its node is closed.
        if (m_holder == it->client)
            m_holder = nullptr;
        g_object_unref(it->client);
        it = m_readers.erase(it);
    }
}

// One call is one frame: the closing SYN_REPORT is added here, so three events reach a reader as
// four. What a grab keeps from a reader is lost to it, not delivered later, while events queued
// before the grab stay readable.
void EmulatedEventNode::put(const std::vector<input_event> &events)
{
    std::lock_guard<std::mutex> lock(m_lock);
    dropClosed();
    for (Reader &r : m_readers) {
        if (m_holder && m_holder != r.client)
            continue;
        r.queue.insert(r.queue.end(), events.begin(), events.end());
        r.queue.push_back(inputEvent(EV_SYN, SYN_REPORT, 0));
    }
}

bool EmulatedEventNode::held() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Without this, a client that closed the node while grabbing it would still count as its
    // holder.
    const_cast<EmulatedEventNode *>(this)->dropClosed();
    return m_holder != nullptr;
}

int EmulatedEventNode::refusedGrabs() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_refused;
}

void EmulatedEventNode::onConnected(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedEventNode *self)
{
    std::lock_guard<std::mutex> lock(self->m_lock);
    // The reference keeps the pointer valid after the client disconnects, until dropClosed() or
    // detach() releases it. The queue starts empty, so a new client sees nothing put out earlier.
    self->m_readers.push_back({static_cast<UMockdevIoctlClient *>(g_object_ref(client)), {}});
}

int EmulatedEventNode::onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedEventNode *self)
{
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (_IOC_TYPE(request) != 'E') {
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
    if (request == EVIOCGRAB) {
        // EVIOCGRAB carries its value in the argument itself, not behind a pointer, so nothing is
        // resolved. It is also a write request and must be handled before the direction check
        // below, which would turn it away with EINVAL.
        const unsigned long take = *reinterpret_cast<unsigned long *>(umockdev_ioctl_client_get_arg(client)->data);
        std::lock_guard<std::mutex> lock(self->m_lock);
        self->dropClosed();
        if (take) {
            // The kernel refuses a second grab, also the holder's own.
            if (self->m_holder) {
                // Only refused takes are counted; a release by a client that is not the holder
                // fails with EINVAL and leaves the count alone.
                ++self->m_refused;
                umockdev_ioctl_client_complete(client, -1, EBUSY);
                return TRUE;
            }
            self->m_holder = client;
        } else {
            if (self->m_holder != client) {
                umockdev_ioctl_client_complete(client, -1, EINVAL);
                return TRUE;
            }
            self->m_holder = nullptr;
        }
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    if (_IOC_DIR(request) != _IOC_READ) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return TRUE;
    }
    const size_t length = _IOC_SIZE(request);
    // Name, bit mask and axis requests encode the caller's buffer length, so they are matched by
    // number alone; version and id have a fixed size and are compared whole.
    const unsigned nr = _IOC_NR(request);
    std::vector<uint8_t> reply(length, 0); // what the device does not have: nothing set
    if (request == EVIOCGVERSION) {
        reply = bytesOf(int(EV_VERSION));
    } else if (request == EVIOCGID) {
        input_id id{};
        id.bustype = BUS_USB;
        id.vendor = self->m_vendor;
        id.product = self->m_product;
        reply = bytesOf(id);
    } else if (nr == _IOC_NR(EVIOCGNAME(0))) {
        // Keeps the last byte zero as terminator: a 10-character name in an 8-byte buffer gives 7
        // characters and the zero.
        std::memcpy(reply.data(), self->m_name.c_str(), std::min(length ? length - 1 : 0, self->m_name.size()));
    } else if (nr == _IOC_NR(EVIOCGBIT(0, 0))) {
        reply = mask(length, {EV_SYN, EV_KEY, EV_ABS});
    } else if (nr == _IOC_NR(EVIOCGBIT(EV_KEY, 0))) {
        reply = mask(length, {BTN_TOOL_PEN, BTN_TOUCH, BTN_STYLUS});
    } else if (nr == _IOC_NR(EVIOCGBIT(EV_ABS, 0))) {
        reply = mask(length, {ABS_X, ABS_Y, ABS_PRESSURE});
    } else if (nr >= _IOC_NR(EVIOCGABS(0)) && nr < _IOC_NR(EVIOCGABS(ABS_CNT))) {
        input_absinfo axis{};
        // Pressure runs from 0 to 8191 and every other axis from 0 to 32767, even those missing
        // from the ABS mask.
        axis.maximum = nr == _IOC_NR(EVIOCGABS(ABS_PRESSURE)) ? 8191 : 32767;
        reply = bytesOf(axis);
    }
    // Cut or zero-padded to the length in the request, so the answer never writes past the
    // caller's buffer.
    reply.resize(length);
    if (answer(client, reply))
        umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
}

int EmulatedEventNode::onRead(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedEventNode *self)
{
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    std::vector<input_event> out;
    {
        std::lock_guard<std::mutex> lock(self->m_lock);
        for (Reader &r : self->m_readers) {
            if (r.client != client)
                continue;
            // Only whole events are handed out; a buffer smaller than one event gets EAGAIN like
            // an empty queue, and what does not fit waits for the next read.
            const size_t fit = size_t(arg->data_len) / sizeof(input_event);
            while (!r.queue.empty() && out.size() < fit) {
                out.push_back(r.queue.front());
                r.queue.pop_front();
            }
        }
    }
    if (out.empty()) {
        // An empty queue never blocks the reader, whether or not it opened the node non-blocking.
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return TRUE;
    }
    const size_t bytes = out.size() * sizeof(input_event);
    umockdev_ioctl_data_update(arg, 0, reinterpret_cast<guint8 *>(out.data()), int(bytes));
    umockdev_ioctl_client_complete(client, long(bytes), 0);
    return TRUE;
}

EventNodeReader::EventNodeReader(const QByteArray &devnode)
    : m_fd(::open(devnode.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
{
    // Asked as libinput asks it; the answer also says that the node knows
    // this reader, so that what is put out from now on reaches it.
    int version = 0;
    if (m_fd >= 0 && ::ioctl(m_fd, EVIOCGVERSION, &version) < 0) {
        ::close(m_fd);
        // From here on read() returns nothing, as after a failed open.
        m_fd = -1;
    }
}

EventNodeReader::~EventNodeReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Drains the node in batches of up to 64 events until a read gives nothing more. An error ends it
// just as an empty queue does, so an empty result does not tell the two apart.
std::vector<input_event> EventNodeReader::read()
{
    std::vector<input_event> out;
    input_event buffer[64];
    for (;;) {
        const ssize_t n = m_fd < 0 ? -1 : ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            return out;
        out.insert(out.end(), buffer, buffer + size_t(n) / sizeof(input_event));
    }
}

} // namespace quill::test
