// The preview extractors of camera RAW and TIFF files over an open device,
// one per format; jpg_repair::Extract<Suffix>Preview opens the file and runs
// its extractor. Each saves the JPEG pictures embedded in the file into
// RepairState::WorkFolder and lists their names in RepairState::OutputNames.
#pragma once

#include "photo_repair/raw_previews/RawPreviewFile.h"

class jpg_repair;

namespace raw_previews {

using DeviceExtractor = void (*)(jpg_repair &engine, RawPreviewFile &file);

// Opens path for reading and runs extract over it; nothing when it cannot be
// opened, is not a regular file, or is 4 GiB or larger.
void ExtractFromPath(jpg_repair &engine, const QString &path, DeviceExtractor extract);

// Previews named by the TIFF directories (SonyPreviews.cpp).
void ExtractArw(jpg_repair &engine, RawPreviewFile &file);
void ExtractSr2(jpg_repair &engine, RawPreviewFile &file);
void ExtractSrf(jpg_repair &engine, RawPreviewFile &file);

// Previews of the maker note and of Photoshop resources (MakerNotePreviews.cpp).
void ExtractPef(jpg_repair &engine, RawPreviewFile &file);
void ExtractErf(jpg_repair &engine, RawPreviewFile &file);
void ExtractTiff(jpg_repair &engine, RawPreviewFile &file);

// Previews found as a pair of streams (StreamSearchPreviews.cpp).
void ExtractSrw(jpg_repair &engine, RawPreviewFile &file);
void ExtractRaw(jpg_repair &engine, RawPreviewFile &file);

} // namespace raw_previews
