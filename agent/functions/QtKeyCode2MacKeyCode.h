#pragma once
// The virtual key code (US key positions) of a Qt key code, for keys whose
// code the keyboard-layout look-up has not seen. The A position's code 0 is
// written as 170, since a 0 would end the key poster's list; every code the
// table does not know gives 53 (Escape), which also makes Qt's Escape right.

#include <cstdint>

namespace quill {

uint16_t QtKeyCode2MacKeyCode(unsigned long qtKey);

} // namespace quill
