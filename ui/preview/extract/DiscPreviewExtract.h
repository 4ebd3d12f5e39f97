// The preview extraction of the optical reader's files and audio tracks,
// and of the files of an AFF4-L logical image. GUI thread or a test's
// thread; the disc and the image are read only.
#pragma once

#include "ui/preview/extract/PreviewExtract.h"

class CDFilesys;
struct CloudFileItem;
struct FoundEntry;

// Copies a disc file of the optical reader along the sectors its list
// names (the extent list of a fragmented file) into a new temporary file
// and returns its path (also when the file could not be made or was cut
// short). `limit` counts the bytes from the start of the file's first
// sector (callers pass the size plus the entry's offset inside that
// sector); the copy starts at that offset and holds at most the entry's
// size. An audio track is raw 2352-byte frames behind a 44-byte WAVE
// header (44,100 Hz, 16 bits, 2 channels) that states the bytes of all its
// listed sectors, also when the limit cuts the copy short. A sector that
// cannot be read is read once more, then copied as zeros; nothing is read
// past the disc's end.
QString ExtractOpticalFileForPreview(CDFilesys &cd, FoundEntry &entry, qint64 limit, const QString &name,
                                     const std::function<void()> &betweenBlocks = {});

// Copies the whole file of a logical image (`list`, the image's file
// list; `containerPath`, its ZIP container) that the entry names by its id
// and parent id: the limit of the other roads does not apply. Returns the
// path; the file stays empty when the list does not hold the entry, and
// is not made without a list or a container.
QString ExtractCloudFileForPreview(const CloudFileItem *list, const QString &containerPath, FoundEntry &entry,
                                   const QString &name, const std::function<void()> &betweenBlocks = {});
