// The preview extraction of the HFS+, APFS and BTRFS readers' files: each
// reader's own walk (the one its saver and hasher take) copied up to a
// limit, unreadable blocks as zeros. GUI thread or a test's thread; the
// readers are read only.
#pragma once

#include "ui/preview/extract/PreviewExtract.h"

class BTRFS;
class MacFileSys;
class QAPFS;
struct FoundEntry;

// A display name of a Finder record (".DS_Store", case kept): never
// previewed.
bool IsFinderRecordDisplayName(const QString &name);

// The HFS+ reader's file into a new temporary file, its path returned
// (also when the file was cut short): a catalog file's data fork, its
// resource fork when the data fork is empty (the fork block's length, the
// limit without one), NTFS and FAT records found inside the volume, files
// found by their content from where they lie. Empty for a Finder record
// (nothing done) and for a data fork whose extents are not known (no file
// made); a live raw photo's embedded JPEG instead, when its first block
// names one.
QString ExtractHfsFileForPreview(MacFileSys &hfs, FoundEntry &entry, qint64 limit, const QString &name,
                                 const std::function<void()> &betweenBlocks = {});

// The APFS reader's file (blocks decrypted on encrypted volumes): empty
// for a Finder record and for a file with bytes but no extents; an empty
// file for size 0; the embedded JPEG of a raw photo, deleted ones too.
QString ExtractApfsFileForPreview(QAPFS &apfs, FoundEntry &entry, qint64 limit, const QString &name,
                                  const std::function<void()> &betweenBlocks = {});

// The BTRFS reader's file: extents relative to the volume, holes as zeros
// at their offsets, compressed extents expanded by the reader; an extent
// the walk cannot go through (encrypted, not expanding) ends the copy.
// Empty for a Finder record and for a file with bytes but no extents.
QString ExtractBtrfsFileForPreview(BTRFS &btrfs, FoundEntry &entry, qint64 limit, const QString &name,
                                   const std::function<void()> &betweenBlocks = {});
