#pragma once
// The assignment slots of the devices' profiles: a tablet's key slots and a
// pen's button slots (group, function id, data text). The window writes them
// in place on the main thread while the packet worker plays them, so both
// sides go through these functions, which hold CGlobalData::RemoteMutex (the
// lock the remotes' key slots are copied under) for the copy or the write
// and for nothing else. The worker takes a copy when a key or button goes
// down and plays its release from that copy.
//
// The pen path reads one thing of a slot for every pen report with the
// eraser end in use, the eraser's group; it reads it without the lock, and
// every writer here stores the group and the id as single atomic values.

#include "agent/store/TabletXMLData.h"
#include "common/KeyNode.h"
#include "common/PenNode.h"

#include <QString>

#include <cstdint>

namespace quill {

// A copy of the slot, taken as one step against the writers below.
tagKeyNode readAssignment(const tagKeyNode &slot);
tagKeyNode readAssignment(const tagKeyItemNode &slot);

// Puts group, id and the data text (UTF-8, cut between characters to fit)
// into the slot, as one step against readAssignment.
void writeAssignment(tagKeyNode &slot, int16_t group, int16_t id, const QString &data);
void writeAssignment(tagKeyItemNode &slot, int16_t group, int16_t id, const QString &data);

// Makes `to` a copy of `from`, a pen record of another profile or of the
// defaults: its button slots as writeAssignment writes them, the rest as a
// plain copy.
void copyPenRecord(tagPenNode &to, const tagPenNode &from);

// The slot's function group, read without the lock.
int16_t assignmentGroup(const tagKeyNode &slot);

} // namespace quill
