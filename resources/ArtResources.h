#pragma once
// The pictures (:/image/Res/<name>.png) and the style sheet
// (:/qss/qss/stylesheet.qss) live in a static library; a program registers
// them once before it builds a window.

#include <QString>

namespace quill {

void initArtResources();

// The application style sheet as the agent sets it: read whole, taken as
// Latin-1 up to its first NUL byte; empty when the resource cannot be read.
QString applicationStyleSheet();

// Registers the Noto Sans fonts (:/Font/Font/NotoSans-Bold.ttf and
// -Regular.ttf) and makes the family of the one `familyFrom` names the
// application font. Answers that family; empty, with the font left as it
// was, when the build found no fonts to embed.
enum class FontFace { Bold, Regular };
QString useApplicationFont(FontFace familyFrom = FontFace::Bold);

} // namespace quill
