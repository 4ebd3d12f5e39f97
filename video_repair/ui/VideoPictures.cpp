/*
 * Registers the compiled-in pictures through a static initialised only once.
 */
#include "video_repair/ui/VideoPictures.h"

#include <QtGlobal>

void InitVideoRepairPictures()
{
    static const bool once = [] {
        Q_INIT_RESOURCE(sx_video_pictures);
        return true;
    }();
    Q_UNUSED(once);
}
