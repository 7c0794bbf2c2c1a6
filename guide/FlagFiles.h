#pragma once
// The two first-run flag files under /Applications/Quillmere/.guide: the
// installed one, a template no program writes, and the run one, which the
// guide's finish marks as done with the keyboard layout chosen.

#include <QString>

namespace quill::guide {

QString installedFlagFile();
QString runFlagFile();

// "guide" = 1 and "KeyBoard" = layout in the run flag file, made from the
// installed one when missing; other keys stay. Nothing is written when the
// installed file is missing, the copy or the read fails, or "guide" is
// negative. True when the file was written.
bool SaveGuideOpenConfig(int layout);

} // namespace quill::guide
