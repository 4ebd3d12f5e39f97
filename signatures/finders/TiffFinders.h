// Size finders of TIFF pictures and of the TIFF-based raw files of Nikon
// (NEF), Canon (CR2), Adobe (DNG) and Sony (ARW, SRF): sizes from what the
// directories and maker notes say about where the file's parts lie, never
// from the image data.
#pragma once

#include "signatures/engine/SizeFinderRegistry.h"

// The plain TIFF finder; `iiq` true runs it for Phase One IIQ files, which
// it otherwise refuses.
bool SizeTiffFile(const SizeFinderCall &call, bool iiq);

// Registers ids 15, 16 (TIFF), 0, 1 (NEF), 3 (CR2), 24, 150 (DNG), 23 (ARW)
// and 6 (SRF).
void RegisterTiffFinders(SizeFinderRegistry &registry);
