// Size finders of the common photo and web pictures: JPEG (JFIF and EXIF),
// PNG, MNG and GIF. Each walks its format's own markers, chunks or blocks up
// to the format's end mark.
#pragma once

#include "signatures/engine/SizeFinderRegistry.h"

// Which camera texts of a JPEG's EXIF block a finder takes: the JPEG finder
// leaves Casio's files to the BAY finder, which takes only those (and files
// without camera text, like the JPEG finder).
enum class JpegMakerTest : quint8 { RefuseCasio, OnlyCasio };

// Sizes the JPEG-structured file at the call's start sector: its size (end
// of image + 2), the embedded pictures of its EXIF and APP13 segments as
// extents, its IFD0 date as content time, camera texts and dimensions as
// detail text; sets the skip flag on acceptance.
bool SizeJpegFile(const SizeFinderCall &call, JpegMakerTest makerTest);

// Registers ids 14 (JPEG), 18 (GIF), 19 (PNG) and 195 (MNG).
void RegisterPictureFinders(SizeFinderRegistry &registry);
