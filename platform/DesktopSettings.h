#pragma once
// The desktop's own settings that the programs follow, read where the desktop
// keeps them (GSettings: dconf on GNOME).

#include <QString>

namespace quill::platform {

// Whether the desktop scrolls mice the natural way: GNOME's
// org.gnome.desktop.peripherals.mouse natural-scroll where that schema is
// installed, else off. Read afresh at every call (cheap: dconf is a mapped
// file), so a change in the desktop's settings holds from the next call.
bool desktopNaturalScrolling();

// The same from the schemas compiled in `schemaDir` instead of the system's
// (tests): off when the schema or its key is not there.
bool naturalScrollingFromSchemas(const QString &schemaDir);

} // namespace quill::platform
