#include "agent/devicelink/DeviceLinkReceiver.h"

namespace quill::devicelink {

namespace {
DeviceLinkReceiver *g_receiver = nullptr;
}

DeviceLinkReceiver &deviceLinkReceiver()
{
    static DeviceLinkReceiver nothing;
    return g_receiver ? *g_receiver : nothing;
}

void setDeviceLinkReceiver(DeviceLinkReceiver *receiver)
{
    g_receiver = receiver;
}

} // namespace quill::devicelink
