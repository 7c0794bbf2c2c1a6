#pragma once
// The driver turns a pen display when the agent asks it to. The display
// service is plugged in here; without it a request only sets the devices'
// rotation flags.

#include <QList>
#include <QString>

#include <cstdint>

namespace quill::driver {

struct RotatableScreen
{
    uint32_t displayNumber = 0; // the system's numeric display id
    QString name;               // the display's product name
    QString uuid;               // the display's UUID text
};

class ScreenRotationHook
{
public:
    virtual ~ScreenRotationHook() = default;
    // The screens in the order the system lists them.
    virtual QList<RotatableScreen> screens() const = 0;
    // Turns the display to `degrees` (0, 90, 180 or 270); false when it failed.
    virtual bool rotate(const RotatableScreen &screen, int degrees) = 0;
};

void setScreenRotationHook(ScreenRotationHook *hook); // nullptr: none

// The hook the driver program plugs in: the screens and the rotation of the
// platform's display service.
ScreenRotationHook &displayServiceRotation();

} // namespace quill::driver
