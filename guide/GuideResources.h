#pragma once
// The guide's pictures and style sheet live in static libraries; the program
// and the tests register them once before they build a window.

namespace quill::guide {

void initGuideResources();

} // namespace quill::guide
