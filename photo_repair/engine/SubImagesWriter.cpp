// The writer for files holding several pictures one after another. Until it
// is built, such files are reported as not repairable yet.
#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/SaveFile.h"

namespace {

bool s_notAvailableMet = false;

} // namespace

int SaveFile::WriteRepairedSubImages()
{
    qCDebug(lcPhotoRepair) << "several pictures in one file: not available yet";
    s_notAvailableMet = true;
    return 1;
}

int SaveFile::CheckSubImageHeaderMarkers()
{
    return 0;
}

bool TakeSeveralImagesNotAvailable()
{
    const bool met = s_notAvailableMet;
    s_notAvailableMet = false;
    return met;
}
