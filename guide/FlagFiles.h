#pragma once
// The two first-run flag files: the installed one under
// /Applications/Quillmere/.guide, a template no program writes, and the run
// one, the user's own under ~/.Quillmere/.guide, which the guide's finish
// marks as done with the keyboard layout chosen, the launcher reads to decide
// on the guide and the uninstaller resets. A reader takes the user's values
// first, then the installation's (platform::readFlagFile).

#include <QString>

namespace quill::guide {

QString installedFlagFile();
QString runFlagFile();

// Makes the user's run flag file as a copy of the installed one when it is
// missing.
// True when the run flag file is there afterwards.
bool EnsureRunFlagFile();

// The integer value of `key` in the run flag file; 0 when the file or the key
// is missing, the file is no property list or the value holds no number.
qlonglong RunFlagValue(const QString &key);

// "guide" = 1 and "KeyBoard" = layout in the run flag file, made from the
// installed one when missing; other keys stay. Nothing is written when the
// installed file is missing, the copy or the read fails, or "guide" is
// negative. True when the file was written.
bool SaveGuideOpenConfig(int layout);

// "guide" = 0 in a readable run flag file, other keys kept; true when written.
bool ResetGuideFlag();

} // namespace quill::guide
