// The FAT reader's preview extraction and the road of files a signature
// scan found on whole disks, disk images and raw-scanned FAT volumes.
// GUI thread or a test's thread; the reader is read only.
#pragma once

#include "ui/preview/extract/PreviewExtract.h"

class CDosPartition;
struct FoundEntry;

// The entry was found by its signature on a source scanned sector by
// sector (a whole disk, a disk image, a lost drive): its bytes lie at an
// absolute place of the source, not in clusters.
bool IsSignatureScanFind(const FoundEntry &entry);

// The camera raw shortcut: when the entry is a live, listed file of a raw
// type whose first sector names an embedded JPEG (the first usable pair,
// else the second), that JPEG beside `path` (WriteEmbeddedJpegPreview
// through the file's own clusters). Empty when there is none or it could
// not be written; null when memory ran out.
QString WriteFatRawPreview(CDosPartition &fat, FoundEntry &entry, quint64 limit, const QString &name,
                           const QString &path, const std::function<void()> &betweenBlocks = {});

// Copies at most `limit` bytes of a FAT reader's found file into a new
// temporary file and returns its path (also when the file could not be
// made or was cut short: the preview then fails to load); the raw
// shortcut's JPEG instead, when it gave one. Unreadable sectors are copied
// as zeros. Signature-scan finds take ExtractSignatureFileForPreview.
QString ExtractFatFileForPreview(CDosPartition &fat, FoundEntry &entry, qint64 limit, const QString &name,
                                 const std::function<void()> &betweenBlocks = {});

// A signature-scan find from its absolute start (at most `limit` bytes),
// or the parts of its joined movie (whole), 2048 sectors a read, never past
// the source's end; the first read that fails ends the copy.
QString ExtractSignatureFileForPreview(CDosPartition &fat, FoundEntry &entry, qint64 limit, const QString &name,
                                       const std::function<void()> &betweenBlocks = {});
