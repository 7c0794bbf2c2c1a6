/*
 * Carries out the agent's device commands. stAEHandler_DeviceControl reads the command code and
 * runCommand switches on it, decodes the input record, finds a device and calls its CTablet
 * method. GetTablet reads its selector from the leading bytes of the same payload that holds the
 * record, so one buffer both names the device and carries the data. What happens with no device
 * selected differs by command: an error, the first match, or every listed device. Query output
 * goes into the reply under the data key, and the handler adds the result code last.
 */
#include "driver/CommandChannel.h"

#include "common/Bytes.h"
#include "common/DriverRecords.h"
#include "driver/CTablet.h"
#include "driver/DriverProcess.h"
#include "platform/LogCategories.h"

#include <QDebug>
#include <QThread>

#include <cstring>

namespace quill::driver {

using platform::AEParams;
using platform::AppleEvent;

namespace {

// The strings are built once and live as long as the process, so the returned reference stays
// valid. Any code other than the command and data keys yields the result key, so pass only these
// three.
const QString &keyword(uint32_t code)
{
    static const QString command = platform::fourCharCode(kKeyCommand);
    static const QString data = platform::fourCharCode(kKeyData);
    static const QString result = platform::fourCharCode(kKeyResult);
    return code == kKeyCommand ? command : code == kKeyData ? data : result;
}

// Command `Code`'s input, zero-filled or cut to the size the command table
// gives it.
template <uint32_t Code>
std::array<uint8_t, commandInputSize(Code)> input(const AppleEvent &event)
{
    // The size comes from the table at compile time, so decoders get a full record whatever was
    // sent. An event without the data key gives an empty array here and so a record of zeros.
    constexpr size_t size = commandInputSize(Code);
    static_assert(size > 0, "the command takes a record");
    const QByteArray data = event.params.value(keyword(kKeyData));
    return fixedRecord<size>(reinterpret_cast<const uint8_t *>(data.constData()), static_cast<size_t>(data.size()));
}

template <uint32_t Code, size_t N>
void output(AEParams &reply, const std::array<uint8_t, N> &bytes)
{
    // A record whose size differs from the command table stops the build instead of reaching the
    // agent.
    static_assert(N == commandOutputSize(Code), "the reply record the command table gives");
    reply.insert(keyword(kKeyData), QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(N)));
}

// The width of T is the size of the output record, so callers name T explicitly. The bytes are
// little-endian: an int32_t count of 2 goes out as 02 00 00 00.
template <uint32_t Code, typename T>
void outputNumber(AEParams &reply, T value)
{
    std::array<uint8_t, sizeof(T)> bytes{};
    putLE<T>(bytes.data(), value);
    output<Code>(reply, bytes);
}

// Callers pass `device && device->...`, so a missing device and a failed write both become
// kResultError.
uint32_t resultOf(bool carriedOut)
{
    return carriedOut ? kResultOK : kResultError;
}

// The product id sits in bytes 10 and 11 of the mapping record, low byte first: 34 12 reads as
// 0x1234.
uint16_t configProductId(const TabletConfigBytes &config)
{
    return getLE<uint16_t>(config.data() + 10);
}

// Runs `action` on every listed device; false when there was none.
template <typename Action>
bool forEveryDevice(Action action)
{
    for (const auto &device : CTablet::devices())
        action(*device);
    // What the action returns is not looked at: true means that a device was listed, not that the
    // command worked on it.
    return CTablet::GetDeviceCount() > 0;
}

// The comparison is bounded by the record's field, so a key that fills it needs no terminator. An
// empty key equals only another empty key.
bool sameKey(const tagPenTabletColor &color, const CTablet &device)
{
    return std::strncmp(color.deviceKey, device.m_DeviceAttributes.mac, sizeof color.deviceKey) == 0;
}

bool matches(const tagPenTabletColor &color, const CTablet &device)
{
    return color.productId == static_cast<int32_t>(device.m_ProductID) && sameKey(color, device);
}

bool isRemoteOrDongle(uint8_t c)
{
    return isRemoteClass(c) || isDongleClass(c);
}

bool isPenTabletOrDongle(uint8_t c)
{
    return isPenTabletClass(c) || isDongleClass(c);
}

// The device a report of the agent goes to ('tbFV', 'tbFp', 'tbFr'): the
// selected device when the record names it or the device is of the classes
// that take reports for others; with no selected device the first listed
// match, else the first device of that product with another key (of the
// classes when `classTestInSearch`).
CTablet *reportTarget(CTablet *selected, const tagPenTabletColor &color, bool (*classOk)(uint8_t),
                      bool classTestInSearch)
{
    // A selected device is final: if it neither matches nor has a fitting class, the command fails
    // without searching the list.
    if (selected)
        return matches(color, *selected) || classOk(selected->classCode()) ? selected : nullptr;
    // The whole list is tried for product and key before the looser search. With keys A and B
    // listed under one product, a record for B reaches the second device, not the first.
    for (const auto &device : CTablet::devices()) {
        if (matches(color, *device))
            return device.get();
    }
    // Reached only when no listed device has both the product and the key.
    for (const auto &device : CTablet::devices()) {
        if (color.productId == static_cast<int32_t>(device->m_ProductID) && !sameKey(color, *device)
            && (!classTestInSearch || classOk(device->classCode())))
            return device.get();
    }
    return nullptr;
}

// A mapping-record command that, with no device selected, goes to the first
// listed device of the record's product.
template <uint32_t Code, typename Method>
uint32_t configToSelectedOrFirst(const AppleEvent &event, Method method)
{
    // The product id is used only when GetTablet finds nothing, which includes an out-of-range
    // selector or the handle of a device that left. A selected device gets the record without a
    // product check.
    const TabletConfigBytes config = input<Code>(event);
    CTablet *device = GetTablet(event);
    if (!device)
        device = CTablet::FindFirstWithProduct(configProductId(config));
    if (!device)
        return kResultError;
    (device->*method)(config);
    // The method's own outcome is not passed on; OK means that a device was found to take the
    // record.
    return kResultOK;
}

// A mapping-record command that, with no device selected, goes to every
// listed device of the record's product.
template <uint32_t Code, typename Method>
uint32_t configToSelectedOrEveryOfProduct(const AppleEvent &event, Method method)
{
    const TabletConfigBytes config = input<Code>(event);
    // A selected device takes the record alone, whatever its product, and the list is not walked.
    if (CTablet *device = GetTablet(event)) {
        (device->*method)(config);
        return kResultOK;
    }
    bool any = false;
    for (const auto &device : CTablet::devices()) {
        if (device->m_ProductID == configProductId(config)) {
            ((*device).*method)(config);
            any = true;
        }
    }
    return resultOf(any);
}

// Returns the result code and leaves it to the caller to put it in the reply; only the output
// record is inserted here.
uint32_t runCommand(uint32_t code, const AppleEvent &event, AEParams &reply)
{
    switch (code) {
    // An empty list is a valid answer here: the count is 0 and the result is still OK.
    case commands::TDvg: {
        qCDebug(lcDriver, "Get the number(%d) of connection devices", CTablet::GetDeviceCount());
        outputNumber<commands::TDvg, int32_t>(reply, CTablet::GetDeviceCount());
        return kResultOK;
    }
    case commands::TDtp:
        outputNumber<commands::TDtp, int32_t>(reply, 2);
        return kResultOK;
    // The handle can come back as the selector of later commands. Unlike a list position, it does
    // not come to mean another device when the list changes.
    case commands::TbID: {
        CTablet *device = GetTablet(event);
        if (!device)
            return kResultError;
        outputNumber<commands::TbID, uint64_t>(reply, device->handle());
        return kResultOK;
    }
    // This number is the service id; GetTablet does not look devices up by it.
    case commands::HDID: {
        CTablet *device = GetTablet(event);
        if (!device)
            return kResultError;
        outputNumber<commands::HDID, uint32_t>(reply, device->m_ServiceID);
        return kResultOK;
    }
    case commands::SetLight: {
        const ControlRecord c = decodeControlRecord(input<commands::SetLight>(event));
        CTablet *device = GetTablet(event);
        // The record has the light first and the value second, while the method takes them the
        // other way round.
        return resultOf(device && device->SetControlTabletLight(c.second, c.first));
    }
    case commands::GetLight: {
        CTablet *device = GetTablet(event);
        if (!device)
            return kResultError;
        TABLETLEDCONTROL control;
        // The values copied out are those the driver already holds; the query is only written, and
        // its answer is not awaited. The record is sent even when that write fails, with an error
        // result.
        bool queried = device->GetControlTabletLight(&control);
        output<commands::GetLight>(reply, encode(control));
        return resultOf(queried);
    }
    case commands::SetWheel: {
        const ControlRecord c = decodeControlRecord(input<commands::SetWheel>(event));
        CTablet *device = GetTablet(event);
        // Selector 1 is the one for which ChangelWheelMode sends the value; for others it sends 0.
        return resultOf(device && device->ChangelWheelMode(c.third, 1));
    }
    // The three mapping commands act alike but need a case each, because the code is a template
    // argument that fixes the record size.
    case commands::ConfigFile:
        return configToSelectedOrFirst<commands::ConfigFile>(event, &CTablet::SendSetConfigFileData);
    case commands::ConfigFileParen:
        return configToSelectedOrFirst<commands::ConfigFileParen>(event, &CTablet::SendSetConfigFileData);
    case commands::tbF0:
        return configToSelectedOrFirst<commands::tbF0>(event, &CTablet::SendSetConfigFileData);
    case commands::PenPressure: {
        const PenNodeBytes pen = input<commands::PenPressure>(event);
        if (CTablet *device = GetTablet(event)) {
            device->SendSetPenPressureData(pen);
            return kResultOK;
        }
        // With no device selected the pressure record goes to every listed device, without a
        // product test.
        return resultOf(forEveryDevice([&](CTablet &d) { d.SendSetPenPressureData(pen); }));
    }
    case commands::tbF6: {
        CTablet *device = GetTablet(event);
        if (!device)
            return kResultError;
        // A maximum still at zero is filled in from m_MaxX before encoding. The value is stored in
        // the device's attributes, so later readers see it too.
        if (device->m_DeviceAttributes.MaxX == 0)
            device->m_DeviceAttributes.MaxX = static_cast<uint32_t>(device->m_MaxX);
        output<commands::tbF6>(reply, encode(device->m_DeviceAttributes));
        return kResultOK;
    }
    case commands::LightOrFind: {
        const ControlRecord c = decodeControlRecord(input<commands::LightOrFind>(event));
        CTablet *device = GetTablet(event);
        if (!device)
            return kResultError;
        // The unsigned cast sends negative numbers to the query: -1 becomes 4294967295, which is
        // not below 5. Values 0 to 4 set a light, and SetControlTabletLight treats all of them but
        // 1 as light 2.
        if (static_cast<uint32_t>(c.first) < 5)
            return resultOf(device->SetControlTabletLight(c.second, c.first));
        return resultOf(device->FindControlTabletLightValue(1));
    }
    case commands::tbFB: {
        const ControlRecord c = decodeControlRecord(input<commands::tbFB>(event));
        CTablet *device = GetTablet(event);
        // The record chooses the selector here. With first = 2 and third = 7 the report carries
        // selector 2 and value 0, since the value counts only for selector 1.
        return resultOf(device && device->ChangelWheelMode(c.third, c.first));
    }
    case commands::tbFD: {
        const bool eraser = decodeControlRecord(input<commands::tbFD>(event)).first != 0;
        return resultOf(forEveryDevice([&](CTablet &d) { d.SendChangeBEMode(eraser); }));
    }
    case commands::tbFF:
        return configToSelectedOrEveryOfProduct<commands::tbFF>(event, &CTablet::SendChangeScreenArea);
    case commands::tbFx:
        return configToSelectedOrEveryOfProduct<commands::tbFx>(event, &CTablet::SendNotFoundScreenArea);
    case commands::tbFH:
        return configToSelectedOrEveryOfProduct<commands::tbFH>(event, &CTablet::SendChangeWorkArea);
    // The selector is not consulted: every listed device gets the event.
    case commands::tbFP: {
        const ControlRecord c = decodeControlRecord(input<commands::tbFP>(event));
        return resultOf(forEveryDevice([&](CTablet &d) { d.SendMacMouseEvent(c.first, c.second != 0); }));
    }
    case commands::MouseMode:
        return configToSelectedOrFirst<commands::MouseMode>(event, &CTablet::SendPenMouseMode);
    case commands::tbFX: {
        const bool hold = decodeControlRecord(input<commands::tbFX>(event)).first != 0;
        if (CTablet *device = GetTablet(event)) {
            device->SendPressureHold(hold);
            return kResultOK;
        }
        return resultOf(forEveryDevice([&](CTablet &d) { d.SendPressureHold(hold); }));
    }
    // While the flag is set, RouteReport also notifies the agent of hover and touch reports that
    // otherwise go to the pen path alone. It is set on every listed device, whichever was
    // selected.
    case commands::tbFd: {
        const bool open = decodeControlRecord(input<commands::tbFd>(event)).first != 0;
        return resultOf(forEveryDevice([&](CTablet &d) { d.m_RadialMenuOpen = open ? 1 : 0; }));
    }
    case commands::tbFf: {
        const KeyRecord key = decodeKeyRecord(input<commands::tbFf>(event));
        // Playing keys needs some device but not a particular one, so a selector that finds none
        // falls back to the first in the list.
        CTablet *device = GetTablet(event);
        if (!device)
            device = CTablet::FindDevicePtr(0);
        if (!device)
            return kResultError;
        HotCellInfo info;
        info.kind = key.kind;
        info.key = key.keyCodes[0];
        // The copy is as long as key.keyCodes, and info.keys has room for ten codes, so the two
        // sizes must be changed together.
        std::copy(std::begin(key.keyCodes), std::end(key.keyCodes), std::begin(info.keys));
        device->SetHotCellInfo(info);
        // The play methods take no argument, so the combination has to be set before them. Only
        // kind 2 plays here, beginning on press and ending on release; other kinds are just
        // stored.
        if (key.kind == 2) {
            if (key.pressed != 0)
                device->PlayActionBegin();
            else
                device->PlayActionEnd();
        }
        return kResultOK;
    }
    case commands::tbFt: {
        const tagPenTabletColor color = decodePenTabletColor(input<commands::tbFt>(event));
        if (CTablet *device = GetTablet(event)) {
            // A selected device that is no dongle is refused at once; the search by key below
            // serves only commands with no device selected.
            if (!isDongleClass(device->classCode()))
                return kResultError;
            // The dongle takes a moment before the next scan report.
            const bool written = device->ChangeDuangGongMode(color.report);
            QThread::msleep(1);
            return resultOf(written);
        }
        for (const auto &d : CTablet::devices()) {
            // The key alone decides here; product and class are not compared.
            if (sameKey(color, *d))
                return resultOf(d->ChangeDuangGongMode(color.report));
        }
        return kResultError;
    }
    case commands::tbFV:
    case commands::tbFp: {
        // Both codes are read with the record size of tbFp, so their entries in the command table
        // must keep the same input size.
        const tagPenTabletColor color = decodePenTabletColor(input<commands::tbFp>(event));
        CTablet *target = reportTarget(GetTablet(event), color, isRemoteOrDongle, true);
        return resultOf(target && target->SendPenTabletColor(color));
    }
    case commands::tbFr: {
        const tagPenTabletColor color = decodePenTabletColor(input<commands::tbFr>(event));
        // False lets the fallback take any class of the product, whereas tbFp accepts only a
        // remote or a dongle there.
        CTablet *target = reportTarget(GetTablet(event), color, isPenTabletOrDongle, false);
        return resultOf(target && target->SendChangeTabletColor(color));
    }
    case commands::tbFb: {
        const tagPenTabletColor color = decodePenTabletColor(input<commands::tbFb>(event));
        // This only decides whether to go ahead: a selected device is enough, or a listed one of
        // the product whose key matches, an empty key matching all. The target is then looked up
        // by product.
        bool go = GetTablet(event) != nullptr;
        if (!go) {
            for (const auto &d : CTablet::devices()) {
                if (color.productId == static_cast<int32_t>(d->m_ProductID)
                    && (color.deviceKey[0] == '\0' || sameKey(color, *d))) {
                    go = true;
                    break;
                }
            }
        }
        CTablet *target = go ? CTablet::FindFirstWithProduct(color.productId) : nullptr;
        return resultOf(target && target->SendUSBPairDevice(color));
    }
    case commands::Quit:
        // ForceQuit returns: the loop's exit is queued on the main thread, so this result can
        // still be sent. The device list is already released, so no device may be touched
        // afterwards.
        ForceQuit();
        return kResultOK;
    default:
        qWarning("Unknown command %08x", code);
        return kResultUnknown;
    }
}

} // namespace

CTablet *GetTablet(const AppleEvent &event)
{
    auto data = event.params.constFind(keyword(kKeyData));
    if (data == event.params.constEnd())
        return CTablet::GetDeviceCount() > 0 ? CTablet::FindDevicePtr(0) : nullptr;
    // A short payload is filled with zeros, not sign-extended: four bytes 02 00 00 00 read as 2,
    // but four bytes FF read as 4294967295, a handle rather than -1.
    const auto bytes = fixedRecord<kSelectorSize>(reinterpret_cast<const uint8_t *>(data->constData()),
                                      static_cast<size_t>(data->size()));
    const int64_t selector = getLE<int64_t>(bytes.data());
    // With three devices listed, 2 gives the third, while 3 and -1 give none.
    if (selector <= kLastListPosition) {
        // Out of range is no device: falling back to another device would
        // send the agent's command to a device it did not mean.
        if (selector < 0 || selector >= CTablet::GetDeviceCount())
            return nullptr;
        return CTablet::FindDevicePtr(static_cast<int>(selector));
    }
    // Handles share the number range with positions, so they must be larger than kLastListPosition
    // and fit a positive int64_t; one with the top bit set would read as negative and find
    // nothing.
    return CTablet::FindDeviceByHandle(static_cast<uint64_t>(selector));
}

int stAEHandler_DeviceControl(const AppleEvent &event, AEParams &reply)
{
    uint32_t code = 0;
    auto command = event.params.constFind(keyword(kKeyCommand));
    // Without a code there is nothing to answer, so the event itself fails and the reply stays
    // untouched.
    if (command == event.params.constEnd() || !platform::codeFromData(*command, &code)) {
        qWarning("Device command without a readable command code");
        return platform::errAEDescNotFound;
    }
    const uint32_t result = runCommand(code, event, reply);
    // Failed and unknown commands still return noErr; the agent learns of them only from this
    // entry.
    reply.insert(keyword(kKeyResult), platform::codeData(result));
    return platform::noErr;
}

} // namespace quill::driver
