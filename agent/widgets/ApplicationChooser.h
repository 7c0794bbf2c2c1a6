#pragma once
// A file chooser set up for picking an application: it opens in the first
// folder of desktop entries that exists (else the home folder), lists the
// entries first and offers the home folder and the entry folders at its side.

class QFileDialog;

namespace quill {

void ShowApplicationFolders(QFileDialog &dialog);

} // namespace quill
