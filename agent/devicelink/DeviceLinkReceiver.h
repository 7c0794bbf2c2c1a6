#pragma once
// Where the facade's callbacks end: the device arrival and removal, the
// packet entry and the main window's handlers. Until those exist the
// receiver does nothing; the program installs its own once it has one.

namespace quill::devicelink {

class DeviceLinkReceiver
{
public:
    virtual ~DeviceLinkReceiver() = default;
    virtual void ReceviceTabletAddRemove(char * /*devicePath*/, int /*state*/, const char * /*deviceKey*/) {}
    virtual void ReceviceTabletHotKeyData(unsigned char * /*report*/, int /*length*/, int /*productId*/,
                                          const char * /*deviceKey*/) {}
    virtual void ReceiceApplicationActiveName(const char * /*name*/) {}
    virtual void ReceviceWindowOpenHandleNoti(bool) {}
    virtual void ReceviceWindowHideHandleNoti(bool) {}
    virtual void ReceviceWakeUpAppHandleNoti(int /*event*/) {}
    virtual void ReceviceScreenChangeHandleNoti(int /*productId*/) {}
    virtual void ReceviceScreenChangeTimeout() {}
};

DeviceLinkReceiver &deviceLinkReceiver();
void setDeviceLinkReceiver(DeviceLinkReceiver *receiver); // nullptr restores the one that does nothing

} // namespace quill::devicelink
