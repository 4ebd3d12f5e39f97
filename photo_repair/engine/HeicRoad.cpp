// The HEIC road's entry points. They stand in for the HEIC rebuild until it
// lands: the check says the file cannot be rebuilt and nothing is written.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/PhotoRoads.h"

bool HeicRepairAvailable()
{
    return false;
}

int jpg_repair::CheckHeicStructure(const QString &path)
{
    qCDebug(lcPhotoRepair) << "HEIC repair: not available yet" << path;
    return 0;
}

QString jpg_repair::RebuildHeic(const QString &path)
{
    qCDebug(lcPhotoRepair) << "HEIC repair: not available yet" << path;
    return QString();
}

QString jpg_repair::RebuildHeicWithSample(const QString &damagedPath, const QString &samplePath)
{
    qCDebug(lcPhotoRepair) << "HEIC repair: not available yet" << damagedPath << samplePath;
    return QString();
}
