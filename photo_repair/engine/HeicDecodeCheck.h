// Whether a HEIC or HEIF file decodes, asked of libheif in this process (the
// library heif-convert uses, with its HEVC decoder). The primary picture is
// decoded whole, grid tiles and all: an error (no primary picture, a box or
// a tile the decoder cannot read) fails it; a warning the decoder adds to a
// picture it still made leaves it decodable with visible damage.
#pragma once

#include "photo_repair/engine/PhotoVerdict.h"

#include <QString>

// The verdict of the file at path (read, never written). A stop request
// (RepairState::AbortRequested) seen before or after the decode fails it
// as "stopped".
PhotoCheck CheckHeicFile(const QString &path);
