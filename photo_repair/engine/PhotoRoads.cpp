/*
 * Turns a file-name suffix into a repair road and tells whether that road can run.
 * PhotoRoadAvailable asks PhotoRoadOf for the road first, then the road's own switch or, for
 * previews, the route lookup; a road can therefore be named and still be unavailable.
 */
#include "photo_repair/engine/PhotoRoads.h"

#include "photo_repair/raw_previews/RawRoutes.h"

#include <QStringList>

Q_LOGGING_CATEGORY(lcPhotoRepair, "sx.photo_repair")

bool JpegRepairAvailable()
{
    return true;
}

bool JpegSampleRepairAvailable()
{
    return true;
}

bool HeicRepairAvailable()
{
    return true;
}

bool IsJpegSuffix(const QString &suffix)
{
    return suffix == QLatin1String("JPG") || suffix == QLatin1String("JPEG") || suffix == QLatin1String("jpg")
        || suffix == QLatin1String("jpeg");
}

PhotoRoad PhotoRoadOf(const QString &suffix)
{
    static const QStringList kRawSuffixes = {
        QStringLiteral("NRW"), QStringLiteral("CR2"), QStringLiteral("ARW"),  QStringLiteral("DNG"),
        QStringLiteral("ERF"), QStringLiteral("MRW"), QStringLiteral("NEF"),  QStringLiteral("ORF"),
        QStringLiteral("PEF"), QStringLiteral("RW2"), QStringLiteral("SR2"),  QStringLiteral("SRF"),
        QStringLiteral("RAF"), QStringLiteral("TIFF"), QStringLiteral("TIF"), QStringLiteral("CRW"),
        QStringLiteral("CR3"), QStringLiteral("SRW"), QStringLiteral("RAW"),  QStringLiteral("BAY"),
    };
    const QString upper = suffix.toUpper();
    if (upper == QLatin1String("JPG") || upper == QLatin1String("JPEG"))
        return PhotoRoad::Jpeg;
    if (upper == QLatin1String("HEIC") || upper == QLatin1String("HEIF"))
        return PhotoRoad::Heic;
    // A listed suffix keeps this road even when no route is found for it, and a route alone is
    // enough for a suffix the list lacks.
    if (kRawSuffixes.contains(upper) || FindRawPreviewRoute(upper))
        return PhotoRoad::RawPreview;
    return PhotoRoad::None;
}

bool PhotoRoadAvailable(const QString &suffix, bool withSample)
{
    switch (PhotoRoadOf(suffix)) {
    case PhotoRoad::Jpeg:
        return withSample ? JpegSampleRepairAvailable() : JpegRepairAvailable();
    case PhotoRoad::Heic:
        return HeicRepairAvailable();
    case PhotoRoad::RawPreview:
        // With a sample the answer is false even for a suffix that has a route. The lookup gets
        // upper case, as in PhotoRoadOf, so nef and NEF agree.
        return !withSample && FindRawPreviewRoute(suffix.toUpper());
    case PhotoRoad::None:
        break;
    }
    return false;
}
