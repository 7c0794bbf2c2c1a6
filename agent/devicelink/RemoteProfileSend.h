#pragma once
// A remote's profile put into force: the remote's ring, dial speed and key
// labels, sent through the device object it is reached by.

#include <QString>

namespace quill {
class CTablet;
struct tagRemote_XMLData;
struct tagRemoteAppConfigNode;
}

namespace quill::devicelink {

// The remote needs this long between its ring colour, its speed and its labels.
constexpr unsigned long kRemoteProfileGapUs = 10000;

// Makes `profile` the device object's active remote profile and sends the
// current dial mode's ring colour, then its speed, then the labels, 10 ms
// apart. Nothing without a device or profile.
void SendRemoteProfile(CTablet *device, tagRemote_XMLData &record, tagRemoteAppConfigNode *profile);

// The record's profile for an application, else its common profile.
tagRemoteAppConfigNode *RemoteProfileFor(tagRemote_XMLData &record, const QString &appPath);

} // namespace quill::devicelink
