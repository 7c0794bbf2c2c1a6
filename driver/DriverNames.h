#pragma once
// The names the driver is known by and the notifications it posts and
// observes (the agent uses the same texts).

namespace quill::driver {

constexpr const char *kDriverName = "QuillmereDriver";
constexpr const char *kAgentName = "QuillmereAgent";

constexpr const char *kDeviceArrived = "OnDevErorezEdeDeviceArrivedByOket";
constexpr const char *kDeviceRemoved = "OnDevErorezEdeDeviceRemovedByOket";
constexpr const char *kDevicePacket = "OnDevErorezEdeDeviceReceivedPacketByOket";
constexpr const char *kScreenChange = "OnDevErorezEdeScreenChangeByOket";
constexpr const char *kPostMouseData = "OnPostMouseDataToDriver";
constexpr const char *kScreenRotate = "OnSendTeskScreenRotate";
// Posted as the driver ends on a quit request, its pid under "ProcessID":
// the agent starts again a driver that ends in any other way.
constexpr const char *kDriverQuits = "OnQuillmereDriverQuits";

} // namespace quill::driver
