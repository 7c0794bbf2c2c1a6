/*
 * Holds what the HID managers share: numeric property lookup, the device filter, the pool of
 * service ids, the choice between virtual and real devices, and hex text conversion. The lookup
 * rests on the properties method that each manager implements.
 */
#include "platform/HidManager.h"

#include "common/Bytes.h"
#include "platform/LogCategories.h"

#include "platform/HidrawHidManager.h"
#include "platform/VirtualHidManager.h"

#include <QDebug>
#include <algorithm>
#include <cstring>

namespace quill::platform {

bool HidManager::uint32Property(uint32_t serviceId, const char *key, uint32_t &value) const
{
    HidDeviceProperties p;
    if (!properties(serviceId, p))
        return false;
    // Only numbers are answered: a text property such as "Product" fails like an unknown key, and
    // a negative interface number counts as missing. On failure `value` is left untouched.
    if (std::strcmp(key, "VendorID") == 0)
        value = p.vendorId;
    else if (std::strcmp(key, "ProductID") == 0)
        value = p.productId;
    else if (std::strcmp(key, "MaxInputReportSize") == 0)
        value = static_cast<uint32_t>(std::max(0, p.maxInputReportSize));
    else if (std::strcmp(key, "MaxOutputReportSize") == 0)
        value = static_cast<uint32_t>(std::max(0, p.maxOutputReportSize));
    else if (std::strcmp(key, "InterfaceNumber") == 0 && p.interfaceNumber >= 0)
        value = static_cast<uint32_t>(p.interfaceNumber);
    else
        return false;
    return true;
}

bool HidManager::matches(uint16_t vendorId, uint16_t productId) const
{
    if (m_matching.empty())
        return true;
    return std::any_of(m_matching.begin(), m_matching.end(), [&](const HidMatch &m) {
        // Product 0 is a wildcard, but vendor 0 is not: it matches only a device whose vendor id
        // is 0.
        return m.vendorId == vendorId && (m.productId == 0 || m.productId == productId);
    });
}

uint32_t ServiceIdPool::take()
{
    const uint32_t span = kLastServiceId - kFirstServiceId + 1;
    for (uint32_t tries = 0; tries < span; ++tries) {
        uint32_t id = m_next;
        // The search goes on from the last id handed out and wraps from 1000000 to 1000, so a
        // released id is not reused until the counter comes round to it again. Each id is tried at
        // most once.
        m_next = m_next >= kLastServiceId ? kFirstServiceId : m_next + 1;
        if (std::find(m_used.begin(), m_used.end(), id) == m_used.end()) {
            m_used.push_back(id);
            return id;
        }
    }
    return 0; // a million devices at once: none left
}

void ServiceIdPool::release(uint32_t id)
{
    m_used.erase(std::remove(m_used.begin(), m_used.end(), id), m_used.end());
}

std::unique_ptr<HidManager> createHidManager()
{
    const QString dir = qEnvironmentVariable("QUILLMERE_VIRTUAL_HID_DIR");
    if (!dir.isEmpty()) {
        qCDebug(lcPlatform) << "Using the virtual devices in" << dir;
        return std::make_unique<VirtualHidManager>(dir);
    }
    return createRealHidManager();
}

bool parseHexBytes(const QString &text, std::vector<uint8_t> &out)
{
    out.clear();
    // The first digit of a pair waits here, -1 meaning none: in "1b", 1 waits, then 1 << 4 | 11
    // gives 27. Separators may stand only between whole bytes, so "0 A" fails. On failure `out`
    // keeps the bytes read so far; empty text succeeds with no bytes.
    int high = -1;
    for (QChar c : text) {
        if (c.isSpace() || c == QLatin1Char(':') || c == QLatin1Char(',')) {
            if (high >= 0)
                return false; // a lone digit between separators
            continue;
        }
        const int d = hexDigitValue(c.unicode());
        if (d < 0)
            return false;
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    // A digit still waiting means an odd count, as in "0A 1".
    return high < 0;
}

QString toHex(const uint8_t *bytes, size_t length, char separator)
{
    static const char digits[] = "0123456789ABCDEF";
    QString s;
    s.reserve(static_cast<int>(length * 3));
    for (size_t i = 0; i < length; ++i) {
        // The separator goes before every byte but the first, giving "0A 1B"; a zero separator
        // gives "0A1B".
        if (i && separator)
            s += QLatin1Char(separator);
        s += QLatin1Char(digits[bytes[i] >> 4]);
        s += QLatin1Char(digits[bytes[i] & 0x0F]);
    }
    return s;
}

} // namespace quill::platform
