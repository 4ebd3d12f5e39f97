// Size finders of the TIFF-based camera raw files whose acceptance rests on
// the camera's maker text or on structures of their own: Olympus ORF,
// Pentax PEF, Epson ERF, Mamiya MEF, Samsung SRW, Sony SR2, Phase One IIQ,
// Kodak (TIFF form and byte-scanned directories), Leaf MOS, Panasonic RW2,
// and Casio BAY (JPEG-structured).
#pragma once

#include "signatures/engine/SizeFinderRegistry.h"

// Registers ids 4, 5, 7, 8, 9, 12, 22, 27, 28, 102, 169, 174, 238, 239, 244,
// 245 and 250.
void RegisterTiffRawFinders(SizeFinderRegistry &registry);
