// The on-screen caption, as a dial step shows it.

#include "ShotRegistry.h"

#include "agent/functions/MyLrc.h"

namespace quill::shots {

namespace {

const RegisterShot caption("MyLrc", [] {
    MyLrc lrc;
    lrc.ShowInfoText(QStringLiteral("Brush size"), false);
    return grabWindow(&lrc);
});

const RegisterShot ringCaption("MyLrc-ring", [] {
    MyLrc lrc;
    lrc.DrawTips({QStringLiteral("Scroll"), QStringLiteral("Zoom"), QStringLiteral("Rotate"), QStringLiteral("Brush size")},
                 1);
    return grabWindow(&lrc);
});

} // namespace

} // namespace quill::shots
