/*
 * Adapts the platform's display service to the rotation hook: screens() copies the current layout
 * into plain records, and rotate() needs only the display number from one of them.
 */
#include "driver/ScreenRotation.h"

#include "platform/Displays.h"

namespace quill::driver {

namespace {

class DisplayServiceRotation final : public ScreenRotationHook
{
public:
    QList<RotatableScreen> screens() const override
    {
        QList<RotatableScreen> out;
        for (const platform::DisplayRecord &d : platform::displays().layout())
            out.append({d.info.id, d.productName, d.uuid});
        return out;
    }

    bool rotate(const RotatableScreen &screen, int degrees) override
    {
        return platform::displays().rotateDisplay(screen.displayNumber, degrees);
    }
};

} // namespace

ScreenRotationHook &displayServiceRotation()
{
    // Static, so the pointer main() plugs in stays valid.
    static DisplayServiceRotation rotation;
    return rotation;
}

} // namespace quill::driver
