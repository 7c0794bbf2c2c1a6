#pragma once
// The envelope of a device command between the agent and the driver: one
// Apple Event of class 'tBcl' and id 'tbCt', the four-character command code
// in 'tbCm', the input record in 'tbCD'; the reply carries the result in
// 'tbRC' and, for queries, the output record in 'tbCD'.

#include "common/Bytes.h"

#include <cstdint>

namespace quill {

constexpr uint32_t kCommandClass = fourCC("tBcl");
constexpr uint32_t kCommandId = fourCC("tbCt");
constexpr uint32_t kKeyCommand = fourCC("tbCm");
constexpr uint32_t kKeyData = fourCC("tbCD");
constexpr uint32_t kKeyResult = fourCC("tbRC");

// Results: carried out; needed a device and had none, or a device write
// failed; a code the driver does not know.
constexpr uint32_t kResultOK = fourCC("trOK");
constexpr uint32_t kResultError = fourCC("trEr");
constexpr uint32_t kResultUnknown = fourCC("trur");

} // namespace quill
