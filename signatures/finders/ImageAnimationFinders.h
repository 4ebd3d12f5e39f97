// Size finders of further pictures and animations: BMP, Photoshop PSD,
// Paint Shop Pro, binary PGM and PPM, PICT with a QuickTime JPEG, WPG, EMF,
// FLIC and ANM. Sizes come from the header's own fields or from a walk over
// the format's blocks, records or chunks.
#pragma once

#include "signatures/engine/SizeFinderRegistry.h"

// Registers ids 17, 25, 26, 76, 192, 193, 198, 199 (EMF; the dispatch calls
// it for the FAT reader only), 207 and 240.
void RegisterImageAnimationFinders(SizeFinderRegistry &registry);
