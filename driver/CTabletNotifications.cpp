// What the driver tells the agent about a device.

#include "driver/CTablet.h"
#include "driver/DriverNames.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"

#include <QTextCodec>

namespace quill::driver {

namespace {

// A fixed text field as a string; false when it is not valid UTF-8 (a
// character cut short at the end included), in which case the key is left
// out of the notification.
bool textField(const char *field, size_t capacity, QString *out)
{
    // Stops at the capacity as well as at a zero byte, so a completely filled field without a
    // terminator is not read past its end.
    size_t length = 0;
    while (length < capacity && field[length])
        ++length;
    QTextCodec::ConverterState state;
    static QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    *out = utf8->toUnicode(field, static_cast<int>(length), &state);
    // A field ending in a lone 0xC3 leaves an unfinished character and gives false; *out has been
    // written even then.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

void postFromDriver(const char *name, const QVariantMap &userInfo)
{
    platform::notificationCenter().post(QLatin1String(name), QLatin1String(kDriverName), userInfo);
}

} // namespace

void CTablet::NotifyApplication(int what)
{
    QString text;
    // The dictionary is a member, so keys from the previous notification must go first.
    m_curDeviceDict.clear();
    // The result is ignored on purpose of the key: DevicePath is inserted even when badly encoded,
    // unlike MacAddress.
    textField(m_DeviceAttributes.DevicePath, sizeof m_DeviceAttributes.DevicePath, &text);
    m_curDeviceDict.insert(QStringLiteral("DevicePath"), text);
    if (textField(m_DeviceAttributes.mac, sizeof m_DeviceAttributes.mac, &text))
        m_curDeviceDict.insert(QStringLiteral("MacAddress"), text);
    // Any value other than DeviceArrived is posted as a removal.
    postFromDriver(what == DeviceArrived ? kDeviceArrived : kDeviceRemoved, m_curDeviceDict);
}

// Hands the report to the gate rather than posting it; the monotonic time is unaffected by changes
// to the wall clock.
void CTablet::SendPostNotifactionToUI(const uint8_t *report, int length)
{
    m_Gate.pass(report, length, ReportGate::isReplaceable(report, length), platform::clock().monotonicMs());
}

void CTablet::PostPacketNotification(const uint8_t *report, int length)
{
    QString key;
    m_curPointDicts.clear();
    // QByteArray copies the bytes, so the notification does not depend on the report buffer. A
    // negative length becomes 0, because QByteArray would take it as a request to search for a
    // terminator.
    m_curPointDicts.insert(QStringLiteral("TabletPacket"),
                           QByteArray(reinterpret_cast<const char *>(report), length > 0 ? length : 0));
    // The ID travels as decimal text: 0x520A is sent as "21002".
    m_curPointDicts.insert(QStringLiteral("ProductID"), QString::number(m_ProductID));
    if (textField(m_DeviceAttributes.mac, sizeof m_DeviceAttributes.mac, &key))
        m_curPointDicts.insert(QStringLiteral("MacAddress"), key);
    postFromDriver(kDevicePacket, m_curPointDicts);
}

void CTablet::SendPostNotifactionScreenChangeToUI()
{
    QString name;
    // This dictionary is shared with PostPacketNotification; without the clear, an old
    // TabletPacket would go out too.
    m_curPointDicts.clear();
    m_curPointDicts.insert(QStringLiteral("ProductID"), QString::number(m_ProductID));
    if (textField(m_DeviceAttributes.ProductName, sizeof m_DeviceAttributes.ProductName, &name))
        m_curPointDicts.insert(QStringLiteral("ScreenChange"), name);
    postFromDriver(kScreenChange, m_curPointDicts);
}

} // namespace quill::driver
