#pragma once
// What the two pen pages decide without a window: the pictures of the pens
// and the default profile a pen button or a restore falls back to.

#include <QString>

namespace quill {

class CTablet;
struct tagAppTabletConfigNode;

namespace pages {

// The device-type part of a pen picture's name ("12", "15", "30" or none).
QString PenPictureSuffix(int type);
// Whether `type` has pen pictures of its own (otherwise they stay as shown).
bool HasPenPictures(int type);
// The resource name of a pen picture: pen 0 "lpen", pen 1 "tpen", with the
// highlighted part (0 eraser, 1 middle, 2 bottom, 3 top) when `part` >= 0.
QString PenPictureName(int pen, int part, int type);

// The default profile the pen pages fall back to for `profile`'s application:
// the shipped pen-tablet defaults under the application's configuration
// name, else the device's own default profile. False when neither exists.
bool PenDefaultProfile(tagAppTabletConfigNode *out, const tagAppTabletConfigNode *profile, CTablet *device);

// Whether `profile` is still one of `device`'s profiles (a page may keep a
// profile pointer across a device change or a reload).
bool ProfileHeldBy(const CTablet *device, const tagAppTabletConfigNode *profile);

} // namespace pages
} // namespace quill
