/*
 * Registers the art resources first, then the guide's style sheet.
 */
#include "guide/GuideResources.h"

#include "resources/ArtResources.h"

#include <QtGlobal>

// Kept outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initGuideStyleSheet()
{
    Q_INIT_RESOURCE(guide);
}

namespace quill::guide {

void initGuideResources()
{
    initArtResources();
    initGuideStyleSheet();
}

} // namespace quill::guide
