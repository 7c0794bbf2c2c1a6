#pragma once
// An event node of the kernel's input layer inside a umockdev test bed, as
// evdev answers it: the queries a reader makes of the device (libevdev's, at
// its opening), EVIOCGRAB by the kernel's rule (one holder at a time; an
// open node that closes lets go), and the events the kernel puts out, which
// reach every open node, or only the holder's while one holds the device.
// EventNodeReader reads them as the desktop's input stack does.

#include "EmulatedHidDevice.h"
#include "HandlerGate.h"

#include <linux/input.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quill::test {

class EmulatedEventNode
{
public:
    // A pen: tool, touch and a stylus button, X, Y and pressure.
    EmulatedEventNode(EmulatedKernel &kernel, QByteArray devnode, std::string name, uint16_t vendor, uint16_t product);
    ~EmulatedEventNode();
    EmulatedEventNode(const EmulatedEventNode &) = delete;
    EmulatedEventNode &operator=(const EmulatedEventNode &) = delete;

    // Takes the node's calls; before the node is added to the test bed.
    bool attach();
    void detach();

    // Puts out one frame: the events and a SYN_REPORT.
    void put(const std::vector<input_event> &events);
    // Whether an open node holds the device now.
    bool held() const;
    // The number of grabs refused so far (one holder at a time).
    int refusedGrabs() const;
    QByteArray devnode() const { return m_devnode; }

private:
    struct Reader {
        UMockdevIoctlClient *client = nullptr; // a reference of ours
        std::deque<input_event> queue;
    };
    static int onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedEventNode *self);
    static int onRead(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedEventNode *self);
    static void onConnected(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedEventNode *self);
    // Forgets the open nodes that closed, and the hold of one of them.
    void dropClosed();

    EmulatedKernel &m_kernel;
    QByteArray m_devnode;
    std::string m_name;
    uint16_t m_vendor, m_product;
    UMockdevIoctlBase *m_handler = nullptr;
    std::unique_ptr<HandlerGate<EmulatedEventNode>> m_gate;

    // The handlers run on umockdev's own thread.
    mutable std::mutex m_lock;
    std::vector<Reader> m_readers;
    UMockdevIoctlClient *m_holder = nullptr;
    int m_refused = 0;
};

// One reader of an event node, as libinput opens one: non-blocking; what
// reached it since it opened (or since the last read).
class EventNodeReader
{
public:
    explicit EventNodeReader(const QByteArray &devnode);
    ~EventNodeReader();
    bool isOpen() const { return m_fd >= 0; }
    std::vector<input_event> read();

private:
    int m_fd = -1;
};

input_event inputEvent(uint16_t type, uint16_t code, int32_t value);

} // namespace quill::test
