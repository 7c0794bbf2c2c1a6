#pragma once
// Every heap allocation of a benchmark program is counted (operator new is
// replaced in AllocationCounter.cpp), so a benchmark can report how many one
// report or record costs.

namespace quill::bench {

// The heap allocations made so far by the whole process.
long allocationCount();

} // namespace quill::bench
