// Whether a JPEG stream decodes, asked of libjpeg-turbo in this process: the
// same decoder (and the same warnings) as djpeg and as Qt's JPEG reader. An
// error (the decoder gives up) fails the picture; a warning (corrupt data,
// a premature end, extraneous bytes) leaves it decodable with visible
// damage. The check decodes every scan at an eighth of the size in grey,
// which reads every coded bit but spends little on pixels.
#pragma once

#include "photo_repair/engine/PhotoVerdict.h"

#include <QString>
#include <QtGlobal>

#include <vector>

// One piece of a stream; the pieces of a check are read one after another.
struct JpegBytes
{
    const char *data = nullptr;
    qint64 size = 0;
};

// The verdict of the stream made of pieces. A stop request
// (RepairState::AbortRequested) ends the check as failed.
PhotoCheck CheckJpegDecodes(const std::vector<JpegBytes> &pieces);

// The same for the file at path (read through a mapping, never written).
PhotoCheck CheckJpegFile(const QString &path);
