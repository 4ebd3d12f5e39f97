// Size finders of the camera raw formats that are not TIFF files: Canon
// CRW (a CIFF heap), Fujifilm RAF, Minolta MRW, Sigma X3F and ARRI raw.
// Besides the size they locate the previews the file carries, take the
// camera's date and describe the file by camera and dimensions.
#pragma once

#include "signatures/engine/SizeFinderRegistry.h"

// Registers ids 2 (CRW), 10 (RAF), 11 (MRW), 13 (X3F) and 265 (ARI).
void RegisterCameraRawFinders(SizeFinderRegistry &registry);
