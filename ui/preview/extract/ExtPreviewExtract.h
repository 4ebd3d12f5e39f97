// The ext reader's preview extraction: the file's own walk (extent trees,
// block maps with their holes, inline data, the block map a content find
// follows, FAT and NTFS records found inside the volume) copied up to a
// limit. GUI thread or a test's thread; the reader is read only.
#pragma once

#include "ui/preview/extract/PreviewExtract.h"

class LinuxFileSys;
struct FoundEntry;

// Copies at most `limit` bytes of the ext reader's found file into a new
// temporary file and returns its path (also when the file could not be
// made or was cut short); a live raw photo's embedded JPEG instead, read
// from the sector its first data block starts, when it gave one.
// Unreadable sectors are copied as zeros, holes as zeros at their places.
QString ExtractExtFileForPreview(LinuxFileSys &ext, FoundEntry &entry, qint64 limit, const QString &name,
                                 const std::function<void()> &betweenBlocks = {});
