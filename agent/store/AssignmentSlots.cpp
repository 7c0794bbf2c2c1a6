/*
 * Copies and writes key and pen button slots under one lock, so that a reader gets the group, id
 * and text of the same write. Readers receive a tagKeyNode by value, which stays unchanged when
 * the slot is written again later. The writers store the ids through storeIds, because
 * assignmentGroup loads the group without the lock.
 */
#include "agent/store/AssignmentSlots.h"

#include "agent/store/GlobalData.h"
#include "agent/store/XMLValues.h"
#include "common/SanitizerLocks.h"

#include <cstring>

namespace quill {

namespace {

// Group and id as the pen path may read them at any moment.
void storeIds(int16_t &group, int16_t &id, int16_t newGroup, int16_t newId)
{
    // Relaxed stores make each value whole but give no order between the two: a reader without the
    // lock may meet the new group beside the old id. Whoever needs both must use readAssignment.
    __atomic_store_n(&group, newGroup, __ATOMIC_RELAXED);
    __atomic_store_n(&id, newId, __ATOMIC_RELAXED);
}

tagKeyNode copyOf(int16_t group, int16_t id, const char (&data)[kKeyNodeDataSize])
{
    tagKeyNode node;
    node.id = group;
    node.Actid = id;
    std::memcpy(node.data, data, sizeof node.data);
    // Ends the copy's text even if the slot's bytes fill the array without a terminator.
    node.data[sizeof node.data - 1] = 0;
    return node;
}

} // namespace

tagKeyNode readAssignment(const tagKeyNode &slot)
{
    SanitizedLocker<QMutex> locker(&CGlobalData::RemoteMutex);
    return copyOf(slot.id, slot.Actid, slot.data);
}

tagKeyNode readAssignment(const tagKeyItemNode &slot)
{
    SanitizedLocker<QMutex> locker(&CGlobalData::RemoteMutex);
    return copyOf(slot.id, slot.Actid, slot.data);
}

void writeAssignment(tagKeyNode &slot, int16_t group, int16_t id, const QString &data)
{
    SanitizedLocker<QMutex> locker(&CGlobalData::RemoteMutex);
    storeIds(slot.id, slot.Actid, group, id);
    xmlvalue::putUtf8(slot.data, data);
}

void writeAssignment(tagKeyItemNode &slot, int16_t group, int16_t id, const QString &data)
{
    SanitizedLocker<QMutex> locker(&CGlobalData::RemoteMutex);
    storeIds(slot.id, slot.Actid, group, id);
    xmlvalue::putUtf8(slot.data, data);
}

void copyPenRecord(tagPenNode &to, const tagPenNode &from)
{
    // memcpy must not be given overlapping memory, which a record copied onto itself would do.
    if (&to == &from)
        return;
    SanitizedLocker<QMutex> locker(&CGlobalData::RemoteMutex);
    // Copied member by member, since assigning the whole record would write the button ids as
    // ordinary stores, against the atomic load in assignmentGroup. A member added to tagPenNode
    // has to be added here as well.
    to.DeviceId = from.DeviceId;
    to.Flag = from.Flag;
    to.reserved9 = from.reserved9;
    to.PenIndex = from.PenIndex;
    to.PenCurve = from.PenCurve;
    to.EraseCurve = from.EraseCurve;
    std::memcpy(to.reserved44, from.reserved44, sizeof to.reserved44);
    for (int i = 0; i < kPenButtonSlots; ++i) {
        tagPenbtnNode &button = to.PenBtn[i];
        const tagPenbtnNode &source = from.PenBtn[i];
        button.Link = source.Link;
        storeIds(button.Key.id, button.Key.Actid, source.Key.id, source.Key.Actid);
        std::memcpy(button.Key.data, source.Key.data, sizeof button.Key.data);
        std::memcpy(button.reserved, source.reserved, sizeof button.reserved);
    }
    to.Tilt = from.Tilt;
    to.HoverClick = from.HoverClick;
    to.PressHold = from.PressHold;
    std::memcpy(to.reserved12937, from.reserved12937, sizeof to.reserved12937);
    to.Speed = from.Speed;
    to.Duration = from.Duration;
    to.Distance = from.Distance;
}

int16_t assignmentGroup(const tagKeyNode &slot)
{
    return __atomic_load_n(&slot.id, __ATOMIC_RELAXED);
}

} // namespace quill
