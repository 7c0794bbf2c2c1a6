/*
 * Answers the ioctls and writes that a program under test makes on /dev/uinput and keeps what they
 * ask for, so a test can look at the devices afterwards. The constructor hooks onIoctl and onWrite
 * to one handler object and puts the node into the test bed. Both callbacks find the caller's
 * record through of() and change it under m_lock, while the test's thread reads copies through
 * devices(). A callback completes the client's request once on each path and returns TRUE to say
 * that it was handled.
 */
#include "EmulatedUinput.h"

#include <gtest/gtest.h>

// GLib names a structure member "signals", a word Qt takes for itself.
#pragma push_macro("signals")
#undef signals
#include <umockdev.h>
#pragma pop_macro("signals")

#include <cerrno>
#include <cstring>

namespace quill::test {

namespace {

// The ioctl's number within uinput's ('U') and its argument as a value.
unsigned number(unsigned long request)
{
    return _IOC_NR(request);
}

unsigned long value(UMockdevIoctlData *arg)
{
    // The UI_SET_*BIT calls pass their number in the argument word itself, so there is no pointer
    // to follow here.
    return *reinterpret_cast<unsigned long *>(arg->data);
}

// The bytes behind the ioctl's pointer argument; null when unreadable.
UMockdevIoctlData *pointed(UMockdevIoctlData *arg, size_t length)
{
    GError *error = nullptr;
    // The error's text is dropped: callers need just the null, which they answer with EFAULT.
    UMockdevIoctlData *d = umockdev_ioctl_data_resolve(arg, 0, length, &error);
    g_clear_error(&error);
    return d;
}

} // namespace

EmulatedUinput::EmulatedUinput(EmulatedKernel &kernel) : m_kernel(kernel)
{
    // Without a test bed m_handler stays null, isAttached() says false and the destructor has
    // nothing to undo.
    if (!kernel.testbed())
        return;
    GError *error = nullptr;
    m_handler = umockdev_ioctl_base_new();
    // `this` is handed over as a plain pointer and comes back as `self` in the callbacks.
    g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(onIoctl), this);
    g_signal_connect(m_handler, "handle-write", G_CALLBACK(onWrite), this);
    // The node as the kernel's misc device shows it; its calls come here.
    static const char record[] = "P: /devices/virtual/misc/uinput\nN: uinput\nE: DEVNAME=/dev/uinput\n"
                                 "E: MAJOR=10\nE: MINOR=223\nE: SUBSYSTEM=misc\nA: dev=10:223\n";
    if (!umockdev_testbed_attach_ioctl(kernel.testbed(), "/dev/uinput", m_handler, &error)
        || !umockdev_testbed_add_from_string(kernel.testbed(), record, &error)) {
        ADD_FAILURE() << (error ? error->message : "cannot attach /dev/uinput");
        g_clear_error(&error);
        g_object_unref(m_handler);
        m_handler = nullptr;
    }
}

EmulatedUinput::~EmulatedUinput()
{
    // Null also after a failed attach, where the constructor has already dropped its reference.
    // Past this point m_kernel is used, so the kernel must outlive this object.
    if (!m_handler)
        return;
    GError *error = nullptr;
    umockdev_testbed_detach_ioctl(m_kernel.testbed(), "/dev/uinput", &error);
    g_clear_error(&error);
    umockdev_testbed_remove_device(m_kernel.testbed(), "/sys/devices/virtual/misc/uinput");
    g_object_unref(m_handler);
}

std::vector<EmulatedUinput::Device> EmulatedUinput::devices() const
{
    // The copy is made under the lock because a write may be growing an events vector on the other
    // thread meanwhile.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_devices;
}

// Forgets the events alone: the devices stay in place, so the indexes in m_byClient still fit.
void EmulatedUinput::clearEvents()
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (Device &d : m_devices)
        d.events.clear();
}

// Takes no lock itself: the caller holds m_lock, which is not recursive. The reference is good
// until the next device is added, since the vector may then move its elements; for that reason the
// map keeps indexes. A client whose device was destroyed gets a fresh record, and the old one
// stays in the list.
EmulatedUinput::Device &EmulatedUinput::of(UMockdevIoctlClient *client)
{
    const auto it = m_byClient.find(client);
    if (it != m_byClient.end() && !m_devices[it->second].destroyed)
        return m_devices[it->second];
    m_devices.emplace_back();
    m_byClient[client] = m_devices.size() - 1;
    return m_devices.back();
}

int EmulatedUinput::onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedUinput *self)
{
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (_IOC_TYPE(request) != UINPUT_IOCTL_BASE) {
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
    std::lock_guard<std::mutex> lock(self->m_lock);
    // Turns the per-type requests into the event type that keys `codes`; -1 marks another request,
    // as no event type is negative. UI_SET_KEYBIT with BTN_TOUCH (330) ends as 330 in
    // codes[EV_KEY]. The type itself is recorded by UI_SET_EVBIT, and has() wants both.
    const int type = [&] {
        switch (request) {
        case UI_SET_KEYBIT: return EV_KEY;
        case UI_SET_RELBIT: return EV_REL;
        case UI_SET_ABSBIT: return EV_ABS;
        case UI_SET_MSCBIT: return EV_MSC;
        case UI_SET_LEDBIT: return EV_LED;
        case UI_SET_SNDBIT: return EV_SND;
        case UI_SET_FFBIT: return EV_FF;
        case UI_SET_SWBIT: return EV_SW;
        default: return -1;
        }
    }();
    if (type >= 0) {
        self->of(client).codes[type].insert(int(value(arg)));
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    switch (request) {
    case UI_SET_EVBIT:
        self->of(client).types.insert(int(value(arg)));
        break;
    case UI_SET_PROPBIT:
        self->of(client).properties.insert(int(value(arg)));
        break;
    case UI_GET_VERSION: {
        UMockdevIoctlData *d = pointed(arg, sizeof(unsigned));
        if (!d) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        unsigned version = 5; // UI_DEV_SETUP and UI_ABS_SETUP
        umockdev_ioctl_data_update(d, 0, reinterpret_cast<guint8 *>(&version), sizeof version);
        break;
    }
    case UI_DEV_SETUP: {
        UMockdevIoctlData *d = pointed(arg, sizeof(uinput_setup));
        if (!d) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        std::memcpy(&self->of(client).setup, d->data, sizeof(uinput_setup));
        break;
    }
    case UI_ABS_SETUP: {
        UMockdevIoctlData *d = pointed(arg, sizeof(uinput_abs_setup));
        if (!d) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        uinput_abs_setup setup;
        std::memcpy(&setup, d->data, sizeof setup);
        // Setting up the same axis again replaces its earlier range.
        self->of(client).axes[setup.code] = setup.absinfo;
        break;
    }
    case UI_DEV_CREATE:
        self->of(client).created = true;
        break;
    case UI_DEV_DESTROY:
        self->of(client).destroyed = true;
        break;
    default:
        // The caller's buffer length is part of this request's code, so no single case label fits
        // it; number and direction are compared instead.
        if (number(request) == number(UI_GET_SYSNAME(0)) && _IOC_DIR(request) == _IOC_READ) {
            const size_t length = _IOC_SIZE(request);
            const std::string name = "input" + std::to_string(40 + self->m_devices.size());
            UMockdevIoctlData *d = pointed(arg, length);
            // The terminating zero must fit too: with one device the name is "input41", 7
            // characters, so a length of 7 fails and 8 is enough.
            if (!d || length <= name.size()) {
                umockdev_ioctl_client_complete(client, -1, EFAULT);
                return TRUE;
            }
            umockdev_ioctl_data_update(d, 0, reinterpret_cast<guint8 *>(const_cast<char *>(name.c_str())), name.size() + 1);
            break;
        }
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
    // Reached by the requests that succeeded; the failing ones have completed theirs and returned
    // above.
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
}

int EmulatedUinput::onWrite(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedUinput *self)
{
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    {
        std::lock_guard<std::mutex> lock(self->m_lock);
        Device &device = self->of(client);
        // Events written before UI_DEV_CREATE are not kept, yet the writer is still told that its
        // bytes were taken.
        if (device.created) {
            // Counts whole events: with a 24-byte input_event, 72 bytes give 3.
            const size_t count = arg->data_len / sizeof(input_event);
            const auto *events = reinterpret_cast<const input_event *>(arg->data);
            device.events.insert(device.events.end(), events, events + count);
        }
    }
    umockdev_ioctl_client_complete(client, arg->data_len, 0);
    return TRUE;
}

} // namespace quill::test
