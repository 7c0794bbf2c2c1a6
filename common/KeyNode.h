#pragma once
// One assignment of a function to a key or button: function group, function
// id and the assignment data text. Embedded in the pen record's button slots
// and in the agent's profile records.

#include <cstddef>
#include <cstdint>

namespace quill {

constexpr size_t kKeyNodeDataSize = 2560;

struct tagKeyNode
{
    int16_t id = 0;                     // function group
    int16_t Actid = 0;                  // function id in the catalog
    char data[kKeyNodeDataSize] = {};   // NUL-terminated UTF-8
};

static_assert(sizeof(tagKeyNode) == 2564, "tagKeyNode is 2564 bytes");
static_assert(offsetof(tagKeyNode, id) == 0, "layout");
static_assert(offsetof(tagKeyNode, Actid) == 2, "layout");
static_assert(offsetof(tagKeyNode, data) == 4, "layout");

} // namespace quill
