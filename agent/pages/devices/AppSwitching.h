#pragma once
// Settings follow the front application: the rule that decides when an
// activation pushes profiles, and the push of one application's profiles to
// every pen device and remote the window shows.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace quill {
class CTablet;
struct tagAppTabletConfigNode;
struct tagRemote_XMLData;
}

namespace quill::pages {

// The device's profile for `appPath`, else its profile for all other
// applications; null without a device or without tablet settings.
tagAppTabletConfigNode *GetTabletAppConfig(const QString &appPath, CTablet *device);

// The driver's eraser-mode command of a pen (0 large, 1 thin) for the
// function on its eraser key: erasing and mouse clicks have their own modes.
int EraserModeCommand(int penIndex, int16_t eraserFunction);

// Decides, activation by activation, whether profiles are pushed. An
// application with its own profile always gets it; of applications in a row
// without one, only the first pushes the profile for all others.
class ApplicationSwitchRule
{
public:
    // `unchanged`: the front application is the one of the previous call.
    // Answers whether `path`'s profiles are to be pushed; `listIndex` gets
    // its place in `appList`, -1 when it is not listed.
    bool Activated(const QString &path, bool unchanged, const QStringList &appList, int *listIndex = nullptr);
    bool othersApplied() const { return m_bOthersApplied; }

private:
    bool m_bOthersApplied = false;
};

// A remote page's record and the slot of the device object it is reached through.
struct RemoteTarget
{
    tagRemote_XMLData *record = nullptr;
    int slot = -1;
};

// Sends `appPath`'s profiles: pen records, eraser modes and light to every
// pen tablet (also behind a dongle) and to the large pen display, then ring
// colour, dial speed and labels to every remote, 10 ms apart. A device without
// a profile is skipped; the others still get theirs.
void PushApplicationProfiles(const QString &appPath, const QList<CTablet *> &pageDevices,
                             const QList<RemoteTarget> &remotes);

} // namespace quill::pages
