/*
 * Calls stAEHandler_DeviceControl directly with Apple events and checks three things: the status
 * it returns, the result code and data in the reply, and the calls the RecordingTablet devices
 * noted. The helpers build the raw input records, which begin with an eight-byte little-endian
 * selector. That selector picks a device by list position or by handle. Much of what is pinned
 * here is what a command does when the selector picks nobody: it may fail, go to every device, or
 * find a device by product id or key.
 */
#include "RecordingTablet.h"

#include "common/Bytes.h"
#include "driver/CommandChannel.h"
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quill;
using namespace quill::driver;
using platform::AEParams;
using platform::AppleEvent;
using test::RecordingTablet;

namespace {

// The parameter keys: kCm carries the command, kCD the data in both directions, and kRC the result
// code of the reply.
const QString kCm = QStringLiteral("tbCm");
const QString kCD = QStringLiteral("tbCD");
const QString kRC = QStringLiteral("tbRC");

// Keeps two separate outcomes: status is what the handler returned, while result() is the code it
// put in the reply. An unknown command, for example, has status noErr and result kResultUnknown.
struct Reply
{
    int status = 0;
    AEParams params;
    bool has(const QString &k) const { return params.contains(k); }
    uint32_t result() const
    {
        uint32_t code = 0;
        platform::codeFromData(params.value(kRC), &code);
        return code;
    }
    // An absent key also gives an empty array, so tests that care whether a record was sent ask
    // has(kCD).
    QByteArray data() const { return params.value(kCD); }
};

// A null input leaves the data parameter out of the event, which the handler can tell from a
// parameter that is present but short.
Reply send(uint32_t code, const QByteArray *input)
{
    AppleEvent event{QStringLiteral("tBcl"), QStringLiteral("tbCt"), {{kCm, platform::codeData(code)}}};
    if (input)
        event.params.insert(kCD, *input);
    Reply reply;
    reply.status = stAEHandler_DeviceControl(event, reply.params);
    return reply;
}

Reply send(uint32_t code, const QByteArray &input)
{
    return send(code, &input);
}

Reply send(uint32_t code)
{
    // nullptr selects the pointer overload, because a plain pointer conversion ranks above
    // building a QByteArray from it.
    return send(code, nullptr);
}

// The low `size` bytes of `value`, little-endian.
QByteArray selector(int64_t value, int size = 8)
{
    // putLE writes eight bytes, so the buffer is never smaller than that and is cut to size
    // afterwards. selector(1002, 4) gives EA 03 00 00.
    QByteArray b(std::max(size, 8), '\0');
    putLE<int64_t>(reinterpret_cast<uint8_t *>(b.data()), value);
    return b.left(size);
}

// The three numbers have no fixed meaning; each command reads them in its own way, as the table in
// SmallCommandsReachTheDevicesTheyName shows.
QByteArray control(int64_t sel, int32_t first, int32_t second = 0, int32_t third = 0)
{
    ControlRecord c;
    c.selector = sel;
    c.first = first;
    c.second = second;
    c.third = third;
    auto bytes = encode(c);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
}

// A 144-byte mapping record, zero except for the selector at offset 0 and the product id at offset
// 10, the two fields that decide who receives it.
QByteArray config(int64_t sel, uint16_t productId)
{
    QByteArray b(144, '\0');
    putLE<int64_t>(reinterpret_cast<uint8_t *>(b.data()), sel);
    putLE<uint16_t>(reinterpret_cast<uint8_t *>(b.data()) + 10, productId);
    return b;
}

// The product id is 32 bits wide here, which lets a test set its high half. The command byte comes
// back in the recorded call, so the default 0xB4 appears as "(b4)".
QByteArray color(int64_t sel, int32_t productId, const char *key, uint8_t command = 0xB4)
{
    tagPenTabletColor c;
    c.selector = sel;
    c.productId = productId;
    putText(c.deviceKey, sizeof c.deviceKey, key);
    c.report[0] = 2;
    c.report[1] = command;
    auto bytes = encode(c);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
}

// A reply of the wrong size, including an absent one, becomes -1. The comparison then fails
// instead of reading past the data.
int64_t i64(const QByteArray &b)
{
    return b.size() == 8 ? getLE<int64_t>(reinterpret_cast<const uint8_t *>(b.constData())) : -1;
}

int32_t i32(const QByteArray &b)
{
    return b.size() == 4 ? getLE<int32_t>(reinterpret_cast<const uint8_t *>(b.constData())) : -1;
}

class CommandChannel : public test::DeviceListTest
{
};

} // namespace

TEST_F(CommandChannel, AnswersQueriesWithTheirRecords)
{
    Reply r = send(fourCC("TDvg"));
    EXPECT_EQ(r.result(), kResultOK);
    // With no devices the count is a valid answer of zero, not an error.
    EXPECT_EQ(i32(r.data()), 0);

    auto *pen = RecordingTablet::add(4871, 0x520C, 0x32, "Ma1b2c3d4e5f6");
    RecordingTablet::add(1002, 0x5201, 0x10);
    pen->m_DeviceAttributes.LDPI = 5080;
    // Only the device's own size is set; the identity record's MaxX is left alone. 68636 does not
    // fit in 16 bits, so a truncated copy would show.
    pen->m_MaxX = 68636;

    EXPECT_EQ(i32(send(fourCC("TDvg")).data()), 2);
    r = send(fourCC("TDtp"));
    EXPECT_EQ(r.result(), kResultOK);
    EXPECT_EQ(i32(r.data()), 2);

    r = send(fourCC("HDID"), selector(0));
    EXPECT_EQ(r.result(), kResultOK);
    EXPECT_EQ(i32(r.data()), 4871);

    // An identity whose MaxX was never filled takes the device's size.
    r = send(fourCC("tbF6"), selector(0));
    // The size is asserted first because the copy below takes bytes.size() bytes from the reply.
    ASSERT_EQ(r.data().size(), 840);
    DeviceAttributesBytes bytes;
    std::memcpy(bytes.data(), r.data().constData(), bytes.size());
    tagDeviceAttributes attributes = decodeDeviceAttributes(bytes);
    EXPECT_STREQ(attributes.mac, "Ma1b2c3d4e5f6");
    EXPECT_EQ(attributes.MaxX, 68636u);

    pen->m_LedValue1 = 9;
    pen->m_LedValue2 = 7;
    // The last byte of this code is not a printable character, so it is written as a number
    // instead of through fourCC.
    r = send(0x74624612, selector(0));
    EXPECT_EQ(r.result(), kResultOK);
    ASSERT_EQ(r.data().size(), 24);
    // The two values stand in the opposite order to their names: m_LedValue2 is at offset 12 and
    // m_LedValue1 at 16.
    EXPECT_EQ(r.data().at(12), 7);
    EXPECT_EQ(r.data().at(16), 9);
    EXPECT_EQ(pen->calls.last(), QStringLiteral("FindControlTabletLightValue(1)"));
}

TEST_F(CommandChannel, TheSelectorIsAPositionOrAHandleAndNothingElse)
{
    auto *first = RecordingTablet::add(1001, 0x5201, 0x10, "M000000000001");
    auto *second = RecordingTablet::add(1002, 0x5202, 0x10, "M000000000002");

    Reply r = send(fourCC("TbID"), selector(1));
    ASSERT_EQ(r.result(), kResultOK);
    const int64_t handle = i64(r.data());
    EXPECT_EQ(handle, static_cast<int64_t>(second->handle()));
    // Positions and handles share one number, so a handle has to lie above the range read as
    // positions. The value 10 is still refused as a position below.
    EXPECT_GT(handle, 10);
    // The handle works in place of the position: it leads to the second device, whose service id
    // 1002 comes back as four bytes.
    EXPECT_EQ(send(fourCC("HDID"), selector(handle)).data(), selector(1002, 4));

    // No input selects the first device; a short input is zero-filled (one
    // byte of value 1 is position 1) and a long one is cut.
    EXPECT_EQ(i64(send(fourCC("TbID")).data()), static_cast<int64_t>(first->handle()));
    EXPECT_EQ(i64(send(fourCC("TbID"), QByteArray(1, '\x01')).data()), handle);
    // This input is 28 bytes long, and only the first eight count.
    EXPECT_EQ(i64(send(fourCC("TbID"), selector(1) + QByteArray(20, '\x7f')).data()), handle);

    // A position out of range, a negative one or a handle of a device that
    // left selects nothing: no record, and the reply says so.
    for (int64_t bad : {int64_t(2), int64_t(7), int64_t(10), int64_t(-1)}) {
        r = send(fourCC("tbF6"), selector(bad));
        EXPECT_EQ(r.result(), kResultError) << bad;
        EXPECT_FALSE(r.has(kCD)) << bad;
    }
    // The handle was valid until now. After the removal it must select nothing, and must not fall
    // back to the remaining device.
    ASSERT_TRUE(CTablet::RemoveDevice(1002));
    r = send(fourCC("tbF6"), selector(handle));
    EXPECT_EQ(r.result(), kResultError);
    EXPECT_FALSE(r.has(kCD));
    r = send(fourCC("TbID"), selector(handle));
    EXPECT_EQ(r.result(), kResultError);
    EXPECT_FALSE(r.has(kCD));
}

TEST_F(CommandChannel, AMissingCodeIsAnErrorAndAnUnknownOneSaysSo)
{
    AEParams reply;
    // Without a readable command the failure is the returned status, and the reply carries no
    // result code at all.
    EXPECT_EQ(stAEHandler_DeviceControl({QStringLiteral("tBcl"), QStringLiteral("tbCt"), {}}, reply),
              platform::errAEDescNotFound);
    EXPECT_FALSE(reply.contains(kRC));
    // A command of three bytes instead of four is treated like a missing one.
    EXPECT_EQ(stAEHandler_DeviceControl({QStringLiteral("tBcl"), QStringLiteral("tbCt"), {{kCm, QByteArray("tbF")}}}, reply),
              platform::errAEDescNotFound);
    EXPECT_FALSE(reply.contains(kRC));

    // A device is present and selected, so the result below can only come from the code being
    // unknown.
    RecordingTablet::add(1001, 0x5201, 0x10);
    for (uint32_t code : {fourCC("ABCD"), fourCC("THwg"), fourCC("TNfr"), fourCC("TNfu")}) {
        Reply r = send(code, selector(0));
        EXPECT_EQ(r.status, platform::noErr);
        EXPECT_EQ(r.result(), kResultUnknown);
        EXPECT_FALSE(r.has(kCD));
    }
}

TEST_F(CommandChannel, SmallCommandsReachTheDevicesTheyName)
{
    auto *a = RecordingTablet::add(1001, 0x5201, 0x10);
    auto *b = RecordingTablet::add(1002, 0x5214, 0x20);

    // Selector 0 is device a, 1 is device b, and 77 selects nobody. With 77, tbFX goes to both
    // devices, while the mapping commands look for the product id. A selected device takes a
    // mapping record even when it names another product: tbF with selector 0 and product 0x5214
    // still goes to a. tbFD and tbFP reach both devices although the selector names b.
    struct Case
    {
        uint32_t code;
        QByteArray input;
        // The calls expected on each device. The arguments may come in another order than in the
        // record: first 2 and second 80 become SetControlTabletLight(80,2). For tbF@ a first value
        // of 4 sets the light, while 5 and -1 only ask for the current value.
        QStringList a, b;
    } cases[] = {
        {0x74624610, control(1, 2, 80), {}, {"SetControlTabletLight(80,2)"}},
        {0x74624614, control(0, 9, 9, 3), {"ChangelWheelMode(3,1)"}, {}},
        {fourCC("tbF@"), control(0, 4, 50), {"SetControlTabletLight(50,4)"}, {}},
        {fourCC("tbF@"), control(0, 5, 50), {"FindControlTabletLightValue(1)"}, {}},
        {fourCC("tbF@"), control(0, -1, 50), {"FindControlTabletLightValue(1)"}, {}},
        {fourCC("tbFB"), control(1, 2, 0, 4), {}, {"ChangelWheelMode(4,2)"}},
        {fourCC("tbFD"), control(1, 1), {"SendChangeBEMode(1)"}, {"SendChangeBEMode(1)"}},
        {fourCC("tbFP"), control(1, 7, 1), {"SendMacMouseEvent(7,1)"}, {"SendMacMouseEvent(7,1)"}},
        {fourCC("tbFX"), control(1, 1), {}, {"SendPressureHold(1)"}},
        {fourCC("tbFX"), control(77, 0), {"SendPressureHold(0)"}, {"SendPressureHold(0)"}},
        {fourCC("tbF "), config(0, 0x5214), {"SendSetConfigFileData(5214)"}, {}},
        {fourCC("tbF("), config(77, 0x5214), {}, {"SendSetConfigFileData(5214)"}},
        {fourCC("tbF0"), config(1, 0), {}, {"SendSetConfigFileData(0000)"}},
        {fourCC("tbFF"), config(77, 0x5201), {"SendChangeScreenArea"}, {}},
        {fourCC("tbFx"), config(0, 0x5214), {"SendNotFoundScreenArea"}, {}},
        {fourCC("tbFH"), config(77, 0x5214), {}, {"SendChangeWorkArea"}},
        {0x74624660, config(77, 0x5214), {}, {"SendPenMouseMode"}},
    };
    for (const Case &c : cases) {
        // Both logs are emptied for each case, so an empty list in the table means that the device
        // was not called.
        a->calls.clear();
        b->calls.clear();
        Reply r = send(c.code, c.input);
        EXPECT_EQ(r.result(), kResultOK) << std::hex << c.code;
        EXPECT_EQ(a->calls, c.a) << std::hex << c.code;
        EXPECT_EQ(b->calls, c.b) << std::hex << c.code;
    }

    // A pen record goes to the selected device, with none to every device;
    // the radial-menu flag always to every device.
    QByteArray pen(12952, '\0');
    // Byte 10 holds the slot number that reaches the device. The selector is still zero, so the
    // record goes to a.
    pen[10] = 1;
    send(fourCC("tbF$"), pen);
    EXPECT_EQ(a->calls.last(), QStringLiteral("SendSetPenPressureData(1)"));
    b->calls.clear();
    putLE<int64_t>(reinterpret_cast<uint8_t *>(pen.data()), 77);
    // Cutting at ten bytes removes the slot byte, although pen[10] is still 1 in the full record.
    send(fourCC("tbF$"), pen.left(10));
    EXPECT_EQ(b->calls, QStringList{QStringLiteral("SendSetPenPressureData(0)")}); // slot byte missing: 0
    send(fourCC("tbFd"), control(1, 1));
    EXPECT_TRUE(a->m_RadialMenuOpen && b->m_RadialMenuOpen);
    // The selector differs between the two flag commands, yet both devices follow each time.
    send(fourCC("tbFd"), control(0, 0));
    EXPECT_FALSE(a->m_RadialMenuOpen || b->m_RadialMenuOpen);

    // A mapping record that names no listed product, with no device
    // selected, reaches nobody, and the reply says so.
    a->calls.clear();
    // Neither way of finding a device works here: 77 selects none and no listed device has product
    // 0x5999.
    EXPECT_EQ(send(fourCC("tbF "), config(77, 0x5999)).result(), kResultError);
    EXPECT_EQ(send(fourCC("tbFF"), config(77, 0x5999)).result(), kResultError);
    EXPECT_TRUE(a->calls.isEmpty());
}

TEST_F(CommandChannel, AgentReportsGoToTheDeviceTheRecordChooses)
{
    auto *tablet = RecordingTablet::add(1001, 0x5201, 0x10, "M000000000001");
    auto *remote = RecordingTablet::add(1002, 0x5214, 0x20, "M000000000002");
    auto *dongle = RecordingTablet::add(1003, 0x5211, 0x80, "M000000000003");
    auto *remote2 = RecordingTablet::add(1004, 0x5214, 0x21, "M000000000004");
    RecordingTablet *all[] = {tablet, remote, dongle, remote2};
    // Too large for a list position, and used as a handle that no listed device has.
    const int64_t stale = 0x7FFFFFFF;

    // The selected device's kind decides whether it must match: for tbFV a pen tablet has to be
    // named by the record and a remote does not, and for tbFr it is the reverse. Without a
    // selection the exact key wins, so "M000000000004" reaches remote2, and otherwise the first
    // device of the product that the command accepts. For tbFb the key only decides whether the
    // report is accepted; the first device of the product receives it even when the key is the
    // second one's.
    struct Case
    {
        const char *what;
        uint32_t code;
        QByteArray input;
        // Null means that nobody may be called and the result must be kResultError.
        RecordingTablet *target;
        const char *call;
    } cases[] = {
        {"tbFV to a matching pen tablet", fourCC("tbFV"), color(0, 0x5201, "M000000000001"), tablet, "SendPenTabletColor(b4)"},
        {"tbFV to a pen tablet that it does not name", fourCC("tbFV"), color(0, 0x5999, "M000000000009"), nullptr, nullptr},
        {"tbFV to a remote for another device", fourCC("tbFV"), color(1, 0x5999, ""), remote, "SendPenTabletColor(b4)"},
        {"tbFp without a device: the match", fourCC("tbFp"), color(stale, 0x5214, "M000000000004"), remote2, "SendPenTabletColor(b4)"},
        {"tbFV without a device: same product, another key", fourCC("tbFV"), color(stale, 0x5214, "M00000000000f"), remote, "SendPenTabletColor(b4)"},
        {"tbFV without a device: a pen tablet of another key is no remote", fourCC("tbFV"), color(stale, 0x5201, "M00000000000f"), nullptr, nullptr},
        {"tbFV: the product id's high half must be zero", fourCC("tbFV"), color(stale, 0x15214, "M000000000002"), nullptr, nullptr},
        {"tbFr to a pen tablet", fourCC("tbFr"), color(0, 0x5999, ""), tablet, "SendChangeTabletColor(b4)"},
        {"tbFr to a remote it does not name", fourCC("tbFr"), color(1, 0x5999, ""), nullptr, nullptr},
        {"tbFr without a device: same product, any class", fourCC("tbFr"), color(stale, 0x5214, "M00000000000f"), remote, "SendChangeTabletColor(b4)"},
        {"tbFt to the dongle", fourCC("tbFt"), color(2, 0, "", 0xB0), dongle, "ChangeDuangGongMode(b0)"},
        {"tbFt with a pen tablet's handle", fourCC("tbFt"), color(0, 0, "", 0xB0), nullptr, nullptr},
        {"tbFt without a device: by key", fourCC("tbFt"), color(stale, 0, "M000000000004", 0xB0), remote2, "ChangeDuangGongMode(b0)"},
        {"tbFb: the first device of the product", fourCC("tbFb"), color(3, 0x5214, ""), remote, "SendUSBPairDevice(b4)"},
        {"tbFb without a device, empty key", fourCC("tbFb"), color(stale, 0x5214, ""), remote, "SendUSBPairDevice(b4)"},
        {"tbFb without a device, the second's key", fourCC("tbFb"), color(stale, 0x5214, "M000000000004"), remote, "SendUSBPairDevice(b4)"},
        {"tbFb without a device, unknown key", fourCC("tbFb"), color(stale, 0x5214, "M00000000000f"), nullptr, nullptr},
        {"tbFb for a product nobody has", fourCC("tbFb"), color(0, 0x5999, ""), nullptr, nullptr},
    };
    for (const Case &c : cases) {
        for (RecordingTablet *d : all)
            d->calls.clear();
        Reply r = send(c.code, c.input);
        EXPECT_EQ(r.result(), c.target ? kResultOK : kResultError) << c.what;
        // Every device is checked, not just the target, so a report that also reached a second
        // device fails the case.
        for (RecordingTablet *d : all) {
            QStringList expected;
            if (d == c.target)
                expected << QLatin1String(c.call);
            EXPECT_EQ(d->calls, expected) << c.what << " (device " << d->m_ServiceID << ")";
        }
    }

    // A write the device refused is reported.
    remote->writesSucceed = false;
    EXPECT_EQ(send(fourCC("tbFV"), color(1, 0x5214, "M000000000002")).result(), kResultError);
}

TEST_F(CommandChannel, KeyRecordsPlayOnlyKindTwo)
{
    auto *device = RecordingTablet::add(1001, 0x5201, 0x10);
    // The two key codes are fixed; only the selector, the pressed flag and the kind vary. The
    // codes reappear as the last two arguments of SetHotCellInfo.
    auto keys = [](int64_t sel, uint16_t pressed, uint16_t kind) {
        KeyRecord k;
        k.selector = sel;
        k.pressed = pressed;
        k.kind = kind;
        k.keyCodes[0] = 55;
        k.keyCodes[1] = 1;
        auto bytes = encode(k);
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
    };
    send(fourCC("tbFf"), keys(0, 1, 2));
    send(fourCC("tbFf"), keys(0, 0, 2));
    send(fourCC("tbFf"), keys(0x7FFFFFFF, 1, 1)); // no device: the first listed device
    // The keys are set before they are played, and pressed chooses between begin and end. Kind 1
    // stops after SetHotCellInfo.
    EXPECT_EQ(device->calls, (QStringList{"SetHotCellInfo(2,55,1)", "PlayActionBegin", "SetHotCellInfo(2,55,1)",
                                          "PlayActionEnd", "SetHotCellInfo(1,55,1)"}));
}

TEST_F(CommandChannel, CommandsThatNeedADeviceFailWithoutOne)
{
    // The plain numbers need the u suffix, since all elements of a braced list in a range-based
    // for must have one type.
    for (uint32_t code : {fourCC("TbID"), fourCC("HDID"), fourCC("tbF6"), 0x74624612u, 0x74624610u, fourCC("tbFD"),
                          fourCC("tbFP"), fourCC("tbFd"), fourCC("tbFf"), fourCC("tbF$"), fourCC("tbFV")}) {
        // Position 0 is valid as soon as one device is listed, so the failure comes from the empty
        // list. This includes tbFD, tbFP and tbFd, which otherwise go to every device.
        Reply r = send(code, selector(0));
        EXPECT_EQ(r.result(), kResultError) << std::hex << code;
        EXPECT_FALSE(r.has(kCD)) << std::hex << code;
    }
}
