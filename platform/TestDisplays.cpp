/*
 * Builds display records from plain numbers and hands whole layouts to applyLayout, which the
 * constructors, setLayout and rotateDisplay share. A rotation edits a copy of the current layout,
 * so a refused one changes nothing but the call count.
 */
#include "platform/TestDisplays.h"

#include <QDebug>

namespace quill::platform {

TestDisplays::TestDisplays()
    : TestDisplays({display(1, 0, 0, 1920, 1080)})
{
}

TestDisplays::TestDisplays(std::vector<DisplayRecord> layout)
{
    applyLayout(std::move(layout));
}

DisplayRecord TestDisplays::display(uint32_t id, double x, double y, double w, double h,
                                    const QString &name, double rotation)
{
    DisplayRecord d;
    d.info.id = id;
    d.info.x = x;
    d.info.y = y;
    d.info.width = w;
    d.info.height = h;
    d.info.rotation = rotation;
    d.info.main = id == 1;
    d.productName = name.isEmpty() ? QStringLiteral("Display %1").arg(id) : name;
    // The id fills the last group in decimal, padded with zeros to 12 digits: id 1 ends in
    // 000000000001.
    d.uuid = QStringLiteral("00000000-0000-0000-0000-%1").arg(id, 12, 10, QLatin1Char('0'));
    return d;
}

void TestDisplays::setLayout(std::vector<DisplayRecord> layout)
{
    applyLayout(std::move(layout));
}

bool TestDisplays::rotateDisplay(uint32_t id, int degrees)
{
    ++m_rotateCalls;
    if (degrees % 90 != 0) {
        qWarning("Displays: %d degrees is not a quarter turn", degrees);
        return false;
    }
    // Brings negative and oversized turns into 0 to 270: -90 becomes 270, 450 becomes 90.
    degrees = ((degrees % 360) + 360) % 360;
    std::vector<DisplayRecord> next = layout();
    for (DisplayRecord &d : next) {
        if (d.info.id != id)
            continue;
        const bool wasSideways = int(d.info.rotation) % 180 == 90;
        const bool isSideways = degrees % 180 == 90;
        // Only a change between upright and sideways swaps the sides: 1920x1080 turned from 0 to
        // 90 becomes 1080x1920, while 90 to 270 keeps its size.
        if (wasSideways != isSideways)
            std::swap(d.info.width, d.info.height);
        d.info.rotation = degrees;
        applyLayout(std::move(next));
        return true;
    }
    qWarning("Displays: no display %u to rotate", id);
    return false;
}

} // namespace quill::platform
