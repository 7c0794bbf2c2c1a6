#pragma once
// What the uinput devices share (internal to the platform): the node they
// open and the one write per posting that hands the kernel its events.

#include "platform/PenTranslation.h"

#include <QByteArray>

namespace quill::platform {

// QUILLMERE_UINPUT, else /dev/uinput.
QByteArray uinputNode();

// Writes `count` events (at most 96) to the uinput descriptor `fd` in one
// write, so the kernel takes a report at once; false when it did not take
// them all.
bool writeEvdevEvents(int fd, const EvdevEvent *events, int count);

} // namespace quill::platform
