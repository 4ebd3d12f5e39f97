// Which repair road a photo takes by its file-name suffix, and which roads
// have their engines on this build. A road whose engine is not there yet
// answers "not available yet" and produces nothing.
#pragma once

#include <QLoggingCategory>
#include <QString>

// The engine's diagnostics (the debug log): nothing else hears from it.
Q_DECLARE_LOGGING_CATEGORY(lcPhotoRepair)

enum class PhotoRoad
{
    None,       // no engine call
    Jpeg,       // marker scan and the repaired-JPEG writers
    Heic,       // HEIC structure check and rebuild
    RawPreview, // the embedded previews of camera RAW and TIFF files
};

// The road of a suffix compared in upper case, as the repair loop chooses it
// ("jpg" and "Jpg" both take the JPEG road there; the engine itself then
// accepts only the four spellings of IsJpegSuffix).
PhotoRoad PhotoRoadOf(const QString &suffix);

// "JPG", "JPEG", "jpg" or "jpeg": the only spellings the engine repairs as JPEG.
bool IsJpegSuffix(const QString &suffix);

// True when the road of this suffix (with a sample file: the sample repair
// of that road) has its engine on this build.
bool PhotoRoadAvailable(const QString &suffix, bool withSample = false);

// The engines of the JPEG and HEIC roads. Each switches on with the issue
// that completes it.
bool JpegRepairAvailable();
bool JpegSampleRepairAvailable();
bool HeicRepairAvailable();
